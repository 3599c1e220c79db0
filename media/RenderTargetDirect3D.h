#pragma once
// The Direct2D surface of a GPU image buffer: a target bitmap over the buffer's texture on the
// Direct3D service's shared device context. A drawing pass on it runs inside a DrawScope, which
// holds the Direct2D factory's multithread lock from SetTarget to SetTarget(none).
#include <d2d1_1.h>
#include <wrl/client.h>

#include "media/MediaPlatform.h"

namespace Media {

class RenderTargetDirect3D {
public:
    class DrawScope {
    public:
        explicit DrawScope(RenderTargetDirect3D& surface);
        // Ends drawing (a failed EndDraw is logged), leaves the context without target, unlocks.
        ~DrawScope();
        // Ends the pass now and answers whether EndDraw succeeded: a failed pass drew nothing
        // reliable, and its buffer is not to be handed out.
        bool end();
        DrawScope(const DrawScope&) = delete;
        DrawScope& operator=(const DrawScope&) = delete;

    private:
        RenderTargetDirect3D* surface_;
        Microsoft::WRL::ComPtr<Platform::ID2D1Multithread> multithread_;
    };

    // Draws geometry moved by (x, y): stroked first (when a stroke brush and a width above 0 are
    // given), then filled, so the fill covers the inner half of the stroke.
    void drawGeometry(ID2D1Geometry* geometry, ID2D1Brush* fill, float x, float y, ID2D1Brush* stroke, float width,
                      ID2D1StrokeStyle* style);

    Microsoft::WRL::ComPtr<ID2D1Bitmap1> target;
    ID2D1DeviceContext* context = nullptr;
};

}  // namespace Media
