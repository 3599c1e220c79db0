// The edit preview window over real renders: the frame it asks for shows on the screen as the
// GPU drew it, fitted or zoomed; the wheel moves the cursor or zooms; a hidden window asks for
// nothing; the object's frame anchor drags the object as one undo step; drops place media.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "PreviewFixture.h"
#include "core/SettingService.h"
#include "core/Text.h"
#include "effect/AnchorList.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "effect/MoveEffect.h"
#include "media/FrameCapture.h"
#include "plugin/ModuleService.h"
#include "project/EditCommand.h"
#include "project/UpdateSection.h"
#include "../../core/ModalRecord.h"
#include "ui/timeline/PreviewSmallControls.h"
#include "ui/timeline/ScenePreviewComponent.h"
#include "ui/tools/HistogramComponent.h"
#include "ui/tools/menus/DisplayMenu.h"
#include "ui/tools/menus/EditMenu.h"
#include "window/ScrollBarControl.h"
#include "window/WindowMenu.h"
#include "common/DoubleClickTime.h"

namespace PreviewTest {
namespace {

struct PreviewWindow : Fixture {
    Effect::MoveEffect& placement(const Edit::Object& o) { return *dynamic_cast<Effect::MoveEffect*>(o.effects.back().get()); }
    double valueOf(const Edit::Object& o, size_t axis) {
        return placement(o).positionGroup->items[axis]->valueAt(0);
    }
};

TEST_F(PreviewWindow, ShowsTheCursorFrameAsRendered) {
    place(0, 0, 30);
    ASSERT_TRUE(showCursorFrame());
    ASSERT_EQ(picture().frameWidth(), 320u);
    ASSERT_EQ(picture().frameHeight(), 180u);
    // Fitted: the frame fills the width of the control, centred vertically.
    const auto r = picture().getFrameRect();
    const int w = picture().fullRect().w, h = picture().fullRect().h;
    EXPECT_FALSE(picture().scrollBarsShown());
    EXPECT_NEAR(r.left, 0, 0.01);
    EXPECT_NEAR(r.right, w, 0.01);
    EXPECT_NEAR(r.top, (h - 180.0f * w / 320.0f) / 2, 0.01);
    // The screen's pixels at the centre and near a corner of the frame are the captured frame's.
    auto& capture = preview().capturedFrame();
    for (auto [fx, fy] : {std::pair{140, 90}, {180, 90}, {20, 20}, {300, 170}}) {
        const int x = int(r.left + (fx + 0.5f) * (r.right - r.left) / 320), y = int(r.top + (fy + 0.5f) * (r.bottom - r.top) / 180);
        const COLORREF c = pixel(x, y);
        std::lock_guard lock(capture.mutex);
        const uint8_t* p = capture.image.row(uint32_t(fy)) + fx * 4;
        EXPECT_NEAR(GetRValue(c), p[0], 8) << fx << "," << fy;
        EXPECT_NEAR(GetGValue(c), p[1], 8) << fx << "," << fy;
        EXPECT_NEAR(GetBValue(c), p[2], 8) << fx << "," << fy;
    }
    // The picture stands at the centre, yellow left of it and blue right of it, on black.
    std::lock_guard lock(capture.mutex);
    const uint8_t* left = capture.image.row(90) + 140 * 4;
    const uint8_t* right = capture.image.row(90) + 180 * 4;
    EXPECT_GT(left[0], 200);
    EXPECT_GT(left[1], 200);
    EXPECT_LT(left[2], 50);
    EXPECT_LT(right[0], 50);
    EXPECT_GT(right[2], 200);
    EXPECT_LT(capture.image.row(2)[2 * 4 + 2], 20);
}

// A frame that differs from the one before only in some rows brings just those rows into the
// picture's bitmap; after several such frames the screen still shows the whole frame the GPU
// drew, inside the changed rows and outside them.
TEST_F(PreviewWindow, FramesThatChangeInPartShowWhole) {
    auto object = place(0, 0, 30);
    ASSERT_TRUE(showCursorFrame());
    const auto r = picture().getFrameRect();
    auto& capture = preview().capturedFrame();
    uint32_t top = 180, bottom = 0;
    for (double x : {12.0, 25.0, 37.0}) {
        // Each move is an edit the preview asks a frame for; each frame is shown before the next.
        {
            Edit::UpdateSection section(edit());
            section.objectChanged = 1;
            section.target = object;
            placement(*object).positionGroup->items[0]->setValue(x, 0);
        }
        ASSERT_TRUE(waitFrame());
        std::lock_guard lock(capture.mutex);
        // A sideways move changes the object's rows only.
        EXPECT_GT(capture.changedTop, 0u);
        EXPECT_LT(capture.changedBottom, 180u);
        ASSERT_LT(capture.changedTop, capture.changedBottom);
        top = std::min(top, capture.changedTop), bottom = std::max(bottom, capture.changedBottom);
    }
    preview().procPaint();
    preview().procPaint();
    // The whole client area at once; frame pixels whose neighbours share their colour must show it.
    const int w = picture().fullRect().w, h = picture().fullRect().h;
    const std::vector<uint8_t> shot = grabScreen(w, h);
    const uint8_t* screen = shot.data();  // BGRA rows of w pixels
    std::lock_guard lock(capture.mutex);
    auto at = [&](int fx, int fy) { return capture.image.row(uint32_t(fy)) + fx * 4; };
    int compared = 0, inChanged = 0, wrong = 0;
    for (int fy = 2; fy < 178; fy += 3)
        for (int fx = 2; fx < 318; fx += 3) {
            bool flat = true;
            for (int dy = -2; dy <= 2 && flat; ++dy)
                for (int dx = -2; dx <= 2 && flat; ++dx) flat = std::memcmp(at(fx + dx, fy + dy), at(fx, fy), 3) == 0;
            if (!flat) continue;
            const int x = int(r.left + (fx + 0.5f) * (r.right - r.left) / 320);
            const int y = int(r.top + (fy + 0.5f) * (r.bottom - r.top) / 180);
            const uint8_t* s = screen + (size_t(y) * w + x) * 4;
            const uint8_t* p = at(fx, fy);
            ++compared;
            if (uint32_t(fy) >= top && uint32_t(fy) < bottom) ++inChanged;
            if (std::abs(s[2] - p[0]) > 8 || std::abs(s[1] - p[1]) > 8 || std::abs(s[0] - p[2]) > 8) {
                if (++wrong <= 5) ADD_FAILURE() << "frame pixel " << fx << "," << fy;
            }
        }
    EXPECT_GT(inChanged, 100);
    EXPECT_GT(compared - inChanged, 100);
    EXPECT_EQ(wrong, 0);
}

TEST_F(PreviewWindow, ZoomedFrameScrollsAndPans) {
    place(0, 0, 30);
    preview().displayZoom = 400;  // 1280 x 720 in a smaller control
    ASSERT_TRUE(showCursorFrame());
    auto r = picture().getFrameRect();
    ASSERT_TRUE(picture().scrollBarsShown());
    Control::ScrollBarControl& hbar = picture().horizontalBar();
    EXPECT_EQ(hbar.maximum, 1280);
    EXPECT_EQ(picture().verticalBar().maximum, 720);
    // Centred at the start: the frame's middle is the control's middle.
    EXPECT_NEAR((r.left + r.right) / 2, video().fullRect().w / 2.0f, 1.5f);
    // A middle-button drag to the left moves the view right by as many pixels.
    const int start = hbar.viewStart;
    send(WM_MOUSEMOVE, 200, 100);
    send(WM_MBUTTONDOWN, 200, 100, MK_MBUTTON);
    for (int x = 190; x >= 150; x -= 10) send(WM_MOUSEMOVE, x, 100, MK_MBUTTON);
    send(WM_MBUTTONUP, 150, 100);
    pump();
    EXPECT_EQ(hbar.viewStart, start + 50);
    r = picture().getFrameRect();
    EXPECT_NEAR(r.left, -float(start + 50), 0.01);
    // Back to the fitted size: the bars go.
    preview().displayZoom = 0;
    picture().getFrameRect();
    EXPECT_FALSE(picture().scrollBarsShown());
}

TEST_F(PreviewWindow, WheelMovesTheCursorOrZooms) {
    place(0, 0, 30);
    scene().cursorFrame = 10;
    ASSERT_TRUE(showCursorFrame());
    auto wheel = [&](int delta, WPARAM keys) {
        const POINT p = client(100, 100);
        POINT screen = p;
        ClientToScreen(hwnd(), &screen);
        SendMessageW(hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(keys, delta), MAKELPARAM(screen.x, screen.y));
        pump();
    };
    wheel(120, 0);
    EXPECT_EQ(scene().cursorFrame, 9);
    TestSupport::waitPastDoubleClickTime();  // a new wheel gesture
    wheel(-120, 0);
    EXPECT_EQ(scene().cursorFrame, 10);
    TestSupport::waitPastDoubleClickTime();
    {
        Keys ctrl{VK_CONTROL};
        const int fit = picture().getWindowSizeZoom();
        wheel(120, MK_CONTROL);
        EXPECT_EQ(scene().cursorFrame, 10);
        EXPECT_EQ(preview().displayZoom, Component::PreviewControl::nextZoomStep(fit, 1));
    }
    settle();  // the cursor moves asked for frames
}

TEST_F(PreviewWindow, DisplayMenuZoomActsOnThePictureWhileTheWindowExists) {
    Menu::DisplayMenu::PreviewAccess& access = Menu::DisplayMenu::previewAccess();
    EXPECT_EQ(access.windowSizeZoom(), picture().getWindowSizeZoom());
    access.setZoom(400);
    EXPECT_EQ(preview().displayZoom, 400);
    EXPECT_EQ(access.getZoom(), 400);
    place(0, 0, 30);
    ASSERT_TRUE(showCursorFrame());
    EXPECT_TRUE(picture().scrollBarsShown());
    access.setZoom(0);
    picture().getFrameRect();
    EXPECT_FALSE(picture().scrollBarsShown());
    // A window rebuilt in place keeps the menu on the new picture.
    preview().recreateClient();
    access.setZoom(200);
    EXPECT_EQ(preview().displayZoom, 200);
}

TEST_F(PreviewWindow, RenderedFramesFeedTheShownHistogramOnly) {
    System::Singleton<Component::HistogramComponent>::acquire();
    auto& histogram = *System::Singleton<Component::HistogramComponent>::instance();
    place(0, 0, 30);
    auto waitCounted = [&](uint64_t pixels) {
        const ULONGLONG end = GetTickCount64() + 20000;
        while (histogram.control(0).statistics().pixels != pixels && GetTickCount64() < end) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            pump();
        }
        return histogram.control(0).statistics().pixels == pixels;
    };
    histogram.setVisible(false);
    ASSERT_TRUE(showCursorFrame());
    // The frame's work and any statistics task of it are done: a shown histogram would hold them now.
    settle();
    System::Singleton<Event::EventService>::instance()->eventTaskWorker().waitAll();
    pump();
    EXPECT_EQ(histogram.control(0).statistics().pixels, 0u);
    histogram.setVisible(true);
    ASSERT_TRUE(showCursorFrame());
    EXPECT_TRUE(waitCounted(uint64_t(scene().width) * scene().height));
    // The blue half of the picture shows in the blue channel's top values.
    EXPECT_GT(histogram.control(3).statistics().maximum, 90.0f);
    System::Singleton<Component::HistogramComponent>::release();
    pump();
}

TEST_F(PreviewWindow, HiddenRequestsNothingAndShowingAsksForTheCursorFrame) {
    place(0, 0, 30);
    preview().setVisible(false);
    const int32_t before = preview().videoRequests();
    edit().setCursorFrame(5);
    pump();
    EXPECT_EQ(preview().videoRequests(), before);
    preview().setVisible(true);
    EXPECT_EQ(preview().videoRequests(), before + 1);
    ASSERT_TRUE(waitFrame());
    // Levels only during playback: moving the cursor asks for no sound.
    render().player.levelMeterOnlyPlayback = 1;
    const int32_t audio = preview().audioRequests();
    edit().setCursorFrame(6);
    EXPECT_EQ(preview().audioRequests(), audio);
    render().player.levelMeterOnlyPlayback = 0;
    settle();
}

// Requests made while a frame renders replace each other in the queue: after the one under way
// only the latest is rendered, and the picture ends on it.
TEST_F(PreviewWindow, RequestsQueuedBehindARenderLeaveOnlyTheLatest) {
    place(0, 0, 30);
    ASSERT_TRUE(showCursorFrame());
    const int32_t rendered = preview().renderedFrames();
    {
        // The model lock held by an edit: a walk that started waits for it, the rest queue.
        Edit::UpdateSection section(edit());
        for (int32_t frame = 1; frame <= 6; ++frame) preview().requestRender(frame);
    }
    settle();
    EXPECT_LE(preview().renderedFrames() - rendered, 2);
    EXPECT_GE(preview().renderedFrames() - rendered, 1);
    EXPECT_EQ(preview().shownRequest(), preview().videoRequests());
}

TEST_F(PreviewWindow, ThePlaybackItemsPlayAndStopTheEditPreviewUnlessItIsHidden) {
    place(0, 0, 300);
    edit().setCursorFrame(3);
    Render::MoviePlayer& player = render().player;
    ASSERT_FALSE(player.isPlaying());
    Menu::DisplayMenu::togglePreviewPlayback(true, false);  // "プレビュー再生・停止"
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(scene().playMode, int32_t(Render::RenderTaskType::PlayEdit));
    Menu::DisplayMenu::togglePreviewPlayback(true, false);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(scene().cursorFrame, 3);  // back where playback started
    settle();

    preview().layout.hide = 1;  // the window is hidden: the items play nothing
    Menu::DisplayMenu::togglePreviewPlayback(true, false);
    EXPECT_FALSE(player.isPlaying());
    preview().layout.hide = 0;
}

TEST_F(PreviewWindow, DraggingTheObjectFrameMovesItInOneUndoStep) {
    auto object = place(0, 0, 30);
    scene().focus = object;
    ASSERT_TRUE(showCursorFrame());
    const auto r = picture().getFrameRect();
    const float scale = 320.0f / (r.right - r.left);  // scene units per control pixel
    const int cx = int((r.left + r.right) / 2), cy = int((r.top + r.bottom) / 2);
    const size_t steps = undoSteps();
    drag(cx, cy, cx + 40, cy + 20);
    EXPECT_NEAR(valueOf(*object, 0), 40 * scale, 0.6);
    EXPECT_NEAR(valueOf(*object, 1), 20 * scale, 0.6);
    EXPECT_EQ(undoSteps(), steps + 1);
    // A press without a move adds no undo entry.
    settle();
    const int nx = int(cx + 40 / 1), ny = cy + 20;
    drag(nx, ny, nx, ny, 0, 0);
    EXPECT_EQ(undoSteps(), steps + 1);
    // Shift keeps the longer axis (a tie keeps x).
    settle();
    const double x0 = valueOf(*object, 0), y0 = valueOf(*object, 1);
    TestSupport::waitPastDoubleClickTime();  // a new press, not the second of a double click
    {
        Keys shift{VK_SHIFT};
        drag(nx, ny, nx + 10, ny - 30, MK_SHIFT);
    }
    EXPECT_NEAR(valueOf(*object, 0), x0, 0.01);
    EXPECT_NEAR(valueOf(*object, 1), y0 - 30 * scale, 0.6);
    EXPECT_EQ(undoSteps(), steps + 2);
    // Undo takes the whole drags back.
    undo().undo();
    undo().undo();
    EXPECT_NEAR(valueOf(*object, 0), 0, 1e-6);
    EXPECT_NEAR(valueOf(*object, 1), 0, 1e-6);
}

TEST_F(PreviewWindow, TwoSelectedObjectsMoveTogetherAndUndoInOneStep) {
    auto a = place(0, 0, 30), b = place(1, 0, 30);
    scene().selectObject(a);
    scene().selectObject(b);
    ASSERT_TRUE(showCursorFrame());
    const auto r = picture().getFrameRect();
    const float scale = 320.0f / (r.right - r.left);
    const int cx = int((r.left + r.right) / 2), cy = int((r.top + r.bottom) / 2);
    const size_t steps = undoSteps();
    {
        Keys ctrl{VK_CONTROL};  // keeps the selection through the press
        drag(cx, cy, cx - 30, cy, MK_CONTROL);
    }
    EXPECT_NEAR(valueOf(*a, 0), -30 * scale, 0.6);
    EXPECT_NEAR(valueOf(*b, 0), -30 * scale, 0.6);
    EXPECT_EQ(undoSteps(), steps + 1);
    undo().undo();
    EXPECT_NEAR(valueOf(*a, 0), 0, 1e-6);
    EXPECT_NEAR(valueOf(*b, 0), 0, 1e-6);
    settle();
}

TEST_F(PreviewWindow, ArrowKeysMoveTheDraggedObjectOnePixel) {
    auto object = place(0, 0, 30);
    scene().focus = object;
    ASSERT_TRUE(showCursorFrame());
    const auto r = picture().getFrameRect();
    const float scale = 320.0f / (r.right - r.left);
    const int cx = int((r.left + r.right) / 2), cy = int((r.top + r.bottom) / 2);
    TestSupport::waitPastDoubleClickTime();  // a new press: a double click on the frame starts no drag
    send(WM_MOUSEMOVE, cx, cy);
    send(WM_LBUTTONDOWN, cx, cy, MK_LBUTTON);
    for (int i = 0; i < 3; ++i) SendMessageW(hwnd(), WM_KEYDOWN, VK_RIGHT, 0);
    SendMessageW(hwnd(), WM_KEYDOWN, VK_DOWN, 0);
    send(WM_LBUTTONUP, cx, cy);
    pump();
    EXPECT_NEAR(valueOf(*object, 0), 3 * scale, 0.05);
    EXPECT_NEAR(valueOf(*object, 1), 1 * scale, 0.05);
}

// Keys as the X server delivers them (SendInput), in one batch, to the focused main window.
void realInput(std::vector<INPUT> inputs) { SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)); }
INPUT keyInput(WORD key, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = key;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}

// The keypad keys typed on the keyboard (SendInput) during a drag of the frame anchor, with the
// Edit menu's key bindings in place, move (twice to the right, once up), zoom and turn the object
// in the drag's one undo step; each press counts, a key pressed twice moves twice.
TEST_F(PreviewWindow, KeypadKeysFromTheKeyboardDuringADragMoveZoomAndTurnInTheSameUndoStep) {
    EditMenuBuilt editMenu;
    auto object = place(0, 0, 30);
    scene().focus = object;
    auto& settings = edit().settings();
    const auto saved = settings;
    settings.mediaMoveDelta = 5, settings.mediaZoomDelta = 2, settings.mediaRotateDelta = 3;
    // The keyboard's keys go to the focused window; activating it first lets the frame it shows
    // and the anchors of that frame be the ones the press finds.
    SetForegroundWindow(hwnd());
    SetFocus(hwnd());
    pump();
    ASSERT_TRUE(showCursorFrame());
    const auto r = picture().getFrameRect();
    const size_t steps = undoSteps();
    Effect::MoveEffect& move = placement(*object);
    ASSERT_TRUE(move.zoomItem && move.rotationZItem);
    // A new press beside the centre: a double click on the frame starts no drag.
    TestSupport::waitPastDoubleClickTime();
    const int cx = int((r.left + r.right) / 2) + 7, cy = int((r.top + r.bottom) / 2) + 5;
    send(WM_MOUSEMOVE, cx - 1, cy);
    send(WM_MOUSEMOVE, cx, cy);
    send(WM_LBUTTONDOWN, cx, cy, MK_LBUTTON);
    ASSERT_EQ(GetCapture(), hwnd()) << "the press did not start a drag";
    std::vector<INPUT> keys;
    for (WORD key : {VK_NUMPAD6, VK_NUMPAD6, VK_NUMPAD8, VK_ADD, VK_MULTIPLY}) {
        keys.push_back(keyInput(key, false));
        keys.push_back(keyInput(key, true));
    }
    realInput(keys);
    // Every key has arrived once the last one (the turn) shows.
    const ULONGLONG end = GetTickCount64() + 5000;
    while (placement(*object).rotationZItem->valueAt(0) == 0 && GetTickCount64() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        pump();
    }
    send(WM_LBUTTONUP, cx, cy);
    pump();
    settings = saved;
    EXPECT_NEAR(valueOf(*object, 0), 10, 1e-6);
    EXPECT_NEAR(valueOf(*object, 1), -5, 1e-6);
    EXPECT_NEAR(move.zoomItem->valueAt(0), 102, 1e-6);
    EXPECT_NEAR(move.rotationZItem->valueAt(0), 3, 1e-6);
    EXPECT_EQ(undoSteps(), steps + 1);
    undo().undo();
    EXPECT_NEAR(valueOf(*object, 0), 0, 1e-6);
    EXPECT_NEAR(move.zoomItem->valueAt(0), 100, 1e-6);
    EXPECT_NEAR(move.rotationZItem->valueAt(0), 0, 1e-6);
}

TEST_F(PreviewWindow, StripButtonsFollowTheCursor) {
    place(0, 0, 30);
    auto& strip = preview().player();
    edit().setCursorFrame(0);
    pump();
    EXPECT_FALSE(strip.previousFrameButton().enabled);
    EXPECT_TRUE(strip.nextFrameButton().enabled);
    strip.nextFrameButton().clickFunction(strip.nextFrameButton());
    EXPECT_EQ(scene().cursorFrame, 1);
    EXPECT_TRUE(strip.previousFrameButton().enabled);
    // Range buttons: the start at the cursor takes the scene's end; the end before a start
    // starts the range at 0.
    strip.setRangeStart();
    EXPECT_EQ(scene().frameRangeStart, 1);
    EXPECT_EQ(scene().frameRangeEnd, scene().lastFrame);
    edit().setCursorFrame(0);
    strip.setRangeEnd();
    EXPECT_EQ(scene().frameRangeStart, 0);
    EXPECT_EQ(scene().frameRangeEnd, 0);
    strip.clearRange();
    EXPECT_EQ(scene().frameRangeStart, -1);
    EXPECT_EQ(Component::TimeCounterControl::timeText(-1.5), L"-00:00:01.50");
    EXPECT_EQ(Component::TimeCounterControl::timeText(725.25), L"00:12:05.25");
    // The volume button keeps the volume within 0..100.
    Component::VolulmeButtonControl* volume = nullptr;
    for (auto* r : System::Singleton<Window::WindowMouseService>::instance()->receivers())
        if (auto* v = dynamic_cast<Component::VolulmeButtonControl*>(r)) volume = v;
    ASSERT_NE(volume, nullptr);
    volume->setValue(100, 20);
    EXPECT_EQ(render().player.volume, 100);
    volume->setValue(0, -5);
    EXPECT_EQ(render().player.volume, 0);
    volume->setValue(50, 0);
    settle();
}

TEST_F(PreviewWindow, DroppedPicturesGoToFreeLayersAtTheCursor) {
    place(0, 0, 30);
    scene().cursorFrame = 5;
    Window::DropRecord record;
    record.files = {L"data\\ui\\a.png", L"data\\ui\\b.png"};
    for (auto& f : record.files) {
        wchar_t full[MAX_PATH];
        GetFullPathNameW(f.c_str(), MAX_PATH, full, nullptr);
        f = full;
    }
    EXPECT_TRUE(preview().procFileDragOver(0, 0, record));
    EXPECT_TRUE(preview().procFileDrop(0, 0, record));
    scene().refreshObjectList();
    // Layer 0 holds an object at the cursor: the pictures go to layers 1 and 2.
    EXPECT_EQ(scene().getLayerObjectList(1).objects.size(), 1u);
    EXPECT_EQ(scene().getLayerObjectList(2).objects.size(), 1u);
    EXPECT_EQ(scene().getLayerObjectList(1).objects[0]->start, 5);
    // A file nothing reads is refused with its error; what was placed stays.
    Window::DropRecord bad;
    wchar_t full[MAX_PATH];
    GetFullPathNameW(L"data\\ui\\c.unknownkind", MAX_PATH, full, nullptr);
    bad.files = {full};
    EXPECT_FALSE(preview().procFileDragOver(0, 0, bad));
    EXPECT_FALSE(preview().procFileDrop(0, 0, bad));
    pump();
    EXPECT_EQ(scene().getLayerObjectList(1).objects.size(), 1u);
}

TEST_F(PreviewWindow, DroppedPluginFilesAreOfferedForInstallation) {
    System::Singleton<Plugin::ModuleService>::Holder modules;
    ModalRecord modal(L"preview-install-modal.txt");
    _putenv_s("KELVRA2_MODAL_ANSWERS", "7");  // declined: nothing is recorded, no restart
    Window::DropRecord record;
    record.files = {L"C:\\drop\\effect.kvf2", L"C:\\drop\\move.anm2"};
    EXPECT_TRUE(preview().procFileDragOver(0, 0, record));
    EXPECT_TRUE(preview().procFileDrop(0, 0, record));
    EXPECT_NE(modal.boxes().find("effect.kvf2"), std::string::npos) << modal.boxes();
    EXPECT_FALSE(modules->installPending());
    _putenv_s("KELVRA2_MODAL_ANSWERS", "");
    _wputenv_s(L"KELVRA2_UNATTENDED", System::FileName::expanded(L"%AppData%\\..\\modal.txt").c_str());
}

}  // namespace
}  // namespace PreviewTest

namespace PreviewTest {
namespace {

// The scene preview beside the edit preview, both over the same scene.
struct ScenePreview : Fixture {
    ScenePreview() {
        System::Singleton<Setting::SettingService>::instance()->userSetting().removeSection("Window.scene.preview");
        System::Singleton<Component::ScenePreviewComponent>::acquire();
        scenePreview().layout = {0, 0, 1, 1, 4};
        System::Singleton<Window::WindowService>::instance()->updateLayout();
        scenePreview().show();
        settle();
    }
    ~ScenePreview() override {
        System::Singleton<Component::ScenePreviewComponent>::release();
        pump();
    }
    Component::ScenePreviewComponent& scenePreview() { return *Component::ScenePreviewComponent::instance(); }
};

TEST_F(ScenePreview, FollowsTheEditCursorOfItsSceneAndShowsTheFrame) {
    place(0, 0, 30);
    scene().refreshObjectList();
    ASSERT_NE(scenePreview().scene(), nullptr);
    EXPECT_EQ(scenePreview().scene(), &scene());
    edit().setCursorFrame(12);
    settle();
    EXPECT_EQ(scene().previewFrame, 12);
    EXPECT_EQ(scenePreview().picture().frameWidth(), 320u);
    // Not linked: the cursor moves alone.
    scenePreview().linkCursorFrame = 0;
    edit().setCursorFrame(3);
    settle();
    EXPECT_EQ(scene().previewFrame, 12);
    // The strip's buttons step the preview frame, clamped to the scene.
    auto& strip = scenePreview().player();
    strip.nextFrameButton().clickFunction(strip.nextFrameButton());
    EXPECT_EQ(scene().previewFrame, 13);
    scenePreview().setCurrentFrame(-5);
    EXPECT_EQ(scene().previewFrame, 0);
    EXPECT_FALSE(strip.previousFrameButton().enabled);
    settle();
}

}  // namespace
}  // namespace PreviewTest

namespace PreviewTest {
namespace {

std::vector<uint8_t> clipboardDib() {
    std::vector<uint8_t> dib;
    if (!OpenClipboard(nullptr)) return dib;
    if (HANDLE h = GetClipboardData(CF_DIB)) {
        auto* p = static_cast<const uint8_t*>(GlobalLock(h));
        dib.assign(p, p + GlobalSize(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return dib;
}

// The copies of the menu, written as .bmp files that clipboard_copy.sh reads with ImageMagick.
TEST_F(PreviewWindow, CopiesTheCursorFrameToTheClipboardWithOrWithoutAlpha) {
    place(0, 0, 30);
    for (bool alpha : {false, true}) {
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
        preview().copyFrameToClipboard(alpha);
        settle();
        const std::vector<uint8_t> dib = clipboardDib();
        ASSERT_GT(dib.size(), sizeof(BITMAPINFOHEADER)) << alpha;
        BITMAPINFOHEADER header;
        std::memcpy(&header, dib.data(), sizeof header);
        EXPECT_EQ(header.biWidth, 320);
        EXPECT_EQ(header.biHeight, 180);
        EXPECT_EQ(header.biBitCount, alpha ? 32 : 24);
        BITMAPFILEHEADER file{};
        file.bfType = 0x4d42;
        file.bfSize = DWORD(sizeof file + dib.size());
        file.bfOffBits = DWORD(sizeof file + sizeof(BITMAPINFOHEADER));
        std::ofstream out(alpha ? "data\\ui\\preview-copy-alpha.bmp" : "data\\ui\\preview-copy.bmp", std::ios::binary);
        out.write(reinterpret_cast<const char*>(&file), sizeof file);
        out.write(reinterpret_cast<const char*>(dib.data()), std::streamsize(dib.size()));
    }
}

// A frame larger than the picture is shrunk on the GPU to the pixels the picture shows, each the
// average of the frame's area it covers, and drawn pixel for pixel. What needs the whole frame
// still gets it: a zoom of 100% or more, the shown histogram and the clipboard copy.
// Edit playback, started from the Display menu's item, reads its pictures back at the size the
// picture shows them, as the still frames are, so the window copies each one as it comes.
TEST_F(PreviewWindow, PlaybackPicturesComeShrunkToTheShownPixels) {
    scene().width = 1280, scene().height = 720;
    place(0, 0, 300);
    preview().displayZoom = 0;
    edit().setCursorFrame(0);
    ASSERT_TRUE(showCursorFrame());
    const auto shown = Component::PreviewControl::shownSize(1280, 720, picture().shownArea());
    ASSERT_GT(shown.width, 300u);
    ASSERT_LT(shown.width, 1280u);
    int played = 0;
    Component::PreviewControl::PixelSize bitmap{};
    uint32_t format = 0;
    auto& events = *System::Singleton<Event::EventService>::instance();
    events.frameUpdated.add(&played, [&](int type, int) {
        if (type != int(Render::RenderTaskType::PlayEdit)) return;
        if (Media::FrameCapture* front = render().player.frontCapture()) format = front->image.format;
        bitmap = picture().bitmapSize();
        if (++played == 3) PostQuitMessage(0);
    });
    const UINT_PTR limit = SetTimer(nullptr, 0, 30000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
    Menu::DisplayMenu::togglePreviewPlayback(true, false);  // "プレビュー再生・停止"
    ASSERT_TRUE(render().player.isPlaying());
    System::Singleton<Window::WindowService>::instance()->processMessage();
    KillTimer(nullptr, limit);
    Menu::DisplayMenu::togglePreviewPlayback(true, false);
    events.removeHandlers(&played);
    settle();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    ASSERT_GE(played, 3);
    EXPECT_EQ(bitmap, shown);
    EXPECT_EQ(format, uint32_t(DXGI_FORMAT_B8G8R8A8_UNORM));  // the shrink pass writes the window's order
}

TEST_F(PreviewWindow, AFrameLargerThanThePictureIsShrunkToTheShownPixelsBeforeItIsReadBack) {
    scene().width = 1280, scene().height = 720;
    place(0, 0, 30);
    auto& capture = preview().capturedFrame();
    auto imageSize = [&] {
        std::lock_guard lock(capture.mutex);
        return Component::PreviewControl::PixelSize{capture.image.width, capture.image.height};
    };
    // Enlarged, the whole frame comes, kept here as the reference of the shrunk one.
    preview().displayZoom = 200;
    ASSERT_TRUE(showCursorFrame());
    ASSERT_EQ(imageSize(), (Component::PreviewControl::PixelSize{1280, 720}));
    std::vector<uint8_t> whole;
    size_t pitch = 0;
    {
        std::lock_guard lock(capture.mutex);
        pitch = capture.image.pitch;
        whole.assign(capture.image.data.pointer, capture.image.data.pointer + pitch * 720);
    }
    // Fitted again, the picture's next paint asks for the frame at the size it shows.
    preview().displayZoom = 0;
    const int32_t requests = preview().videoRequests();
    preview().procPaint();
    EXPECT_EQ(preview().videoRequests(), requests + 1);
    ASSERT_TRUE(waitFrame());
    const auto shown = Component::PreviewControl::shownSize(1280, 720, picture().shownArea());
    ASSERT_GT(shown.width, 300u);
    ASSERT_LT(shown.width, 1280u);
    EXPECT_EQ(imageSize(), shown);
    EXPECT_EQ(picture().bitmapSize(), shown);
    EXPECT_EQ(picture().frameWidth(), 1280u);
    EXPECT_EQ(picture().frameHeight(), 720u);
    const auto r = picture().getFrameRect();
    EXPECT_NEAR(r.right - r.left, float(shown.width), 0.5f);
    EXPECT_NEAR(r.bottom - r.top, float(shown.height), 0.5f);

    // The screen, whole, after two paints.
    preview().procPaint();
    preview().procPaint();
    const int w = video().fullRect().w, h = video().fullRect().h;
    const std::vector<uint8_t> shot = grabScreen(w, h);
    const uint8_t* screen = shot.data();  // BGRA rows of w pixels
    const int left = int(std::floor(r.left + 0.5f)), top = int(std::floor(r.top + 0.5f));
    // The area average of the whole frame along x, then along y, as the passes take it.
    auto average = [&](uint32_t x, uint32_t y, int channel) {
        auto span = [](uint32_t p, double ratio, uint32_t limit, auto&& weightOf) {
            const double a = p * ratio, b = a + ratio;
            double sum = 0;
            for (uint32_t k = uint32_t(a); k < b; ++k)
                sum += weightOf(std::min(k, limit - 1)) * (std::min(b, k + 1.0) - std::max(a, double(k)));
            return sum / ratio;
        };
        const double rx = 1280.0 / shown.width, ry = 720.0 / shown.height;
        return span(y, ry, 720, [&](uint32_t sy) {
            return span(x, rx, 1280, [&](uint32_t sx) { return double(whole[sy * pitch + sx * 4 + channel]); });
        });
    };
    int averaged = 0, offScreen = 0, compared = 0;
    {
        std::lock_guard lock(capture.mutex);
        // The shrunk image comes in the window's byte order (BGRA), the whole frame in RGBA.
        EXPECT_EQ(capture.image.format, uint32_t(DXGI_FORMAT_B8G8R8A8_UNORM));
        for (uint32_t y = 0; y < shown.height; ++y)
            for (uint32_t x = 0; x < shown.width; ++x) {
                const uint8_t* p = capture.image.row(y) + x * 4;
                if ((x + y) % 7 == 0)
                    for (int c = 0; c < 3; ++c)
                        if (std::abs(p[2 - c] - average(x, y, c)) > 2.5 && ++averaged <= 5)
                            ADD_FAILURE() << "captured " << x << "," << y << " channel " << c << ": " << int(p[2 - c])
                                          << " against " << average(x, y, c);
                const int sx = left + int(x), sy = top + int(y);
                if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                ++compared;
                const uint8_t* s = screen + (size_t(sy) * w + sx) * 4;
                if ((std::abs(s[0] - p[0]) > 2 || std::abs(s[1] - p[1]) > 2 || std::abs(s[2] - p[2]) > 2) &&
                    ++offScreen <= 5)
                    ADD_FAILURE() << "screen pixel " << x << "," << y;
            }
    }
    EXPECT_GT(compared, int(shown.width * shown.height * 9 / 10));
    EXPECT_EQ(averaged, 0);
    EXPECT_EQ(offScreen, 0);

    // The shown histogram counts whole frames.
    System::Singleton<Component::HistogramComponent>::acquire();
    auto& histogram = *System::Singleton<Component::HistogramComponent>::instance();
    histogram.setVisible(true);
    ASSERT_TRUE(showCursorFrame());
    EXPECT_EQ(imageSize(), (Component::PreviewControl::PixelSize{1280, 720}));
    const ULONGLONG end = GetTickCount64() + 20000;
    while (histogram.control(0).statistics().pixels != 1280u * 720u && GetTickCount64() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        pump();
    }
    EXPECT_EQ(histogram.control(0).statistics().pixels, 1280u * 720u);
    System::Singleton<Component::HistogramComponent>::release();
    pump();
    // The clipboard copy is the whole frame, while the picture holds it shrunk.
    ASSERT_TRUE(showCursorFrame());
    EXPECT_EQ(imageSize(), shown);
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    preview().copyFrameToClipboard(false);
    settle();
    const std::vector<uint8_t> dib = clipboardDib();
    ASSERT_GT(dib.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.data(), sizeof header);
    EXPECT_EQ(header.biWidth, 1280);
    EXPECT_EQ(header.biHeight, 720);
}

}  // namespace
}  // namespace PreviewTest

namespace PreviewTest {
namespace {

// A right drag anywhere on the picture orbits the focused camera around its target (500 pixels
// a quarter turn), Ctrl dollies it; each drag is one undo step. The camera's button turns the
// free view on, after which a drag moves the scene's free camera instead.
TEST_F(PreviewWindow, RightDragsOrbitAndDollyTheCamera) {
    Edit::EditCommand::setCameraFreeView(false);
    auto object = create(L"カメラ制御", 0, 0, 30);
    ASSERT_TRUE(object);
    scene().refreshObjectList();
    scene().focus = object;
    auto* camera = dynamic_cast<Effect::MoveEffect*>(object->effects.front().get());
    ASSERT_TRUE(camera && camera->positionGroup);
    auto axis = [&](size_t i) { return camera->positionGroup->items[i]->valueAt(0); };
    settle();  // a frame asked for before the camera was focused must not be the one shown
    ASSERT_TRUE(showCursorFrame());
    const auto r = picture().getFrameRect();
    const int cx = int((r.left + r.right) / 2), cy = int((r.top + r.bottom) / 2);
    const size_t steps = undoSteps();
    auto rightDrag = [&](int dx, int dy, WPARAM keys) {
        send(WM_MOUSEMOVE, cx - 1, cy, keys);
        send(WM_MOUSEMOVE, cx, cy, keys);
        send(WM_RBUTTONDOWN, cx, cy, keys | MK_RBUTTON);
        for (int i = 1; i <= 4; ++i) send(WM_MOUSEMOVE, cx + dx * i / 4, cy + dy * i / 4, keys | MK_RBUTTON);
        send(WM_RBUTTONUP, cx + dx, cy + dy, keys);
        pump();
    };
    rightDrag(100, 0, 0);
    const double yaw = 3.14159265 + 100 * 2 * 3.14159265 * 0.0005;
    EXPECT_NEAR(axis(0), 1024 * std::sin(yaw), 0.05);
    EXPECT_NEAR(axis(1), 0, 0.05);
    EXPECT_NEAR(axis(2), 1024 * std::cos(yaw), 0.05);
    EXPECT_EQ(undoSteps(), steps + 1);
    settle();
    ASSERT_TRUE(showCursorFrame());  // the anchor of the moved camera
    TestSupport::waitPastDoubleClickTime();
    {
        Keys ctrl{VK_CONTROL};
        rightDrag(0, -40, MK_CONTROL);  // 8 units nearer a pixel
    }
    EXPECT_NEAR(std::hypot(axis(0), axis(1), axis(2)), 1024 - 320, 0.05);
    EXPECT_EQ(undoSteps(), steps + 2);
    undo().undo();
    undo().undo();
    EXPECT_NEAR(axis(0), 0, 1e-6);
    EXPECT_NEAR(axis(2), -1024, 1e-6);

    settle();
    ASSERT_TRUE(showCursorFrame());
    const auto button = std::find_if(video().items.begin(), video().items.end(),
                                     [](const Anchor::AnchorItem& a) { return a.id == Anchor::kCameraIconId; });
    ASSERT_NE(button, video().items.end());
    EXPECT_EQ(button->imageKind, 1);  // the camera's own view, editable here
    const int bx = int(button->screenCenter[0]), by = int(button->screenCenter[1]);
    // The button's picture shows the mode: a green camera body, then a grey one in the free view.
    const int left = int(button->screen[0][0]), top = int(button->screen[0][1]);
    send(WM_MOUSEMOVE, 4, 4);  // not hovered: a hovered button is drawn as its outline
    const COLORREF green = pixel(left + 12, top + 22);
    EXPECT_GT(int(GetGValue(green)), int(GetRValue(green)) + 80);
    EXPECT_GT(int(GetGValue(green)), int(GetBValue(green)) + 80);
    TestSupport::waitPastDoubleClickTime();
    send(WM_MOUSEMOVE, bx - 1, by);
    send(WM_MOUSEMOVE, bx, by);
    send(WM_LBUTTONDOWN, bx, by, MK_LBUTTON);
    send(WM_LBUTTONUP, bx, by);
    pump();
    EXPECT_EQ(render().videoWorker.cameraFreeView, 1);
    settle();
    ASSERT_TRUE(showCursorFrame());
    const auto freeButton = std::find_if(video().items.begin(), video().items.end(),
                                         [](const Anchor::AnchorItem& a) { return a.id == Anchor::kCameraIconId; });
    ASSERT_NE(freeButton, video().items.end());
    EXPECT_EQ(freeButton->imageKind, 0);
    send(WM_MOUSEMOVE, 4, 4);
    const COLORREF grey = pixel(left + 12, top + 22);
    EXPECT_NEAR(GetRValue(grey), 128, 24);
    EXPECT_NEAR(GetGValue(grey), 128, 24);
    EXPECT_NEAR(GetBValue(grey), 128, 24);
    TestSupport::waitPastDoubleClickTime();
    rightDrag(100, 0, 0);
    EXPECT_NEAR(scene().cameraView.eye[0], 1024 * std::sin(yaw), 0.05);
    EXPECT_NEAR(scene().cameraView.eye[2], 1024 * std::cos(yaw), 0.05);
    EXPECT_NEAR(axis(0), 0, 1e-6);  // the camera stays where it is
    Edit::EditCommand::setCameraFreeView(false);
    settle();
}

// At a section boundary the camera's button tells whether the camera can be edited there: both
// position groups (X, Y, Z and the three target items) need a value at that point, so one item
// of either group keeping only its start and end makes it not editable (white) however many
// values the others hold, while the other items (tilt among them) have no say (green).
TEST_F(PreviewWindow, CameraButtonAtASectionBoundaryFollowsBothPositionGroups) {
    Edit::EditCommand::setCameraFreeView(false);
    auto object = create(L"カメラ制御", 0, 0, 30);
    ASSERT_TRUE(object);
    auto item = [&](const wchar_t* name) -> Effect::EffectItemNumber* {
        for (Effect::EffectItem* each : object->effects.front()->items)
            if (each->name == name) return dynamic_cast<Effect::EffectItemNumber*>(each);
        return nullptr;
    };
    const wchar_t* const names[] = {L"X", L"Y", L"目標X", L"目標Y", L"傾き"};
    for (const wchar_t* name : names) ASSERT_TRUE(item(name)) << System::toUtf8(name);
    const auto* straight = Effect::EffectService::current().findMovement(L"直線移動").movement.get();
    scene().refreshObjectList();
    scene().focus = object;
    scene().cursorFrame = 10;  // the boundary between the two sections
    constexpr uint32_t kEnds = Effect::EffectItemNumber::kIgnoreMidpoints;
    struct Case {
        const char* what;
        size_t values[5];  // of X, Y, 目標X, 目標Y, 傾き: 1 no movement; 2 start and end; 3 every point
        int32_t kind;
    } cases[] = {
        {"X start and end, Y every point", {2, 3, 1, 1, 1}, 2},
        {"X and Y start and end", {2, 2, 1, 1, 1}, 2},
        {"X and Y every point", {3, 3, 1, 1, 1}, 1},
        {"X and Y every point, 傾き start and end", {3, 3, 1, 1, 2}, 1},
        {"X and Y one value, 傾き start and end", {1, 1, 1, 1, 2}, 1},
        {"X and Y every point, 目標X start and end", {3, 3, 2, 1, 1}, 2},
        {"X one value, 目標X and 目標Y every point", {1, 1, 3, 3, 1}, 1},
    };
    for (const Case& c : cases) {
        change([&] {
            object->sections = {10};
            for (size_t i = 0; i < std::size(names); ++i) {
                Effect::EffectItemNumber& each = *item(names[i]);
                each.flags = c.values[i] == 2 ? kEnds : 0;
                each.setMovement(c.values[i] == 1 ? Effect::EffectService::noMove() : straight);
                each.resizeValues(c.values[i] == 1 ? 1 : 3);
            }
        });
        for (size_t i = 0; i < std::size(names); ++i)
            ASSERT_EQ(item(names[i])->values.size(), c.values[i]) << c.what << " " << System::toUtf8(names[i]);
        settle();
        ASSERT_TRUE(showCursorFrame()) << c.what;
        const auto button = std::find_if(video().items.begin(), video().items.end(),
                                         [](const Anchor::AnchorItem& a) { return a.id == Anchor::kCameraIconId; });
        ASSERT_NE(button, video().items.end()) << c.what;
        EXPECT_EQ(button->imageKind, c.kind) << c.what;
        const int left = int(button->screen[0][0]), top = int(button->screen[0][1]);
        send(WM_MOUSEMOVE, 4, 4);  // not hovered: a hovered button is drawn as its outline
        const COLORREF body = pixel(left + 12, top + 22);
        if (c.kind == 1) {
            EXPECT_GT(int(GetGValue(body)), int(GetRValue(body)) + 80) << c.what;
            EXPECT_GT(int(GetGValue(body)), int(GetBValue(body)) + 80) << c.what;
        } else {
            EXPECT_GT(std::min({GetRValue(body), GetGValue(body), GetBValue(body)}), 200) << c.what;
        }
    }
}

// Runs the item with that text of a menu, searched through its submenus.
bool runItem(Window::PopupMenu& menu, HMENU handle, const std::wstring& text) {
    for (int i = 0, n = GetMenuItemCount(handle); i < n; ++i) {
        wchar_t label[256] = {};
        GetMenuStringW(handle, UINT(i), label, 256, MF_BYPOSITION);
        if (HMENU sub = GetSubMenu(handle, i)) {
            if (runItem(menu, sub, text)) return true;
        } else if (text == label) {
            menu.runCommand(GetMenuItemID(handle, i));
            return true;
        }
    }
    return false;
}
// Opens the preview's context menu and runs an item, with the answers for the dialog it opens.
void runPreviewItem(Component::PreviewEditComponent& preview, const wchar_t* text, const wchar_t* answers = L"") {
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", answers);
    Window::PopupMenu menu;
    preview.buildContextMenu(menu);
    EXPECT_TRUE(runItem(menu, menu.handle(), text)) << "no item";
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"");
}

// The three option dialogs of the preview's menu, opened from it: the XY grid's lines come with
// the next frame, the camera grid's step and range go to the scene and the new scenes' defaults
// (a step out of its range is refused), and the level meter draws with the new thresholds.
TEST_F(PreviewWindow, OptionDialogsFromTheMenuTakeEffect) {
    auto& defaults = System::Singleton<Setting::SettingService>::instance()->projectDefaults();
    const auto savedDefaults = defaults;
    place(0, 0, 30);
    runPreviewItem(preview(), L"グリッド(XY軸)の表示");
    ASSERT_TRUE(render().videoWorker.gridXY);
    // The frame the shown grid asked for is taken first: it has the lines before the dialog's.
    settle();
    runPreviewItem(preview(), L"グリッド(XY軸)の設定", L"80\t10000\t\t40");
    ASSERT_TRUE(waitFrame());
    std::vector<float> columns, rows;
    for (const Anchor::AnchorItem& item : video().items) {
        if (item.type != Anchor::kGridLine) continue;
        if (item.points[0][0] == item.points[1][0]) columns.push_back(item.points[0][0]);
        else rows.push_back(item.points[0][1]);
    }
    std::sort(columns.begin(), columns.end());
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(columns, (std::vector<float>{-1, -0.5f, 0, 0.5f, 1})) << "every 80 of 160 half-width pixels";
    ASSERT_EQ(rows.size(), 2u) << "the middle line and the axis 40 pixels from the top";
    EXPECT_NEAR(rows[1], 1 - 40 / 90.0f, 1e-5);
    runPreviewItem(preview(), L"グリッド(XY軸)の表示");

    runPreviewItem(preview(), L"グリッド(カメラ制御)の設定", L"150\t5000");
    EXPECT_EQ(scene().gridStep, 150.0f);
    EXPECT_EQ(scene().gridRange, 5000.0f);
    EXPECT_EQ(defaults.gridStep, 150.0f);
    EXPECT_EQ(defaults.gridRange, 5000.0f);
    {
        ModalRecord modal(L"preview-grid-modal.txt");
        runPreviewItem(preview(), L"グリッド(カメラ制御)の設定", L"12345\t*");
        EXPECT_NE(modal.boxes().find("refused"), std::string::npos) << modal.boxes();
    }
    _wputenv_s(L"KELVRA2_UNATTENDED", System::FileName::expanded(L"%AppData%\\..\\modal.txt").c_str());
    EXPECT_EQ(scene().gridStep, 150.0f);

    // A level of -12.5 dB: yellow between the default thresholds (-20, -3), green under -8.
    settle();
    Component::LevelMeterControl& meter = preview().levelMeter();
    for (auto& channel : meter.levels.channel) channel[0] = -12.5f;
    const Window::Rect& r = meter.visibleRect();
    const POINT at{r.x + 2 + (r.w - 6) / 4, r.y + r.h - Component::LevelMeterControl::levelPixel(-14.0f, r.h)};
    const COLORREF green = RGB(0x30, 0xC0, 0x30);
    EXPECT_NE(clientPixel(at), green);
    runPreviewItem(preview(), L"音量レベルメーターの設定", L"-5\t-8");
    EXPECT_EQ(render().player.levelMeterThresholdRed, -5);
    EXPECT_EQ(render().player.levelMeterThresholdYellow, -8);
    EXPECT_EQ(clientPixel(at), green);
    render().player.levelMeterThresholdRed = -3;
    render().player.levelMeterThresholdYellow = -20;
    defaults = savedDefaults;
}

}  // namespace
}  // namespace PreviewTest
