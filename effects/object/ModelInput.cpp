// The model object: draws its OBJ model from the model cache straight into the frame, after the
// object's filters had their say on the drawing state (material, culling and the like).
#include "core/GlobalTables.h"
#include "effect/SettingPanelHooks.h"
#include "effects/object/InputEffects.h"
#include "media/ModelBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/ModelCache.h"
#include "render/RenderObject.h"

namespace Effect {
namespace {

bool hasVideoFilter(const Render::RenderObject& context) {
    if (!context.targets) return false;
    for (const auto& target : *context.targets)
        for (const auto& effect : target->effects)
            if (effect->kind == kKindFilter && !effect->disable &&
                (effect->media == kMediaVideo || effect->media == kMediaBoth))
                return true;
    return false;
}

// Runs the targets' filter chains over a 1 x 1 picture for the state they leave in the context;
// the picture is dropped and no anchors are published meanwhile.
void runFiltersForState(Render::RenderObject& context) {
    auto picture = std::make_shared<Media::ResourceBuffer>(1, 1);
    picture->createTexture2D();
    if (!picture->texture) return;
    picture->clear(0, 0, 0, 0);
    Anchor::AnchorList* anchors = context.anchorList;
    context.anchorList = nullptr;
    struct Restore {
        Render::RenderObject& context;
        Anchor::AnchorList* anchors;
        ~Restore() { context.anchorList = anchors; }
    } restore{context, anchors};
    context.filterTargetObjects(std::move(picture), nullptr);
}

}  // namespace

ModelLoad::ModelLoad()
    : BuiltinEffect(kKindInput, kMediaVideo), file(items, L"ファイル", System::Table::kModelFilter.c_str()) {}

EffectBase::Buffer ModelLoad::inputVideo(Render::RenderObject& context) {
    if (file.path.empty()) return {};
    // A file that gives no model was logged by its loader; it draws nothing.
    auto model = caches().modelCache().get(file.path, adjustCoordinates.value);
    if (!model) return {};
    if (hasVideoFilter(context)) runFiltersForState(context);
    model->draw(context);
    context.drawn = 1;
    context.drawOutputAnchor(0, 0);
    return {};
}

void ModelLoad::preInputVideo(Render::RenderObject&) {
    if (!file.path.empty()) caches().modelCache().preLoad(file.path, adjustCoordinates.value);
}

bool ModelLoad::onItemEvent(ItemEvent& event) {
    if (event.type == ItemEvent::kItemAction) {
        if (file.path.empty()) return false;
        if (settingPanelHooks.showToolTip) settingPanelHooks.showToolTip(file.path);
        return true;
    }
    if (event.type != ItemEvent::kFileDropped) return false;
    file.setFilePath(event.path);
    return true;
}

std::wstring ModelLoad::getDisplayName() const { return InputMovieEffect::displayNameOf(file.path, kName); }

bool ModelLoad::isSupportedFile(const std::wstring& path) const { return Media::ModelBuffer::isModelFile(path); }

void ModelLoad::afterSettingPanel(Component::EffectSetting& panel) {
    if (settingPanelHooks.invokeAction) settingPanelHooks.invokeAction(panel, file);
}

}  // namespace Effect
