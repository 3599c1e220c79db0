// Every tool window the placement menu can float: floated by its "ウィンドウを分離", used there by
// real clicks and keys, following an edit made elsewhere and its undo, keeping the options switched
// in its menu before, docked back by the floating window's own "ウィンドウを統合" and used again;
// and all of them stored floating, built floating at the next start, docked by the placement
// menu's "ウィンドウを統合" and used.
#include <algorithm>

#include "PlacementFixture.h"
#include "common/ChildWindowSeen.h"
#include "core/Log.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemText.h"
#include "effect/EffectService.h"
#include "plugin/TimelineView.h"
#include "project/EditCommand.h"
#include "project/LayerObjectList.h"
#include "project/Object.h"
#include "project/UpdateSection.h"
#include "tests/window/WindowTestSupport.h"
#include "ui/setting/ColorCircleControl.h"
#include "ui/setting/EffectColorSettingComponent.h"
#include "ui/setting/EffectTextSettingComponent.h"
#include "ui/setting/EffectTimeSettingComponent.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/TimeCurveControl.h"
#include "ui/setting/panel/EffectSetting.h"
#include "ui/setting/panel/EffectSettingHeader.h"
#include "ui/timeline/EditComponent.h"
#include "ui/timeline/EditLayerObjectControl.h"
#include "ui/timeline/PreviewEditComponent.h"
#include "ui/timeline/ScenePreviewComponent.h"
#include "ui/timeline/TimeGaugeControl.h"
#include "ui/tools/CommonWindowClient.h"
#include "ui/tools/HistogramComponent.h"
#include "ui/tools/LayerSettingComponent.h"
#include "ui/tools/LogComponent.h"
#include "ui/tools/ObjectListComponent.h"
#include "ui/tools/SceneListComponent.h"
#include "ui/tools/SystemInfoComponent.h"
#include "window/WindowFloating.h"

using namespace PlacementTest;

namespace {

template <class T>
T& the() {
    return *System::Singleton<T>::instance();
}

std::shared_ptr<Edit::Object> objectAt(int32_t layer) { return scene().getLayerObjectList(layer).getObjectAtFrame(0); }

// The figure a row's window shows, focused.
std::shared_ptr<Edit::Object> figure;

void makeFigure() {
    Edit::EditCommand::createObject(L"図形", 0, 0);
    figure = objectAt(0);
    ASSERT_TRUE(figure);
    edit().setFocusObject(figure);
}

// The figure chosen again on the timeline: a window rebuilt since starts without a target.
void refocus(const std::shared_ptr<Edit::Object>& object) {
    edit().setFocusObject(nullptr);
    edit().setFocusObject(object);
    pump();
}

POINT middle(const Window::Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

void clickAt(Window::WindowClient& c, POINT p) { realClick(c, p.x, p.y); }

// A real right click in the middle of the client opens its own menu there, with the placement
// submenu.
void clickReaches(Window::WindowClient& c) {
    const POINT p = middle(c.rect());
    const std::vector<std::wstring> menu = realContextMenu(c, p.x, p.y);
    EXPECT_NE(std::find(menu.begin(), menu.end(), L"ウィンドウ配置"), menu.end()) << "no menu of the window, " << menu.size();
}

// The client shows something else after the edit.
void expectShown(Window::WindowClient& c, const std::function<void()>& change, const char* what) {
    const Picture before = picture(c);
    change();
    EXPECT_TRUE(waitForChange(c, before)) << "the window did not show " << what;
}

// The figure hidden and shown again as a user's edit and undo: every picture of it changes.
void followFigureShown(Window::WindowClient& c) {
    expectShown(c, [] { Edit::EditCommand::setEnableObject({figure}, false); }, "the figure hidden");
    expectShown(c, [] { undo().undo(); }, "the undo");
}

// One edit of the effect inside an update section and an undo step, the window flags raised.
void editEffect(const std::shared_ptr<Effect::EffectBase>& effect, const std::function<void(Edit::UpdateSection&)>& change) {
    Edit::UpdateSection section(edit());
    undo().begin(section);
    undo().pushEffectUpdate(effect);
    change(section);
    section.close();
}

struct Row {
    const char* name;
    std::function<Window::WindowClient*()> client;
    std::function<void()> prepare;                      // what the window shows, before it floats
    std::function<void(Window::WindowClient&)> use;     // real input in the window, and what it did
    std::function<void(Window::WindowClient&)> follow;  // an edit elsewhere and its undo, shown
    const wchar_t* option = nullptr;  // a check item of its menu's options, kept across a rebuild
};

template <class T>
std::function<Window::WindowClient*()> singleton() {
    return [] { return static_cast<Window::WindowClient*>(System::Singleton<T>::instance()); };
}

uint32_t rgbOf(const Effect::EffectItemColor& item) {
    return (uint32_t(item.red) << 16) | (uint32_t(item.green) << 8) | item.blue;
}

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"timeline", singleton<Component::EditComponent>(), makeFigure,
         [](Window::WindowClient& c) {
             auto& timeline = the<Component::EditComponent>();
             EXPECT_EQ(Plugin::timelineView(), &timeline);
             EXPECT_EQ(timeline.objectArea().window(), c.window());
             edit().setCursorFrame(0);
             pump();
             clickAt(c, middle(timeline.timeGauge().visibleRect()));
             EXPECT_GT(scene().cursorFrame, 0);
         },
         [](Window::WindowClient& c) {
             expectShown(c, [] { Edit::EditCommand::createObject(L"図形", 2, 0); }, "a new object");
             EXPECT_TRUE(objectAt(2));
             expectShown(c, [] { undo().undo(); }, "the undo");
             EXPECT_FALSE(objectAt(2));
         },
         L"オブジェクト名を常に先頭から表示"},
        {"object setting", singleton<Component::SettingComponent>(),
         [] {
             makeFigure();
             Edit::EditCommand::setEffect(figure, L"反転", nullptr, false);
         },
         [](Window::WindowClient& c) {
             // The check at the head of the window that shows and hides the object.
             auto& window = the<Component::SettingComponent>();
             ASSERT_FALSE(window.panels.empty());
             Control::CheckButtonControl* check = window.panels.front()->header().enableCheck();
             ASSERT_NE(check, nullptr);
             const auto effect = window.panels.front()->mainEffect();
             const auto before = effect->disable;
             clickAt(c, middle(check->visibleRect()));
             EXPECT_NE(effect->disable, before);
         },
         [](Window::WindowClient& c) {
             const size_t panels = the<Component::SettingComponent>().panels.size();
             expectShown(c, [] { Edit::EditCommand::setEffect(figure, L"透明度", nullptr, false); }, "a new filter");
             EXPECT_EQ(the<Component::SettingComponent>().panels.size(), panels + 1);
             expectShown(c, [] { undo().undo(); }, "the undo");
             EXPECT_EQ(the<Component::SettingComponent>().panels.size(), panels);
         },
         L"スライダーをクリックした位置に移動"},
        {"colour setting", singleton<Component::EffectColorSettingComponent>(), makeFigure,
         [](Window::WindowClient& c) {
             refocus(figure);
             auto& window = the<Component::EffectColorSettingComponent>();
             ASSERT_TRUE(window.target) << c.isHidden() << " " << c.rect().w << "x" << c.rect().h << " " << figure->effects.front()->items.size() << " " << (figure == scene().focus);
             const uint32_t before = rgbOf(*window.target.item);
             auto& circle = window.circle();
             const auto& g = circle.geometry();
             ASSERT_GT(g.squareSide, 0);
             const Window::Rect& r = circle.fullRect();
             const int left = r.x + circle.originX() + g.squareOffset, top = r.y + circle.originY() + g.squareOffset;
             clickAt(c, {left + g.squareSide * 3 / 4, top + g.squareSide / 2});
             EXPECT_NE(rgbOf(*window.target.item), before);
         },
         [](Window::WindowClient& c) {
             auto& window = the<Component::EffectColorSettingComponent>();
             ASSERT_TRUE(window.target);
             const auto target = window.target;
             expectShown(c, [&] {
                 editEffect(target.effect, [&](Edit::UpdateSection& section) {
                     target.item->red = target.item->green = target.item->blue = 0;
                     section.colorWindow = 1;
                 });
             }, "black");
             EXPECT_EQ(window.value, 0.0f);
             expectShown(c, [] { undo().undo(); }, "the undo");
             EXPECT_GT(window.value, 0.0f);
         }},
        {"text setting", singleton<Component::EffectTextSettingComponent>(),
         [] {
             Edit::EditCommand::createObject(L"テキスト", 1, 0);
             figure = objectAt(1);
             ASSERT_TRUE(figure);
             edit().setFocusObject(figure);
         },
         [](Window::WindowClient& c) {
             refocus(figure);
             auto& window = the<Component::EffectTextSettingComponent>();
             ASSERT_TRUE(window.editor().target());
             Effect::EffectItemText& item = *window.editor().target().item;
             const std::wstring before = item.text;
             clickAt(c, middle(window.editor().visibleRect()));
             realType(L"ab");
             EXPECT_TRUE(waitUntil([&] { return item.text.find(L"ab") != std::wstring::npos; }))
                 << item.text.size();
             EXPECT_EQ(window.editor().text, item.text);
         },
         [](Window::WindowClient& c) {
             auto& window = the<Component::EffectTextSettingComponent>();
             ASSERT_TRUE(window.editor().target());
             const auto target = window.editor().target();
             expectShown(c, [&] {
                 editEffect(target.effect, [&](Edit::UpdateSection& section) {
                     target.item->text = L"外から";
                     section.textWindow = 1;
                 });
             }, "the new text");
             EXPECT_EQ(window.editor().text, L"外から");
             expectShown(c, [] { undo().undo(); }, "the undo");
             EXPECT_EQ(window.editor().text, target.item->text);
             EXPECT_NE(window.editor().text, L"外から");
         }},
        {"time control", singleton<Component::EffectTimeSettingComponent>(),
         [] {
             makeFigure();
             const auto& output = figure->effects.at(1);
             editEffect(output, [&](Edit::UpdateSection&) {
                 for (Effect::EffectItem* item : output->items)
                     if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item)) {
                         number->setMovement(
                             Effect::EffectService::current().findMovement(L"直線移動(時間制御)").movement.get());
                         break;
                     }
             });
         },
         [](Window::WindowClient& c) {
             // A click on the graph away from its points moves the edit cursor through the object.
             refocus(figure);
             auto& editor = the<Component::EffectTimeSettingComponent>().editor();
             ASSERT_TRUE(editor.target());
             edit().setCursorFrame(0);
             pump();
             const Window::Rect& r = editor.visibleRect();
             clickAt(c, {r.x + r.w / 2, r.y + r.h * 7 / 8});
             EXPECT_GT(scene().cursorFrame, 0);
         },
         [](Window::WindowClient& c) {
             using Curve = Component::EffectTimeSettingControl;
             auto& editor = the<Component::EffectTimeSettingComponent>().editor();
             ASSERT_TRUE(editor.target());
             const auto target = editor.target();
             expectShown(c, [&] {
                 editEffect(target.effect, [&](Edit::UpdateSection& section) {
                     auto anchors = Curve::anchorsFromParams(target.item->curve);
                     Curve::insertAnchor(anchors, 0.5, 0.9);
                     target.item->curve = Curve::paramsFromAnchors(anchors);
                     section.timeControlWindow = 1;
                 });
             }, "the new curve");
             EXPECT_EQ(Curve::paramsFromAnchors(editor.anchors()), target.item->curve);
             const auto changed = target.item->curve;
             expectShown(c, [] { undo().undo(); }, "the undo");
             EXPECT_EQ(Curve::paramsFromAnchors(editor.anchors()), target.item->curve);
             EXPECT_NE(target.item->curve, changed);
         }},
        {"edit preview", singleton<Component::PreviewEditComponent>(), makeFigure, clickReaches, followFigureShown},
        {"scene preview", singleton<Component::ScenePreviewComponent>(), makeFigure,
         [](Window::WindowClient& c) {
             // Its own frame button moves its own frame.
             auto& window = the<Component::ScenePreviewComponent>();
             window.setCurrentFrame(0);
             pump();
             const int32_t before = window.shownFrame();
             clickAt(c, middle(window.player().nextFrameButton().visibleRect()));
             EXPECT_EQ(window.shownFrame(), before + 1);
         },
         followFigureShown},
        {"histogram", singleton<Component::HistogramComponent>(), makeFigure, clickReaches, followFigureShown},
        {"layer setting", singleton<Component::LayerSettingComponent>(), nullptr,
         [](Window::WindowClient& c) {
             auto& window = the<Component::LayerSettingComponent>();
             ASSERT_TRUE(window.target());
             const bool locked = window.target()->lock != 0;
             clickAt(c, middle(window.lockToggle().visibleRect()));
             EXPECT_NE(window.target()->lock != 0, locked);
         },
         [](Window::WindowClient& c) {
             auto& window = the<Component::LayerSettingComponent>();
             ASSERT_TRUE(window.target());
             const bool locked = window.target()->lock != 0;
             expectShown(c, [&] { Edit::EditCommand::toggleLayerLock(window.target()); }, "the layer locked");
             EXPECT_NE(window.lockToggle().checked, locked);
             expectShown(c, [] { undo().undo(); }, "the undo");
             EXPECT_EQ(window.lockToggle().checked, locked);
         }},
        {"scene list", singleton<Component::SceneListComponent>(),
         [] {
             // A second scene, as a project file brings it.
             const int32_t root = scene().id;
             edit().project.getOrCreateScene(root + 1)->name = L"二番目";
             edit().updateScene(root + 1);
             edit().updateScene(root);
         },
         [](Window::WindowClient& c) {
             auto& window = the<Component::SceneListComponent>();
             ASSERT_GE(window.rows().size(), 2u);
             edit().updateScene(window.rows()[1]->scene()->id);
             pump();
             const int32_t first = window.rows()[0]->scene()->id;
             clickAt(c, middle(window.rows()[0]->visibleRect()));
             EXPECT_EQ(scene().id, first);
         },
         [](Window::WindowClient& c) {
             auto& window = the<Component::SceneListComponent>();
             ASSERT_GE(window.rows().size(), 2u);
             const int32_t shown = scene().id, other = window.rows()[1]->scene()->id;
             expectShown(c, [&] { edit().updateScene(other); }, "the other scene chosen");
             expectShown(c, [&] { edit().updateScene(shown); }, "the first scene chosen");
         }},
        {"object list", singleton<Component::ObjectListComponent>(), makeFigure,
         [](Window::WindowClient& c) {
             auto& window = the<Component::ObjectListComponent>();
             ASSERT_FALSE(window.rows().empty());
             edit().setFocusObject(nullptr);
             pump();
             const auto object = window.rows()[0]->object();
             clickAt(c, middle(window.rows()[0]->visibleRect()));
             EXPECT_EQ(scene().focus, object);
         },
         [](Window::WindowClient& c) {
             const size_t count = the<Component::ObjectListComponent>().rows().size();
             expectShown(c, [] { Edit::EditCommand::createObject(L"図形", 2, 0); }, "a new object");
             EXPECT_EQ(the<Component::ObjectListComponent>().rows().size(), count + 1);
             expectShown(c, [] { undo().undo(); }, "the undo");
             EXPECT_EQ(the<Component::ObjectListComponent>().rows().size(), count);
         }},
        {"log", singleton<Component::LogComponent>(), nullptr, clickReaches,
         [](Window::WindowClient& c) {
             expectShown(c, [] { System::Log::info("PlacementTest", "a line the log window shows"); }, "a new line");
         }},
        {"system information", singleton<Component::SystemInfoComponent>(), nullptr,
         [](Window::WindowClient& c) {
             clickReaches(c);
         },
         [](Window::WindowClient&) {
             // Its figures come at the next tick of its timer.
             EXPECT_TRUE(waitUntil([] { return !the<Component::SystemInfoComponent>().info().text().empty(); }));
         }},
        {"plug-in window",
         [] { return static_cast<Window::WindowClient*>(the<Plugin::CommonWindowClientList>().clients().at(0).get()); },
         nullptr,
         [](Window::WindowClient& c) {
             auto& client = static_cast<Plugin::CommonWindowClient&>(c);
             HWND window = client.pluginWindow();
             EXPECT_EQ(GetParent(window), c.window());
             EXPECT_TRUE(IsWindowVisible(window));
             RECT inside;
             GetWindowRect(window, &inside);
             const POINT p{(inside.left + inside.right) / 2, (inside.top + inside.bottom) / 2};
             SetForegroundWindow(c.window());
             EXPECT_EQ(WindowFromPoint(p), window);
             // Below the title header, where the client lies.
             POINT corner{inside.left, inside.top};
             ScreenToClient(c.window(), &corner);
             EXPECT_TRUE(c.rect().contains(corner.x, corner.y));
             // And seen there on the display: the plug-in's own picture.
             EXPECT_EQ(TestSupport::differencesOnDisplay(window), 0);
         },
         nullptr},
    };
    return table;
}

// Shown and docked, on a fresh project.
Window::WindowClient& docked(const Row& row) {
    Window::WindowClient* c = row.client();
    if (c->floatingWindow()) c = c->setFloating(false);
    if (c->isHidden()) windows().showClient(*c);  // as the View menu shows it
    pump();
    return *row.client();
}

// Something of it shows on the screen where it lives (a window that draws at its timer's first
// tick is waited for).
void expectDrawn(const Row& row) {
    EXPECT_TRUE(waitUntil([&] { return colourCount(picture(*row.client())) > 1; })) << "nothing drawn";
}

// It draws where it lives, takes the row's input there and follows the row's edit.
void expectWorking(const Row& row, const char* where) {
    SCOPED_TRACE(std::string(row.name) + " " + where);
    Window::WindowClient& c = *row.client();
    EXPECT_FALSE(c.isHidden());
    if (row.use) row.use(c);
    if (row.follow) row.follow(*row.client());
    expectDrawn(row);
}

// The check mark of the option item as the client's context menu shows it.
bool optionChecked(Window::WindowClient& c, const wchar_t* label) {
    Window::PopupMenu menu;
    c.buildContextMenu(menu);
    HMENU owner = nullptr;
    const UINT id = TestSupport::findMenuItem(menu.handle(), label, &owner);
    EXPECT_NE(id, 0u) << "no option item";
    return id && (GetMenuState(owner, id, MF_BYCOMMAND) & MF_CHECKED);
}

void prepare(const Row& row) {
    edit().clearProject();
    figure.reset();
    pump();
    if (row.prepare) row.prepare();
    pump();
}

class Placement : public ::testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        windows().setInputEnabled(true, nullptr);
        HWND main = Window::WindowService::mainWindow();
        ShowWindow(main, SW_SHOWNORMAL);
        SetWindowPos(main, nullptr, 0, 0, 1200, 900, SWP_NOZORDER);
        pump();
    }
    void TearDown() override {
        edit().clearProject();
        figure.reset();
        pump();
    }
};

// The row's option switched by its menu before the window floats stays as the user left it in
// the window rebuilt floating and again in the one rebuilt docked.
TEST_P(Placement, FloatsDocksAndKeepsWorking) {
    const Row& row = rows()[GetParam()];
    const bool hidden = row.client()->isHidden();
    docked(row);
    prepare(row);
    bool option = false;
    if (row.option) {
        option = !optionChecked(*row.client(), row.option);
        ASSERT_TRUE(TestSupport::chooseFromContextMenu(*row.client(), row.option));
        ASSERT_EQ(optionChecked(*row.client(), row.option), option);
    }

    ASSERT_TRUE(TestSupport::chooseFromContextMenu(*row.client(), L"ウィンドウを分離"));
    pump();
    Window::WindowClient* c = row.client();
    ASSERT_NE(c->floatingWindow(), nullptr);
    HWND floating = c->floatingWindow()->window();
    EXPECT_TRUE(IsWindowVisible(floating));
    EXPECT_EQ(c->window(), floating);
    expectWorking(row, "floating");
    if (row.option) EXPECT_EQ(optionChecked(*row.client(), row.option), option) << "the option floating";

    // The floating window's own menu docks it.
    SendMessageW(floating, WM_SYSCOMMAND, Window::WindowFloating::kFirstSystemCommand, 0);
    pump();
    c = row.client();
    EXPECT_FALSE(IsWindow(floating));
    ASSERT_EQ(c->floatingWindow(), nullptr);
    EXPECT_EQ(c->window(), Window::WindowService::mainWindow());
    expectWorking(row, "docked again");
    if (row.option) {
        EXPECT_EQ(optionChecked(*row.client(), row.option), option) << "the option docked again";
        TestSupport::chooseFromContextMenu(*row.client(), row.option);  // back as it was
    }
    if (hidden) windows().showClient(*c);  // back as the program starts it
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, Placement, ::testing::Range(size_t(0), rows().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = rows()[info.param].name;
                             std::replace_if(name.begin(), name.end(), [](char ch) { return !isalnum(ch); }, '_');
                             return name;
                         });

// Stored floating, every window is built floating at the next start; docked by its placement menu
// it works as before. (A suite of its own, run after the one above: it ends the program once.)
class PlacementAcrossStart : public Placement {};

// The window a floating client lives in, put where it covers no other (placed back by the next
// start's layout).
void moveAside(Window::WindowClient& c, int x, int y) {
    SetWindowPos(c.floatingWindow()->window(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TEST_P(PlacementAcrossStart, WindowsStoredFloatingStartFloatingAndDock) {
    std::vector<bool> hidden;
    for (const Row& row : rows()) {
        hidden.push_back(row.client()->isHidden());
        docked(row);
        ASSERT_TRUE(TestSupport::chooseFromContextMenu(*row.client(), L"ウィンドウを分離")) << row.name;
        pump();
        ASSERT_NE(row.client()->floatingWindow(), nullptr) << row.name;
    }
    restartEditor();
    SetUp();
    // Each is tried alone: the others' windows, floating above the main window, stand aside.
    for (const Row& row : rows()) {
        ASSERT_NE(row.client()->floatingWindow(), nullptr) << row.name << " not built floating";
        moveAside(*row.client(), 3000, 0);
    }
    for (size_t i = 0; i < rows().size(); ++i) {
        const Row& row = rows()[i];
        SCOPED_TRACE(row.name);
        moveAside(*row.client(), 100, 100);
        prepare(row);
        expectDrawn(row);
        ASSERT_TRUE(TestSupport::chooseFromContextMenu(*row.client(), L"ウィンドウを統合"));
        pump();
        ASSERT_EQ(row.client()->floatingWindow(), nullptr);
        EXPECT_EQ(row.client()->window(), Window::WindowService::mainWindow());
        expectWorking(row, "docked after the start");
        // Back as the program starts it, so the dock keeps room for the next.
        if (hidden[i]) windows().showClient(*row.client());
    }
}

INSTANTIATE_TEST_SUITE_P(Once, PlacementAcrossStart, ::testing::Values(size_t(0)));

}  // namespace
