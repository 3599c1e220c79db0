#pragma once
// Images read and written through the Windows Imaging Component.
#include <wincodec.h>
#include <wrl/client.h>

namespace Media {

class ImageService {
public:
    ImageService();
    ImageService(const ImageService&) = delete;
    ImageService& operator=(const ImageService&) = delete;
    IWICImagingFactory2* factory() const { return factory_.Get(); }

private:
    Microsoft::WRL::ComPtr<IWICImagingFactory2> factory_;
};

}  // namespace Media
