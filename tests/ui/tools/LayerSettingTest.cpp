// The layer setting window: which layer it edits as the cursor layer and the scene change, one
// undo entry per slider gesture, and the title bar's lock acting on the layer it shows.
#include "ToolsFixture.h"
#include "core/EventService.h"
#include "project/Layer.h"
#include "project/UndoService.h"
#include "ui/tools/LayerSettingComponent.h"

namespace {

using Component::LayerSettingComponent;
using ToolsTest::edit;
using ToolsTest::scene;

// Drives the layer setting window through the edit service and mouse messages, then checks which
// layer it targets and what the scene stores. Each test starts with layer 1 as both cursor layer
// and target, so moving the cursor layer tells the two apart. Changes made in the window are read
// from the layer itself and then taken back through the shared undo service.
struct LayerSetting : ToolsTest::WindowFixture<LayerSettingComponent> {
    LayerSetting() : WindowFixture("Window.layer.setting") {
        scene().growLayerList(5);
        edit().setCurrentLayer(1);
        win().updateTargetLayer(true);
    }
    // Gives -1 when the window has no target, so an index comparison fails instead of reading
    // through null.
    int targetIndex() { return win().target() ? win().target()->index : -1; }
    Undo::UndoService& undo() { return *System::Singleton<Undo::UndoService>::instance(); }
};

TEST_F(LayerSetting, FollowsTheCursorLayerOnlyWhenSetToAndAlwaysOnASceneChange) {
    ASSERT_EQ(targetIndex(), 1);
    win().clickLayerChangeTarget = 0;
    edit().setCurrentLayer(3);
    EXPECT_EQ(targetIndex(), 1);
    win().clickLayerChangeTarget = 1;
    edit().setCurrentLayer(4);
    EXPECT_EQ(targetIndex(), 4);
    EXPECT_EQ(win().titleBar().titleText().text, L"Layer 5");

    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"*");
    edit().createScene(L"other", 640, 360, 30, 1, 44100, {0, 0, 0, 0}, -1);
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"");
    // scene() looks up the current scene at each call, so this is the cursor layer of the scene
    // current after the creation. Pointers are compared because layers of two scenes can share an
    // index.
    EXPECT_EQ(win().target(), scene().getLayerObjectList(scene().cursorLayer).layer);
}

TEST_F(LayerSetting, AVolumeDragIsOneUndoEntry) {
    auto& slider = win().slider(LayerSettingComponent::kRowVolume);
    EXPECT_EQ(slider.getValue(), 100.0);
    // These settings are static and outlive the test, so they are put back right after the
    // gesture.
    const auto saved = Control::SliderInputControl::moveSettings;
    Control::SliderInputControl::moveSettings = {0, 100, false};  // one step (0.1) per pixel
    const Window::Rect& r = slider.valueButton().visibleRect();
    const int x = r.x + r.w / 2, y = r.y + r.h / 2;
    send(WM_MOUSEMOVE, x, y);
    send(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    // Eight moves of 5 pixels make a drag with several changes for the single undo below to take
    // back.
    for (int dx = 5; dx <= 40; dx += 5) send(WM_MOUSEMOVE, x + dx, y, MK_LBUTTON);
    send(WM_LBUTTONUP, x + 40, y);
    ToolsTest::pump();
    Control::SliderInputControl::moveSettings = saved;
    const float dragged = scene().getLayerObjectList(1).layer->volume;
    EXPECT_GT(dragged, 100.5f);
    EXPECT_FLOAT_EQ(float(slider.getValue()), dragged);
    undo().undo();  // the whole drag at once
    EXPECT_FLOAT_EQ(scene().getLayerObjectList(1).layer->volume, 100.0f);
    EXPECT_EQ(slider.getValue(), 100.0);
    undo().redo();
    EXPECT_FLOAT_EQ(scene().getLayerObjectList(1).layer->volume, dragged);
}

TEST_F(LayerSetting, ADeletedTargetFallsBackToTheCursorLayer) {
    edit().setCurrentLayer(2);
    ASSERT_EQ(targetIndex(), 1);
    scene().deleteLayer(1);
    if (auto* events = System::Singleton<Event::EventService>::instance()) events->layerChanged.notify();
    EXPECT_EQ(targetIndex(), 2);
}

TEST_F(LayerSetting, TheLockTogglesTheShownLayer) {
    edit().setCurrentLayer(3);  // the window still shows layer 1
    ASSERT_EQ(targetIndex(), 1);
    // Target and cursor layer differ here, so a toggle that went to the cursor layer would show up
    // on layer 3.
    click(win().lockToggle());
    EXPECT_TRUE(scene().getLayerObjectList(1).layer->lock);
    EXPECT_FALSE(scene().getLayerObjectList(3).layer->lock);
    EXPECT_TRUE(win().lockToggle().checked);
    undo().undo();
    EXPECT_FALSE(scene().getLayerObjectList(1).layer->lock);
}

}  // namespace
