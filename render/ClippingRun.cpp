/*
 * Diverts clipping objects into a mask and, when the run ends, mixes the frame kept from before
 * the run with what was drawn since. The first object opens the run with a task that keeps the
 * frame and prepares the mask; each object is then queued with the mask as its target, and the
 * flush queues the blend and closes the run. The walk only posts tasks, so these share the mask
 * and backdrop through shared pointers that outlast the run's own record.
 */
#include "render/ClippingRun.h"

#include <array>

#include "media/Direct3DService.h"
#include "media/RenderBuffer.h"
#include "media/ResourceService.h"
#include "media/ShaderSet.h"
#include "render/RenderVideoWorker.h"

namespace Render {
namespace {

constexpr int kBlendOver = 0;
// With a1 at 0.25 the result is 0.75 of the source plus 0.25 of the target; at 1 the target stays,
// at 0 the source replaces it.
constexpr int kBlendDualSource = 5;  // s (1 - a1) + d a1, a1 the second output's alpha

}  // namespace

void RenderVideoWorker::addClippingObject(RenderObject& context, ClippingRun& run,
                                          const std::shared_ptr<Edit::Object>& object) {
    if (!run.isOpen()) {
        run.maskBuffer = std::make_shared<Media::RenderBuffer>(Direct3D->maskFormat, DXGI_SAMPLE_DESC{1, 0});
        // A shared slot, still empty here: the start task fills it later and the end task reads
        // the same slot, though it may be posted before the filling.
        run.backdrop = std::make_shared<std::unique_ptr<Media::ResourceBuffer>>();
        run.endLayer = 0;
        objectWorker.addTask(0, [target = context.baseView.target, mask = run.maskBuffer, backdrop = run.backdrop] {
            // With no texture the slot stays empty, and the end task then leaves the target alone.
            if (!target->texture) return;
            *backdrop = target->createResourceBuffer(true);
            mask->createTexture2D(target->width, target->height);
            if (!mask->texture) return;
            if (!mask->renderTargetView) mask->createRenderTargetView();
            // Starts from zero, so places where no clipping object draws count as uncovered.
            const float clear[4] = {0, 0, 0, 0};
            Media::Direct3DService::Get().context->ClearRenderTargetView(mask->renderTargetView.Get(), clear);
        });
    }
    // Only this copy aims at the mask; the walk's own context goes on drawing to the frame.
    RenderObject masked = context;
    masked.baseView.target = run.maskBuffer.get();
    masked.clipped = 1;
    masked.clippingVisible = visibleClippingObject != 0;
    queueObjectTask(masked, object);
    // The queued task draws through a plain pointer to the mask: hold the mask until it has run,
    // even when the walk unwinds before the run's end task is posted.
    objectWorker.addTask(0, [mask = run.maskBuffer] {});
    context.firstClipping = 0;
}

void RenderVideoWorker::flushClippingRun(RenderObject& context, ClippingRun& run) {
    if (!run.isOpen()) return;
    const bool overlay = context.anchorList && visibleClippingObject != 0;
    // Copied now, because the task runs later and the member may have changed by then.
    std::array<float, 4> color{clippingMaskColor[0], clippingMaskColor[1], clippingMaskColor[2], clippingMaskColor[3]};
    objectWorker.addTask(0, [target = context.baseView.target, mask = run.maskBuffer, backdrop = run.backdrop, overlay,
                             color] {
        if (!target->texture || !mask->texture || !*backdrop) return;
        auto& resources = Resource::ResourceService::Get();
        auto& shaders = *resources.shaderSet;
        Media::ResourceBuffer& kept = **backdrop;
        if (!kept.shaderResourceView) kept.createShaderResourceView();
        ID3D11ShaderResourceView* maskView = mask->createShaderResourceView();
        shaders.copyDual.draw(*target, kept.shaderResourceView.Get(), maskView,
                              resources.blendStateList.get(kBlendDualSource));
        // Comes after the blend, so that the mask's colour lies over the finished picture.
        if (overlay) {
            shaders.setConstants16(color.data());
            Media::Direct3DService::Get().context->PSSetConstantBuffers(0, 1, shaders.constants16.buffer.GetAddressOf());
            shaders.alphaToColor.draw(*target, maskView, resources.blendStateList.get(kBlendOver));
        }
    });
    // Closes the run for the walk; the posted tasks hold their own references, and the next
    // clipping object begins a new mask.
    run = ClippingRun{};
}

}  // namespace Render
