/*
 * Decodes pictures from files, program resources and memory, and encodes pixel memory into picture
 * files, through one WIC factory made in the constructor. The two file readers share
 * openFirstFrame, which checks the declared size, opens frame 0 and asks whether it converts to
 * RGBA; loadFromFile then copies the pixels, while canLoadFile only reports. loadFromResource
 * finds its bytes and passes them to loadFromMemory, which decodes for a Direct2D target. Failed
 * HRESULTs given to Checker become exceptions that name the call and the place.
 */
#include "media/ImageService.h"

#include "core/Exception.h"
#include "core/Singleton.h"
#include "media/ImageBuffer.h"
#include "media/ImageFileHeader.h"

using Microsoft::WRL::ComPtr;

namespace Media {
namespace {

// Holds the place name reported for a run of WIC calls. Only failure codes throw; success codes
// other than S_OK pass, because FAILED tests the sign of the value.
struct Checker {
    const char* place;
    void operator()(HRESULT hr, const char* call) const {
        if (FAILED(hr)) throw System::makeHResultException(call, place, hr);
    }
};

// The converter in here is created but not yet initialised, so a caller must call Initialize on it
// before copying pixels.
struct Frame {
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    UINT width = 0, height = 0;
    bool convertible = false;
};

// Steps shared by loading and probing: decoder, frame 0, converter, size and the RGBA question.
// A size the header declares is checked first: some decoders decode the whole picture as they open.
Frame openFirstFrame(IWICImagingFactory2* factory, const std::wstring& path, const Checker& check) {
    uint64_t declaredWidth = 0, declaredHeight = 0;
    // A file whose header gives no size skips this check, so loadFromFile checks again with the
    // size the decoder reports.
    if (readDeclaredImageSize(path, declaredWidth, declaredHeight))
        checkImageSize(declaredWidth, declaredHeight, check.place);
    Frame f;
    ComPtr<IWICBitmapDecoder> decoder;
    check(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand, &decoder),
          "factory->CreateDecoderFromFilename");
    check(decoder->GetFrame(0, &f.frame), "decoder->GetFrame");
    check(factory->CreateFormatConverter(&f.converter), "factory->CreateFormatConverter");
    check(f.frame->GetSize(&f.width, &f.height), "frame->GetSize");
    WICPixelFormatGUID format;
    check(f.frame->GetPixelFormat(&format), "frame->GetPixelFormat");
    BOOL can = FALSE;
    check(f.converter->CanConvert(format, GUID_WICPixelFormat32bppRGBA, &can), "converter->CanConvert");
    // A conversion that is not supported is an answer here and not an error: loadFromFile throws
    // on it, canLoadFile returns it as false.
    f.convertible = can;
    return f;
}

}  // namespace

ImageService::ImageService() {
    // COM must already be initialised on the calling thread, otherwise this call fails and the
    // constructor throws.
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory_));
    if (FAILED(hr)) throw System::makeHResultException("CoCreateInstance", "Media::ImageService::ImageService", hr);
}

ImageService& ImageService::Get() {
    auto* service = System::Singleton<ImageService>::instance();
    if (!service) throw System::makeException("Media::ImageService::Get", "image service not created.");
    return *service;
}

std::shared_ptr<ImageBuffer> ImageService::loadFromFile(const std::wstring& path) {
    const char* place = "Media::ImageService::loadFromFile";
    Checker check{place};
    Frame f = openFirstFrame(factory_.Get(), path, check);
    if (!f.convertible) throw System::makeException(place, "IWICFormatConverter can not convert.");
    checkImageSize(f.width, f.height, place);  // before the decoder allocates anything
    auto image = ImageBuffer::create(DXGI_FORMAT_R8G8B8A8_UNORM, f.width, f.height);
    // The target format is not indexed, so the palette is null and the alpha threshold 0.
    check(f.converter->Initialize(f.frame.Get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr, 0,
                                  WICBitmapPaletteTypeMedianCut),
          "converter->Initialize");
    // The null rectangle copies the whole frame. Rows land image->pitch bytes apart, and the size
    // argument lets WIC refuse a buffer that is too small.
    check(f.converter->CopyPixels(nullptr, image->pitch, image->data.size, image->data.pointer), "converter->CopyPixels");
    return image;
}

// Returns false only for a pixel format that cannot be converted, and the three outputs are set
// then too. A file that cannot be opened or decoded throws instead and leaves them untouched.
bool ImageService::canLoadFile(const std::wstring& path, uint32_t& format, uint32_t& width, uint32_t& height) {
    Frame f = openFirstFrame(factory_.Get(), path, Checker{"Media::ImageService::canLoadFile"});
    format = DXGI_FORMAT_R8G8B8A8_UNORM;
    width = f.width;
    height = f.height;
    return f.convertible;
}

void ImageService::saveToFile(const std::wstring& path, const void* pixels, uint32_t width, uint32_t height,
                              uint32_t pitch, const GUID& sourcePixelFormat, const GUID& containerFormat,
                              PROPBAG2* option, VARIANT* optionValue) {
    const char* place = "Media::ImageService::saveToFile";
    Checker check{place};
    ComPtr<IWICStream> stream;
    check(factory_->CreateStream(&stream), "factory->CreateStream");
    // This stays outside the try block: when the file cannot be opened, the exception leaves
    // without deleting whatever is at that path.
    check(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE), "stream->InitializeFromFilename");
    try {
        ComPtr<IWICBitmapEncoder> encoder;
        check(factory_->CreateEncoder(containerFormat, nullptr, &encoder), "factory->CreateEncoder");
        check(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), "encoder->Initialize");
        ComPtr<IWICBitmapFrameEncode> frame;
        ComPtr<IPropertyBag2> bag;
        check(encoder->CreateNewFrame(&frame, &bag), "encoder->CreateNewFrame");
        // Wine's JPEG encoder ignores the quality option; it is still written for encoders that read it.
        if (option && optionValue && bag) bag->Write(1, option, optionValue);
        // The frame takes its options from the bag here, so they have to be written before this
        // call. Size, resolution and pixel format must follow it and come before WriteSource.
        check(frame->Initialize(bag.Get()), "frame->Initialize");
        check(frame->SetSize(width, height), "frame->SetSize");
        check(frame->SetResolution(72, 72), "frame->SetResolution");
        // SetPixelFormat overwrites this variable with the closest format the encoder supports, so
        // it may differ from the source afterwards. A 32-bit RGBA source saved as JPEG comes back
        // as 24-bit BGR, for example, and the converter below bridges the two.
        WICPixelFormatGUID encoderFormat = sourcePixelFormat;
        check(frame->SetPixelFormat(&encoderFormat), "frame->SetPixelFormat");
        ComPtr<IWICBitmap> bitmap;
        // The length passed counts a full pitch for each row, the last one included: 1080 rows at
        // a pitch of 7680 need 8294400 readable bytes.
        check(factory_->CreateBitmapFromMemory(width, height, sourcePixelFormat, pitch, pitch * height,
                                               static_cast<BYTE*>(const_cast<void*>(pixels)), &bitmap),
              "factory->CreateBitmapFromMemory");
        ComPtr<IWICFormatConverter> converter;
        check(factory_->CreateFormatConverter(&converter), "factory->CreateFormatConverter");
        BOOL can = FALSE;
        check(converter->CanConvert(sourcePixelFormat, encoderFormat, &can), "converter->CanConvert");
        if (!can) throw System::makeException(place, "IWICFormatConverter can not convert.");
        check(converter->Initialize(bitmap.Get(), encoderFormat, WICBitmapDitherTypeNone, nullptr, 0,
                                    WICBitmapPaletteTypeMedianCut),
              "converter->Initialize");
        WICRect rect{0, 0, INT(width), INT(height)};
        check(frame->WriteSource(converter.Get(), &rect), "frame->WriteSource");
        // The frame has to be committed before its encoder, whose own commit finishes the file.
        check(frame->Commit(), "frame->Commit");
        check(encoder->Commit(), "encoder->Commit");
    } catch (...) {
        // The encoder objects are already gone when the handler runs, so this drops the last
        // reference to the stream and closes the file. DeleteFileW would fail on a file still held
        // open. The original exception then goes on to the caller.
        stream.Reset();
        DeleteFileW(path.c_str());
        throw;
    }
}

ID2D1Bitmap* ImageService::loadFromResource(const wchar_t* name, ID2D1RenderTarget* target) {
    const char* place = "Media::ImageService::loadFromResource";
    // A null module means the program's executable, so a resource that sits in a DLL is not found.
    HRSRC found = FindResourceW(nullptr, name, L"PNG");
    if (!found) throw System::makeLastErrorException("FindResource", place);
    HGLOBAL loaded = LoadResource(nullptr, found);
    if (!loaded) throw System::makeLastErrorException("LoadResource", place);
    // Resource memory stays valid as long as its module is loaded, so nothing is unlocked or freed
    // here.
    void* bytes = LockResource(loaded);
    if (!bytes) throw System::makeLastErrorException("LockResource", place);
    DWORD size = SizeofResource(nullptr, found);
    if (!size) throw System::makeLastErrorException("SizeofResource", place);
    return loadFromMemory(bytes, size, target, place);
}

ID2D1Bitmap* ImageService::loadFromMemory(const void* bytes, uint32_t size, ID2D1RenderTarget* target, const char* place,
                                          uint32_t maxEdge) {
    Checker check{place};
    ComPtr<IWICStream> stream;
    check(factory_->CreateStream(&stream), "factory->CreateStream");
    // The stream reads the caller's block in place without copying it, so the bytes must stay
    // valid until this method returns.
    check(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)), size), "stream->InitializeFromMemory");
    ComPtr<IWICBitmapDecoder> decoder;
    check(factory_->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnLoad, &decoder),
          "factory->CreateDecoderFromStream");
    ComPtr<IWICBitmapFrameDecode> frame;
    check(decoder->GetFrame(0, &frame), "decoder->GetFrame");
    if (maxEdge) {
        UINT width = 0, height = 0;
        check(frame->GetSize(&width, &height), "frame->GetSize");
        // The limit itself is still allowed: with maxEdge 4096, a 4096 x 1 picture passes and 4097
        // x 1 throws. A zero edge is refused only when a limit is given.
        if (width == 0 || height == 0 || width > maxEdge || height > maxEdge)
            throw System::makeException(place, "image size out of range");
    }
    ComPtr<IWICFormatConverter> converter;
    check(factory_->CreateFormatConverter(&converter), "factory->CreateFormatConverter");
    // Direct2D draws colour bitmaps with premultiplied alpha, hence PBGRA here where loadFromFile
    // uses straight RGBA. CanConvert is not asked, so an unsupported format shows up as a failure
    // of this call.
    check(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                WICBitmapPaletteTypeMedianCut),
          "converter->Initialize");
    // A raw pointer, as its one reference passes to the caller, who must release it.
    ID2D1Bitmap* bitmap = nullptr;
    check(target->CreateBitmapFromWicBitmap(converter.Get(), nullptr, &bitmap), "target->CreateBitmapFromWicBitmap");
    return bitmap;
}

}  // namespace Media
