#pragma once
// Images read and written through the Windows Imaging Component.
#include <d2d1.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <memory>
#include <string>

namespace Media {

class ImageBuffer;

class ImageService {
public:
    ImageService();
    ImageService(const ImageService&) = delete;
    ImageService& operator=(const ImageService&) = delete;
    static ImageService& Get();
    IWICImagingFactory2* factory() const { return factory_.Get(); }

    // The first frame of an image file as straight-alpha 8-bit RGBA (format 28).
    std::shared_ptr<ImageBuffer> loadFromFile(const std::wstring& path);
    bool canLoadFile(const std::wstring& path, uint32_t& format, uint32_t& width, uint32_t& height);
    // Encodes pixel memory into a new file; option and value are used only when both are given.
    void saveToFile(const std::wstring& path, const void* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                    const GUID& sourcePixelFormat, const GUID& containerFormat, PROPBAG2* option = nullptr,
                    VARIANT* optionValue = nullptr);
    // A "PNG" resource of the program as a premultiplied bitmap of the render target; the caller owns it.
    ID2D1Bitmap* loadFromResource(const wchar_t* name, ID2D1RenderTarget* target);
    // An encoded image (PNG, JPEG, TIFF...) in memory, likewise; errors name place. A picture wider
    // or taller than maxEdge (when not 0) is refused before it is decoded.
    ID2D1Bitmap* loadFromMemory(const void* bytes, uint32_t size, ID2D1RenderTarget* target, const char* place,
                                uint32_t maxEdge = 0);

private:
    Microsoft::WRL::ComPtr<IWICImagingFactory2> factory_;
};

}  // namespace Media
