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

struct LayerSetting : ToolsTest::WindowFixture<LayerSettingComponent> {
    LayerSetting() : WindowFixture("Window.layer.setting") {
        scene().growLayerList(5);
        edit().setCurrentLayer(1);
        win().updateTargetLayer(true);
    }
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
    EXPECT_EQ(win().target(), scene().getLayerObjectList(scene().cursorLayer).layer);
}

TEST_F(LayerSetting, AVolumeGestureIsOneUndoEntry) {
    auto& slider = win().slider(LayerSettingComponent::kRowVolume);
    EXPECT_EQ(slider.getValue(), 100.0);
    slider.openBracket();
    for (int v = 1100; v <= 2500; v += 200) slider.changeValue(v);  // tenths: 110 .. 250
    slider.closeBracket();
    EXPECT_FLOAT_EQ(win().target()->volume, 250.0f);
    undo().undo();
    EXPECT_FLOAT_EQ(scene().getLayerObjectList(1).layer->volume, 100.0f);
    EXPECT_EQ(slider.getValue(), 100.0);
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
    click(win().lockToggle());
    EXPECT_TRUE(scene().getLayerObjectList(1).layer->lock);
    EXPECT_FALSE(scene().getLayerObjectList(3).layer->lock);
    EXPECT_TRUE(win().lockToggle().checked);
    undo().undo();
    EXPECT_FALSE(scene().getLayerObjectList(1).layer->lock);
}

}  // namespace
