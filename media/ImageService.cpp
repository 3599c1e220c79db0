#include "media/ImageService.h"

#include "core/Exception.h"

namespace Media {

ImageService::ImageService() {
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory_));
    if (FAILED(hr)) throw System::makeHResultException("CoCreateInstance", "Media::ImageService::ImageService", hr);
}

}  // namespace Media
