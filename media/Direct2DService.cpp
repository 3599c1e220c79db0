/*
 * Makes the Direct2D and DirectWrite factories and then registers the fonts through the latter. A
 * factory that cannot be made throws, so a constructed service has both.
 */
#include "media/Direct2DService.h"

#include "core/Exception.h"
#include "core/Singleton.h"

namespace Media {
namespace {
// ID2D1Factory3, the factory the program asks for; MinGW's headers stop at ID2D1Factory1.
constexpr IID kIID_ID2D1Factory3 = {0x0869759f, 0x4f00, 0x413f, {0xb0, 0x3e, 0x2b, 0xda, 0x45, 0x40, 0x4d, 0x0f}};
}  // namespace

Direct2DService::Direct2DService() {
    D2D1_FACTORY_OPTIONS options{D2D1_DEBUG_LEVEL_NONE};
    // The multi-threaded type lets several threads share the factory. ID2D1Factory3 derives from
    // ID2D1Factory1, so the member can hold the newer interface.
    HRESULT hr = D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, kIID_ID2D1Factory3, &options,
                                   reinterpret_cast<void**>(factory_.GetAddressOf()));
    if (FAILED(hr)) throw System::makeHResultException("D2D1CreateFactory", "Media::Direct2DService::Direct2DService", hr);
    hr = DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory4),
                             reinterpret_cast<IUnknown**>(writeFactory_.GetAddressOf()));
    if (FAILED(hr))
        throw System::makeHResultException("DWriteCreateFactory", "Media::Direct2DService::Direct2DService", hr);
    // Comes last because it needs the DirectWrite factory made just above.
    registerFont(writeFactory_.Get());
}

Direct2DService& Direct2DService::Get() {
    // Only looks the service up; it must have been created earlier.
    auto* service = System::Singleton<Direct2DService>::instance();
    if (!service) throw System::makeException("Media::Direct2DService::Get", "Direct2D service not created.");
    return *service;
}

}  // namespace Media
