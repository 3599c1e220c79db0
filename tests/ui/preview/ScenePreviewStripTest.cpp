// The scene preview window driven as a user drives it: mouse messages through the window's own
// procedure, popup menus answered by real keys, the go-to-time dialog through the unattended
// seam. A click on the picture plays or pauses and the strip follows playback; a drag scrubs
// and the screen shows the new frame; the strip's scene button and the title switch the scene,
// whose name becomes the caption; the volume button takes a drag; a move of the edit cursor is
// followed through the previewed scene's objects that show the edited scene.
#include <atomic>
#include <set>
#include <thread>

#include "PreviewFixture.h"
#include "../../core/ModalRecord.h"
#include "effects/object/InputEffects.h"
#include "tests/window/DialogDriver.h"
#include "ui/timeline/ScenePreviewComponent.h"
#include "common/DoubleClickTime.h"
#include "window/ButtonControl.h"
#include "window/ScrollBarControl.h"
#include "window/TrackBarControl.h"
#include "window/WindowFloating.h"
#include "window/WindowTitleControl.h"

namespace PreviewTest {
namespace {

using TestSupport::MenuAnswer;

// The scene preview under the edit preview in the main window, showing scene 1 (frames 0..299,
// the test picture from frame 100 on) while the timeline edits scene 0.
struct ScenePreviewStrip : Fixture {
    ScenePreviewStrip() {
        System::Singleton<Setting::SettingService>::instance()->userSetting().removeSection("Window.scene.preview");
        other = edit().project.getOrCreateScene(1);
        other->name = L"二番目のシーン";
        other->width = 320, other->height = 180;
        other->videoRate = scene().videoRate, other->videoScale = scene().videoScale;
        other->audioRate = scene().audioRate;
        place(0, 100, 299, other.get());
        edit().project.previewSceneId = 1;
        System::Singleton<Event::EventService>::instance()->frameUpdated.add(&shownFrames, [this](int type, int frame) {
            if (type == 2) shownFrames.insert(frame);
        });
        System::Singleton<Component::ScenePreviewComponent>::acquire();
        preview().layout = {0, 0, 1, 0.4f, 4};
        scenePreview().layout = {0, 0.4f, 1, 1, 4};
        System::Singleton<Window::WindowService>::instance()->updateLayout();
        scenePreview().show();
        settle();
    }
    ~ScenePreviewStrip() override {
        System::Singleton<Event::EventService>::instance()->removeHandlers(&shownFrames);
        render().player.stop(false);
        settle();
        System::Singleton<Component::ScenePreviewComponent>::release();
        pump();
    }
    Component::ScenePreviewComponent& scenePreview() { return *Component::ScenePreviewComponent::instance(); }
    Component::SceneNavigateControl& strip() { return scenePreview().player(); }
    HWND window() { return scenePreview().renderTarget().window(); }

    // Mouse messages at a client point of the scene preview's window, as the pointer sends them.
    void mouse(UINT message, POINT p, WPARAM keys = 0) { mouseAt(window(), message, p, keys); }
    void arrive(POINT p) { arriveAt(window(), p); }
    void click(POINT p) { clickAt(window(), p); }
    void rightClick(POINT p) { rightClickAt(window(), p); }
    void drag(POINT from, POINT to, WPARAM button = MK_LBUTTON) {
        arrive(from);
        mouse(button == MK_LBUTTON ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, from, button);
        for (int i = 1; i <= 4; ++i)
            mouse(WM_MOUSEMOVE, {from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4}, button);
        mouse(button == MK_LBUTTON ? WM_LBUTTONUP : WM_RBUTTONUP, to);
        pump();
    }
    // A point of the shown frame (frame pixels) in client coordinates.
    POINT framePoint(float fx, float fy) {
        Component::PreviewControl& picture = scenePreview().picture();
        const auto r = picture.getFrameRect();
        const auto& v = picture.video().fullRect();
        return {v.x + int(r.left + (fx + 0.5f) * (r.right - r.left) / 320), v.y + int(r.top + (fy + 0.5f) * (r.bottom - r.top) / 180)};
    }
    COLORREF screenPixel(POINT p) {
        scenePreview().procPaint();
        scenePreview().procPaint();
        HDC dc = GetDC(window());
        const COLORREF c = GetPixel(dc, p.x, p.y);
        ReleaseDC(window(), dc);
        return c;
    }
    // Pumps until the scene preview has shown its own render (task type 2) of the frame since
    // the fixture began or since forgetFrames.
    bool waitSceneFrame(int32_t frame, DWORD timeoutMs = 20000) {
        const ULONGLONG end = GetTickCount64() + timeoutMs;
        while (!shownFrames.count(frame) && GetTickCount64() < end) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            pump();
        }
        return shownFrames.count(frame) != 0;
    }
    void forgetFrames() { shownFrames.clear(); }
    // The test picture's yellow half on screen.
    static void expectYellow(COLORREF c) {
        EXPECT_GT(GetRValue(c), 200);
        EXPECT_GT(GetGValue(c), 200);
        EXPECT_LT(GetBValue(c), 60);
    }
    std::shared_ptr<Edit::Scene> editedScene();
    std::shared_ptr<Edit::Object> sceneUse(int32_t layer, int32_t start, int32_t end, const Edit::Scene& shown);
    // Runs the message loop until the condition holds after a shown scene playback frame.
    static bool runPlaybackUntil(std::function<bool()> done) { return playUntil(4, std::move(done)); }
    std::shared_ptr<Edit::Scene> other;
    std::set<int> shownFrames;
};

TEST_F(ScenePreviewStrip, AClickPlaysAndTheStripFollowsADragScrubsAndTheScreenShowsTheFrame) {
    ASSERT_EQ(scenePreview().scene(), other.get());
    scenePreview().setCurrentFrame(0);
    ASSERT_TRUE(waitSceneFrame(0));
    const POINT yellow = framePoint(140, 90);
    const COLORREF before = screenPixel(yellow);
    EXPECT_LT(GetRValue(before) + GetGValue(before), 40) << "frame 0 is black";

    // A click without movement plays the previewed scene (not the edited one).
    const POINT centre = centreOf(scenePreview().picture());
    click(centre);
    Render::MoviePlayer& player = render().player;
    ASSERT_TRUE(player.isPlaying());
    EXPECT_EQ(scene().playMode, int32_t(Render::RenderTaskType::PlayScene));
    // The seek bar and the counter follow the playback frame, which the player keeps in the
    // edited scene.
    int32_t followed = -1, played = -1;
    ASSERT_TRUE(runPlaybackUntil([&] {
        followed = strip().seekBar().position, played = scene().playFrame;
        return played >= 5;
    }));
    EXPECT_EQ(followed, played);
    EXPECT_EQ(other->previewFrame, 0);
    // While it plays, a frame set by the user is not taken: the next-frame button, the wheel and a
    // press on the seek bar leave the scene's frame and the playback alone.
    click(centreOf(strip().nextFrameButton()));
    {
        POINT screen = centre;
        ClientToScreen(window(), &screen);
        SendMessageW(window(), WM_MOUSEWHEEL, MAKEWPARAM(0, -120), MAKELPARAM(screen.x, screen.y));
        pump();
    }
    const Window::Rect& bar = strip().seekBar().visibleRect();
    click({bar.x + bar.w * 3 / 4, bar.y + bar.h / 2});
    pump();
    EXPECT_EQ(other->previewFrame, 0);
    EXPECT_TRUE(player.isPlaying());

    // A second click pauses where playback got to; the strip and the picture stay there.
    click(centre);
    ASSERT_FALSE(player.isPlaying());
    const int32_t reached = other->previewFrame;
    EXPECT_GE(reached, 5);
    EXPECT_LT(reached, 100);
    EXPECT_EQ(strip().seekBar().position, reached);
    ASSERT_TRUE(waitSceneFrame(reached));

    // A drag of 120 pixels to the right scrubs 120 frames on, without toggling playback, and
    // the screen shows the picture that starts at frame 100.
    drag(centre, {centre.x + 120, centre.y + 3});
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(other->previewFrame, reached + 120);
    EXPECT_EQ(strip().seekBar().position, reached + 120);
    ASSERT_TRUE(waitSceneFrame(reached + 120));
    const COLORREF after = screenPixel(yellow);
    expectYellow(after);

    // Play, then the stop button: back to the frame playback started from.
    click(centre);
    ASSERT_TRUE(player.isPlaying());
    ASSERT_TRUE(runPlaybackUntil([&] { return scene().playFrame >= reached + 123; }));
    forgetFrames();
    click(centreOf(strip().stopButton()));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(other->previewFrame, reached + 120);
    EXPECT_EQ(strip().seekBar().position, reached + 120);
    EXPECT_TRUE(waitSceneFrame(reached + 120));
}

TEST_F(ScenePreviewStrip, TheSceneButtonAndTheTitleSwitchTheSceneAndTheCaptionNamesIt) {
    scene().name = L"最初のシーン";
    auto& title = scenePreview().titleBar();
    EXPECT_EQ(title.titleText().text, L"二番目のシーン");
    // The scene button lists the scenes by id, the shown one marked; the first is scene 0.
    {
        MenuAnswer answer(window(), 1);
        click(centreOf(strip().sceneButton()));
        ASSERT_TRUE(answer.join());
    }
    EXPECT_EQ(edit().project.previewSceneId, 0);
    EXPECT_EQ(scenePreview().scene(), &scene());
    EXPECT_EQ(title.titleText().text, scene().name);
    // Choosing the scene already shown renders it again without error.
    const int32_t requests = scenePreview().videoRequests();
    {
        MenuAnswer answer(window(), 1);
        click(centreOf(title));
        ASSERT_TRUE(answer.join());
    }
    EXPECT_EQ(edit().project.previewSceneId, 0);
    EXPECT_GT(scenePreview().videoRequests(), requests);
    // Escape chooses nothing.
    {
        MenuAnswer answer(window(), -1);
        click(centreOf(strip().sceneButton()));
        ASSERT_TRUE(answer.join());
    }
    EXPECT_EQ(edit().project.previewSceneId, 0);

    // Afloat, the window's caption carries the scene's name, and follows the next choice.
    scenePreview().setFloating(true);
    pump();
    Window::WindowFloating* floating = scenePreview().floatingWindow();
    ASSERT_NE(floating, nullptr);
    wchar_t caption[128] = {};
    GetWindowTextW(floating->window(), caption, 128);
    EXPECT_STREQ(caption, scene().name.c_str());
    {
        MenuAnswer answer(window(), 2);
        click(centreOf(strip().sceneButton()));
        ASSERT_TRUE(answer.join());
    }
    EXPECT_EQ(edit().project.previewSceneId, 1);
    GetWindowTextW(floating->window(), caption, 128);
    EXPECT_STREQ(caption, L"二番目のシーン");
    scenePreview().setFloating(false);
    pump();
}

TEST_F(ScenePreviewStrip, ThePlaybackMenuPlaysAndItsGoToTimeDialogMovesTheFrame) {
    scenePreview().setCurrentFrame(30);
    ASSERT_TRUE(waitSceneFrame(30));
    // Right click on the strip's free space left of the counter: the playback menu, whose items
    // are play, pause, stop, fill-and-play and go to time (greyed ones included).
    const POINT free{strip().fullRect().x + 2, strip().fullRect().y + strip().fullRect().h / 2};
    {
        ModalRecord modal(L"scene-strip-modal.txt");
        _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"*\t150");
        {
            MenuAnswer answer(window(), 5);
            rightClick(free);
            ASSERT_TRUE(answer.join());
        }
        // The dialog opened at the preview frame and moved the frame to the typed count.
        EXPECT_NE(modal.boxes().find("指定時間に移動\t1\t30"), std::string::npos) << modal.boxes();
        EXPECT_EQ(other->previewFrame, 150);
        EXPECT_EQ(strip().seekBar().position, 150);
        EXPECT_TRUE(waitSceneFrame(150));
        // A count past the scene's end stops at its last frame; a cancelled dialog moves nothing.
        _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"*\t5000|");
        strip().moveToTime();
        EXPECT_EQ(other->previewFrame, other->lastFrame);
        strip().moveToTime();
        EXPECT_EQ(other->previewFrame, other->lastFrame);
        _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"");
        _wputenv_s(L"KELVRA2_UNATTENDED", System::FileName::expanded(L"%AppData%\\..\\modal.txt").c_str());
    }

    // "再生" plays the previewed scene from its frame; while it plays, "停止" (third) stops it
    // and brings the frame back.
    scenePreview().setCurrentFrame(10);
    {
        MenuAnswer answer(window(), 1);
        rightClick(free);
        ASSERT_TRUE(answer.join());
    }
    ASSERT_TRUE(render().player.isPlaying());
    EXPECT_EQ(scene().playMode, int32_t(Render::RenderTaskType::PlayScene));
    {
        MenuAnswer answer(window(), 3);
        rightClick(free);
        ASSERT_TRUE(answer.join());
    }
    EXPECT_FALSE(render().player.isPlaying());
    EXPECT_EQ(other->previewFrame, 10);
    EXPECT_EQ(strip().seekBar().position, 10);
}

TEST_F(ScenePreviewStrip, TheVolumeButtonTakesAVerticalDragAndTheZoomButtonZoomsThePicture) {
    render().player.volume = 50;
    // Up 20 pixels: ten points more.
    const POINT volume = centreOf(strip().volumeButton());
    drag(volume, {volume.x, volume.y - 20});
    EXPECT_EQ(render().player.volume, 60);
    drag(volume, {volume.x, volume.y + 200});
    EXPECT_EQ(render().player.volume, 0);
    render().player.volume = 100;
    // The zoom button acts on this window's picture and its "DisplayZoom".
    const POINT zoom = centreOf(strip().zoomButton());
    scenePreview().picture().zoom = 100;
    drag(zoom, {zoom.x, zoom.y - 20});
    EXPECT_EQ(scenePreview().picture().zoom, 110);
    EXPECT_EQ(scenePreview().displayZoom, 110);
    EXPECT_EQ(preview().displayZoom, 0);
}

// Scene 2, the test picture over its 300 frames, to be edited on the timeline while scene 1 is
// previewed.
std::shared_ptr<Edit::Scene> ScenePreviewStrip::editedScene() {
    auto edited = edit().project.getOrCreateScene(2);
    edited->name = L"三番目のシーン";
    edited->width = 320, edited->height = 180;
    edited->videoRate = scene().videoRate, edited->videoScale = scene().videoScale;
    edited->audioRate = scene().audioRate;
    edited->lastFrame = 299;
    place(0, 0, 299, edited.get());
    return edited;
}

// A "シーン" object of scene 1 showing `shown`, the scene chosen as in the object's setting window.
std::shared_ptr<Edit::Object> ScenePreviewStrip::sceneUse(int32_t layer, int32_t start, int32_t end,
                                                          const Edit::Scene& shown) {
    auto object = create(Effect::SceneLoad::kName, layer, start, end, other.get());
    auto load = std::dynamic_pointer_cast<Effect::SceneLoad>(object->effects.front());
    if (!load) return nullptr;
    Edit::UpdateSection section(edit());
    load->scene.value = shown.id;
    Effect::ItemEvent event;
    event.type = Effect::ItemEvent::kItemEdited;
    event.item = &load->scene;
    event.section = &section;
    event.object = object;
    event.effect = load;
    load->onItemEvent(event);
    section.close();
    other->refreshObjectList();
    return object;
}

// With "参照シーンのフレーム移動に連動" (on by default) a move of the edit cursor takes the scene
// preview to the frame where its "シーン" object shows the cursor's frame, and the screen shows the
// edited scene's picture there.
TEST_F(ScenePreviewStrip, TheEditCursorIsFollowedThroughTheSceneObjectsShowingTheEditedScene) {
    auto edited = editedScene();
    // Scene 1 shows scene 2 from frame 20 on.
    auto object = sceneUse(1, 20, 89, *edited);
    ASSERT_TRUE(object);
    edit().updateScene(edited->id);  // the timeline now edits scene 2
    pump();
    ASSERT_EQ(scenePreview().scene(), other.get());
    scenePreview().setCurrentFrame(0);
    ASSERT_TRUE(waitSceneFrame(0));
    const POINT yellow = framePoint(140, 90);
    const COLORREF before = screenPixel(yellow);
    EXPECT_LT(GetRValue(before) + GetGValue(before), 40) << "frame 0 of scene 1 is black";

    edit().setCursorFrame(30);
    const int32_t linked = object->start + 30;
    EXPECT_EQ(other->previewFrame, linked);
    EXPECT_EQ(strip().seekBar().position, linked);
    ASSERT_TRUE(waitSceneFrame(linked));
    const COLORREF shown = screenPixel(yellow);
    expectYellow(shown);
    edit().updateScene(0);
}

// Scene 2 used twice in scene 1: the preview goes to the use nearest its frame; a use on a hidden
// layer or with its input switched off never links; the link switched off in the context menu
// is not followed.
TEST_F(ScenePreviewStrip, TheNearestUseLinksAndHiddenOrSwitchedOffUsesNever) {
    auto edited = editedScene();
    auto early = sceneUse(1, 20, 89, *edited);
    auto late = sceneUse(2, 150, 219, *edited);
    ASSERT_TRUE(early && late);
    edit().updateScene(edited->id);
    pump();
    struct Case {
        const char* what;
        std::function<void()> set;
        int32_t from, cursor, expected;
    } cases[] = {
        {"nearer the first use", [] {}, 0, 30, 50},
        {"nearer the second use", [] {}, 200, 31, 181},
        {"the second use's layer hidden", [&] { other->layerAt(2).layer->hide = 1; }, 200, 32, 52},
        {"the first use's input switched off too", [&] { early->effects.front()->disable = 1; }, 10, 33, 10},
        {"the second use's layer shown again", [&] { other->layerAt(2).layer->hide = 0; }, 10, 34, 184},
    };
    for (const Case& c : cases) {
        change(c.set);
        scenePreview().setCurrentFrame(c.from);
        edit().setCursorFrame(c.cursor);
        EXPECT_EQ(other->previewFrame, c.expected) << c.what;
    }
    {
        MenuAnswer answer(window(), 2);  // "参照シーンのフレーム移動に連動"
        rightClick(centreOf(scenePreview().picture()));
        ASSERT_TRUE(answer.join());
    }
    EXPECT_EQ(scenePreview().linkSceneFrame, 0);
    scenePreview().setCurrentFrame(0);
    edit().setCursorFrame(40);
    EXPECT_EQ(other->previewFrame, 0);
    settle();
    edit().updateScene(0);
}

// The context menu's first item stops following the edit cursor of the same scene; its third
// hides the level meter, whose width the picture takes, and shows it again.
TEST_F(ScenePreviewStrip, TheContextMenuSwitchesFollowingTheSameSceneAndTheLevelMeter) {
    place(0, 0, 99);
    scenePreview().setScene(0);
    scenePreview().refreshScene();
    ASSERT_EQ(scenePreview().scene(), &scene());
    edit().setCursorFrame(12);
    EXPECT_EQ(scene().previewFrame, 12);
    const POINT centre = centreOf(scenePreview().picture());
    {
        MenuAnswer answer(window(), 1);
        rightClick(centre);
        ASSERT_TRUE(answer.join());
        EXPECT_EQ(answer.greyed(L"同じシーンのフレーム移動に連動"), 0);
    }
    EXPECT_EQ(scenePreview().linkCursorFrame, 0);
    edit().setCursorFrame(20);
    EXPECT_EQ(scene().previewFrame, 12);

    render().player.visibleLevelMeterScene = 1;
    scenePreview().relayout();
    const int32_t width = scenePreview().picture().fullRect().w;
    const int32_t meter = scenePreview().levelMeter().fullRect().w;
    ASSERT_TRUE(scenePreview().levelMeter().visible);
    ASSERT_GT(meter, 0);
    for (int32_t shown : {0, 1}) {
        MenuAnswer answer(window(), 3);  // "音量レベルメーターの表示(シーン再生)"
        rightClick(centre);
        ASSERT_TRUE(answer.join());
        EXPECT_EQ(render().player.visibleLevelMeterScene, shown);
        EXPECT_EQ(scenePreview().levelMeter().visible, shown != 0);
        EXPECT_EQ(scenePreview().picture().fullRect().w, shown ? width : width + meter);
    }
    settle();
}

// The wheel steps the preview frame back (up) or on (down), with Ctrl it zooms the picture; a
// right drag pans the zoomed picture without moving the frame, playing or opening the menu.
TEST_F(ScenePreviewStrip, TheWheelStepsOrZoomsAndARightDragPans) {
    scenePreview().setCurrentFrame(50);
    const POINT centre = centreOf(scenePreview().picture());
    auto wheel = [&](int delta, WPARAM keys) {
        POINT screen = centre;
        ClientToScreen(window(), &screen);
        SendMessageW(window(), WM_MOUSEWHEEL, MAKEWPARAM(keys, delta), MAKELPARAM(screen.x, screen.y));
        pump();
    };
    wheel(120, 0);
    EXPECT_EQ(other->previewFrame, 49);
    TestSupport::waitPastDoubleClickTime();  // a new wheel gesture
    wheel(-120, 0);
    EXPECT_EQ(other->previewFrame, 50);
    TestSupport::waitPastDoubleClickTime();
    Component::PreviewControl& picture = scenePreview().picture();
    {
        Keys ctrl{VK_CONTROL};
        const int fit = picture.getWindowSizeZoom();
        wheel(120, MK_CONTROL);
        EXPECT_EQ(other->previewFrame, 50);
        EXPECT_EQ(scenePreview().displayZoom, Component::PreviewControl::nextZoomStep(fit, 1));
    }
    scenePreview().displayZoom = 400;  // 1280 x 720 in a smaller picture
    picture.getFrameRect();
    ASSERT_TRUE(picture.scrollBarsShown());
    Control::ScrollBarControl& bar = picture.horizontalBar();
    const int start = bar.viewStart;
    {
        MenuAnswer none(window(), -1);
        drag(centre, {centre.x - 40, centre.y}, MK_RBUTTON);
        EXPECT_FALSE(none.join()) << "a right drag opened the context menu";
    }
    EXPECT_EQ(bar.viewStart, start + 40);
    EXPECT_EQ(other->previewFrame, 50);
    EXPECT_FALSE(render().player.isPlaying());
    scenePreview().displayZoom = 0;
    picture.getFrameRect();
    settle();
}

}  // namespace
}  // namespace PreviewTest
