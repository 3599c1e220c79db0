/*
 * Brackets a Direct2D pass on a device context and draws shifted geometry within it. DrawScope
 * locks, sets the target and begins; end undoes this in reverse, called either directly or by the
 * destructor. drawGeometry belongs between the two.
 */
#include "media/RenderTargetDirect3D.h"

#include "core/Exception.h"
#include "core/Log.h"
#include "media/ComResource.h"
#include "media/Direct2DService.h"

namespace Media {

RenderTargetDirect3D::DrawScope::DrawScope(RenderTargetDirect3D& surface) : surface_(&surface) {
    System::checkHResult(Direct2DService::Get().factory()->QueryInterface(Platform::kIID_ID2D1Multithread,
                                                                          reinterpret_cast<void**>(multithread_.GetAddressOf())),
                         "factory->QueryInterface(ID2D1Multithread)", "Media::RenderTargetDirect3D::DrawScope::DrawScope");
    // Taken before the context is touched, so another thread using this lock cannot change the
    // target in mid-pass.
    multithread_->Enter();
    surface_->context->SetTarget(surface_->target.Get());
    surface_->context->BeginDraw();
}

RenderTargetDirect3D::DrawScope::~DrawScope() { end(); }

bool RenderTargetDirect3D::DrawScope::end() {
    // A null surface marks a finished pass, so the destructor after an explicit end neither ends
    // nor unlocks twice.
    if (!surface_) return false;
    HRESULT hr = surface_->context->EndDraw();
    if (FAILED(hr)) System::Log::warn("Media::RenderTargetDirect3D::DrawScope", "EndDraw failed (0x%08x)", unsigned(hr));
    // Cleared while the lock is still held; after Leave another pass may already have set its own
    // target.
    surface_->context->SetTarget(nullptr);
    multithread_->Leave();
    surface_ = nullptr;
    return SUCCEEDED(hr);
}

void RenderTargetDirect3D::drawGeometry(ID2D1Geometry* geometry, ID2D1Brush* fill, float x, float y, ID2D1Brush* stroke,
                                        float width, ID2D1StrokeStyle* style) {
    // Moving the geometry instead of the context's transform leaves brush coordinates, such as a
    // gradient's points, unshifted.
    ComResource<ID2D1TransformedGeometry> moved;
    System::checkHResult(Direct2DService::Get().factory()->CreateTransformedGeometry(
                             geometry, D2D1::Matrix3x2F::Translation(x, y), &moved.object),
                         "Direct2DService::Get().factory->CreateTransformedGeometry",
                         "Media::RenderTargetDirect3D::drawGeometry");
    if (stroke && width > 0) context->DrawGeometry(moved.object, stroke, width, style);
    if (fill) context->FillGeometry(moved.object, fill, nullptr);
}

}  // namespace Media
