/*
 * Creates the Direct2D target of a window and hands it to the drawing state, the brushes and the
 * bitmaps, which all have to work on the same target. createRenderTarget comes before any painting
 * and may be called again to replace the target. The text format does not depend on the target and
 * is kept across such a change.
 */
#include "window/RenderTargetWindow.h"

#include "core/Exception.h"
#include "core/Singleton.h"
#include "media/Direct2DService.h"
#include "media/FontManager.h"

namespace Media {
namespace {

using Microsoft::WRL::ComPtr;

// The program's factories, or factories of this module's own where no Direct2D service runs.
ID2D1Factory* factory() {
    if (auto* service = System::Singleton<Direct2DService>::instance()) return service->factory();
    // Kept for the rest of the program once made. If creation fails this returns null, which
    // createRenderTarget turns into E_FAIL.
    static ComPtr<ID2D1Factory> own;
    if (!own) D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, own.GetAddressOf());
    return own.Get();
}

IDWriteFactory* writeFactory() {
    if (auto* service = System::Singleton<Direct2DService>::instance()) return service->writeFactory();
    static ComPtr<IDWriteFactory> own;
    if (!own)
        DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                            reinterpret_cast<IUnknown**>(own.GetAddressOf()));
    return own.Get();
}

}  // namespace

void RenderTargetWindow::createRenderTarget(HWND window) {
    // Both pointers refer to the same target object, so both are dropped before a new one is made.
    context_.Reset();
    hwndTarget_.Reset();
    // A size of 0 by 0 makes Direct2D take the window's client size; the present option keeps
    // drawing from waiting for the display's refresh.
    D2D1_HWND_RENDER_TARGET_PROPERTIES properties =
        D2D1::HwndRenderTargetProperties(window, D2D1::SizeU(0, 0), D2D1_PRESENT_OPTIONS_IMMEDIATELY);
    ID2D1Factory* d2d = factory();
    HRESULT hr = d2d ? d2d->CreateHwndRenderTarget(D2D1::RenderTargetProperties(), properties, &hwndTarget_) : E_FAIL;
    if (FAILED(hr))
        throw System::makeHResultException("Direct2D.factory->CreateHwndRenderTarget",
                                           "Media::RenderTargetWindow::createRenderTarget", hr);
    hr = hwndTarget_.As(&context_);
    if (FAILED(hr))
        throw System::makeHResultException("hwndRenderTarget->QueryInterface",
                                           "Media::RenderTargetWindow::createRenderTarget", hr);
    // Coordinates are then pixels whatever the DPI: a width of 100 covers 100 pixels at 150%
    // scaling too.
    context_->SetUnitMode(D2D1_UNIT_MODE_PIXELS);
    window_ = window;
    drawing_.setTarget(hwndTarget_.Get());
    drawing_.setWindow(window);
    // Direct2D brushes and bitmaps belong to the target that created them, so these lists must
    // follow each new target.
    brushes_.setTarget(hwndTarget_.Get());
    bitmaps_.setTarget(hwndTarget_.Get());
}

void RenderTargetWindow::resize(int32_t width, int32_t height) {
    // Does nothing before the target exists.
    if (hwndTarget_) hwndTarget_->Resize(D2D1::SizeU(UINT32(width), UINT32(height)));
}

IDWriteTextFormat* RenderTargetWindow::textFormat() {
    if (!format_) {
        IDWriteFactory* dwrite = writeFactory();
        HRESULT hr = dwrite ? dwrite->CreateTextFormat(FontManager::defaultFamily().c_str(), nullptr,
                                                       DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                                       DWRITE_FONT_STRETCH_NORMAL, 13.0f, L"ja-JP", &format_)
                            : E_FAIL;
        // format_ stays null after a failure, so the next call tries again.
        if (FAILED(hr))
            throw System::makeHResultException("writeFactory->CreateTextFormat", "Media::RenderTargetWindow::textFormat",
                                               hr);
        format_->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    }
    return format_.Get();
}

}  // namespace Media
