// Points a script publishes on the preview with obj.setanchor and their drags written back into
// the script's track items and braces variables, the conditions under which they are published
// (obj.getoption("gui")), and files dropped on a script object with a file parameter.
#include <gtest/gtest.h>

#include "effect/AnchorList.h"
#include "effects/object/CameraControl.h"
#include "media/Direct3DService.h"
#include "media/RenderBuffer.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemText.h"
#include "effect/SettingPanelHooks.h"
#include "project/LayerObjectList.h"
#include "script/ScriptPluginInstance.h"
#include "ScriptFixture.h"

namespace {

// A script object focused in its scene while the preview collects anchors.
struct Preview {
    explicit Preview(const std::string& script) : effect(ScriptTest::makeScript<Effect::ScriptFilter>(script)), object(effect) {
        object.scene.width = 200;
        object.scene.height = 100;
        object.scene.focus = object.object;
        object.context.anchorList = &anchors;
        frame.createTexture2D(200, 100);
        object.context.baseView.target = &frame;
    }
    // Runs the script once; gives its messages.
    std::string run() {
        auto instance = effect->script()->runtime->createEffectInstance(*effect, object.context);
        instance->setObjectImage(std::make_shared<Media::ResourceBuffer>(4, 4));
        instance->executeEffect(effect->script()->text);
        return System::toUtf8(instance->message());
    }
    std::vector<const Anchor::AnchorItem*> points() const {
        std::vector<const Anchor::AnchorItem*> found;
        for (const auto& item : anchors.items)
            if (item.type == Anchor::kPoint) found.push_back(&item);
        return found;
    }
    size_t lines() const {
        size_t n = 0;
        for (const auto& item : anchors.items) n += item.type == Anchor::kColorPolyline;
        return n;
    }
    // Drags a published point by (dx, dy) preview pixels; the preview shows the whole frame.
    void drag(const Anchor::AnchorItem& item, int32_t dx, int32_t dy) {
        Anchor::AnchorEvent event = Anchor::AnchorEvent::fromItem(item, Anchor::AnchorEvent::kDrag);
        event.previewWidth = 200, event.previewHeight = 100;
        event.dragX = dx, event.dragY = dy;
        ASSERT_TRUE(effect->anchorEvent(event));
    }

    std::shared_ptr<Effect::ScriptFilter> effect;
    ScriptTest::ScriptObject object;
    Anchor::AnchorList anchors;
    Media::RenderBuffer frame{Media::Direct3DService::Get().pixelFormat};
};

std::wstring variable(const Effect::ScriptEffect& effect, const char* name) {
    auto* item = effect.findParameter(std::string("@local ") + name);
    return item ? item->to<Effect::EffectItemString>().text : L"<none>";
}

TEST(ScriptAnchors, VariablePointsArePaddedPublishedAndDragged) {
    Preview preview("--value@pos:Points,{10,20}\n"
                    "_G.pos = pos  -- a global table of the name: the padding reaches it\n"
                    "local n = obj.setanchor('pos', 3, 'loop')\n"
                    "mes(n .. ',' .. #_G.pos .. ',' .. _G.pos[1] .. ',' .. _G.pos[6] .. ',' .. tostring(obj.getoption('gui')))\n");
    EXPECT_EQ(preview.run(), "3,6,10,0,true");
    const auto points = preview.points();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[2]->id, 2);
    EXPECT_EQ(points[2]->flags & 0x1800003u, Effect::kScriptAnchor2D);
    EXPECT_EQ(points[2]->source, "pos");
    EXPECT_EQ(points[2]->valueCount, 6);
    EXPECT_EQ(preview.lines(), 3u);  // 0-1, 1-2 and back to 0

    // The third point moves by the drag: the list grows to six values, written back.
    preview.drag(*points[2], 20, -10);
    const std::wstring after = variable(*preview.effect, "pos");
    float x = 0, y = 0;
    ASSERT_EQ(swscanf(after.c_str(), L"10.00,20.00,0.00,0.00,%f,%f", &x, &y), 2) << System::toUtf8(after);
    EXPECT_GT(x, 0.0f);
    EXPECT_LT(y, 0.0f);
}

TEST(ScriptAnchors, TrackPointsFollowTheSectionsAndDragTheTracks) {
    Preview preview("--track0:X,-500,500,5\n--track1:Y,-500,500,-5\n--track2:Z,-500,500,0\n"
                    "mes(obj.setanchor('track', 99, 'xyz', 'star', 'color', 0xff0000))\n");
    EXPECT_EQ(preview.run(), "1");  // one stored value per track: one point
    auto points = preview.points();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->flags & 0x1800000u, Effect::kScriptAnchor3D);
    EXPECT_FLOAT_EQ(points[0]->start[0], 5);
    EXPECT_FLOAT_EQ(points[0]->start[1], -5);
    EXPECT_EQ(preview.lines(), 1u);
    for (const auto& item : preview.anchors.items)
        EXPECT_TRUE(item.type != Anchor::kColorPolyline || item.color == 0xff0000u);

    preview.drag(*points[0], 40, 0);
    const double x = preview.effect->getTrackItem(0)->valueAt(0), y = preview.effect->getTrackItem(1)->valueAt(0);
    EXPECT_GT(x, 5.0);
    EXPECT_NEAR(y, -5.0, 0.5);
}

TEST(ScriptAnchors, InOutGroupsAndTablesWithoutPoints) {
    Preview preview("obj.setanchor({0, 0, 10, 0, 20, 0, 0, 10, 10, 10, 20, 10}, 6, 'inout', 'line')\n");
    preview.run();
    EXPECT_TRUE(preview.points().empty());  // a table draws guide lines only
    EXPECT_EQ(preview.lines(), 4u);         // two segments in each group

    Preview named("--value@p:P,{0,0,1,1,2,2,3,3,4,4,5,5}\nobj.setanchor('p', 6, 'inout')\n");
    named.run();
    const auto points = named.points();
    ASSERT_EQ(points.size(), 6u);
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(points[k]->flags & 3u, k < 3 ? 1u : 2u) << k;
}

TEST(ScriptAnchors, NothingIsPublishedOutsideTheFocusedUnlockedObject) {
    struct Case {
        const char* what;
        std::function<void(Preview&)> change;
    };
    const Case cases[] = {
        {"not focused", [](Preview& p) { p.object.scene.focus = nullptr; }},
        {"no anchors collected", [](Preview& p) { p.object.context.anchorList = nullptr; }},
        {"effect locked", [](Preview& p) { p.effect->displayLock = 1; }},
        {"layer locked", [](Preview& p) { p.object.scene.layerAt(2).layer->lock = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Preview preview("--value@pos:Points,{1,2}\n"
                        "mes(obj.setanchor('pos', 4, 'line') .. ',' .. tostring(obj.getoption('gui')))\n");
        c.change(preview);
        EXPECT_EQ(preview.run(), "4,false");
        EXPECT_TRUE(preview.anchors.items.empty());
    }
}

TEST(ScriptAnchors, ACameraEffectScriptPlacesItsPointsThroughTheCamera) {
    // A script after the camera control: its points sit in the camera object's own placement.
    Preview preview("--value@pos:Points,{10,20}\nmes(obj.setanchor('pos', 1))\n");
    auto camera = std::make_shared<Effect::CameraControl>();
    camera->x.setValue(30, 0);
    camera->y.setValue(-40, 0);
    camera->z.setValue(512, 0);
    preview.object.object->effects = {camera, preview.effect};
    preview.object.context.setObject(preview.object.object);
    EXPECT_EQ(preview.run(), "1");
    ASSERT_EQ(preview.points().size(), 1u);
    const Anchor::AnchorItem& point = *preview.points()[0];
    // The flat projection of a 200 x 100 frame converges on the camera's own position; at z = 512
    // a scene unit off that position is two thirds of a pixel.
    const auto& p = point.points[0];
    EXPECT_NEAR((p[0] / p[3] + 1) * 100, 100 + 30 + 10 * 1024.0 / 1536, 1e-2);
    EXPECT_NEAR((1 - p[1] / p[3]) * 50, 50 - 40 + 20 * 1024.0 / 1536, 1e-2);
}

TEST(ScriptDropFile, FirstFileParameterTakesTheDroppedFile) {
    auto withFile = ScriptTest::makeScript<Effect::ScriptInput>("--file:\n--file@second:Second\n");
    auto without = ScriptTest::makeScript<Effect::ScriptInput>("--track0:X,0,1,0\n");
    EXPECT_TRUE(withFile->isSupportedFile(L"C:\\any.xyz"));
    EXPECT_FALSE(without->isSupportedFile(L"C:\\any.xyz"));

    Effect::ItemEvent drop;
    drop.type = Effect::ItemEvent::kFileDropped;
    drop.path = L"C:\\clips\\a.wav";
    EXPECT_TRUE(withFile->onItemEvent(drop));
    EXPECT_FALSE(without->onItemEvent(drop));
    EXPECT_EQ(std::wstring(withFile->items[0]->getFilePath()), L"C:\\clips\\a.wav");
    EXPECT_EQ(std::wstring(withFile->items[1]->getFilePath()), L"");
    Effect::ItemEvent other;
    other.type = Effect::ItemEvent::kSplit;
    EXPECT_FALSE(withFile->onItemEvent(other));
}

// The button of a file or folder parameter shows the parameter's path as a tooltip.
TEST(ScriptDropFile, FileAndFolderButtonsShowTheirPath) {
    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>("--track0:X,0,1,0\n--file:\n--folder@dir:Dir\n");
    effect->items[1]->setFilePath(L"C:\\clips\\b.png");
    effect->items[2]->setFilePath(L"C:\\work");
    std::vector<std::wstring> shown;
    auto& hooks = Effect::settingPanelHooks;
    const auto saved = hooks.showToolTip;
    hooks.showToolTip = [&](const std::wstring& text) { shown.push_back(text); };
    for (Effect::EffectItem* item : effect->items) {
        Effect::ItemEvent press;
        press.type = Effect::ItemEvent::kItemAction;
        press.item = item;
        EXPECT_EQ(effect->onItemEvent(press), item->type != Effect::kItemNumber) << System::toUtf8(item->name);
    }
    hooks.showToolTip = saved;
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], L"C:\\clips\\b.png");
    EXPECT_EQ(shown[1], L"C:\\work");
}

}  // namespace
