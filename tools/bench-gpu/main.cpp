// Measures what the GPU costs at 1920x1080 in the effect pixel format: an upload of an 8-bit
// image (with premultiplication), a full-frame copy, a blend draw and a read-back. Prints one line.
#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <exception>

#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/RenderBuffer.h"
#include "media/ResourceService.h"

namespace {

double now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// Milliseconds per run of f, with the GPU drained by a read-back of one pixel after each run.
template <class F>
double measure(int runs, Media::RenderBuffer& sync, F&& f) {
    f();
    double start = now();
    for (int i = 0; i < runs; ++i) {
        f();
        sync.copyToImageBuffer();
    }
    return (now() - start) / runs;
}

}  // namespace

int main() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    try {
        System::FileName::initializeVariableList();
        // The device reads its formats and buffer sizes from system.conf, which the settings hold.
        System::Singleton<Setting::SettingService>::acquire();
        System::Singleton<Media::Direct2DService>::acquire();
        System::Singleton<Media::Direct3DService>::acquire();
        System::Singleton<Resource::ResourceService>::acquire();
        auto& d3d = Media::Direct3DService::Get();
        auto& set = *Resource::ResourceService::Get().shaderSet;
        const uint32_t w = 1920, h = 1080;
        const int runs = 30;

        auto image = Media::ImageBuffer::create(DXGI_FORMAT_R8G8B8A8_UNORM, w, h);
        for (uint32_t i = 0; i < image->data.size; ++i) image->data.pointer[i] = uint8_t(i * 7);
        Media::RenderBuffer sync(DXGI_FORMAT_R8G8B8A8_UNORM);
        sync.createTexture2D(1, 1);
        Media::ResourceBuffer source(*image);
        Media::ResourceBuffer target(w, h);
        Media::RenderBuffer frame(d3d.pixelFormat);
        frame.createTexture2D(w, h);
        auto* over = Resource::ResourceService::Get().blendStateList.get(0);

        double upload = measure(runs, sync, [&] { Media::ResourceBuffer uploaded(*image); });
        double copy = measure(runs, sync, [&] { d3d.context->CopyResource(target.texture.Get(), source.texture.Get()); });
        double blend = measure(runs, sync, [&] { set.copy.draw(frame, source, static_cast<const float*>(nullptr), over); });
        double readBack = measure(runs, sync, [&] { frame.copyToImageBuffer(); });
        std::printf("bench-gpu size=%ux%u format=%u upload_ms=%.3f copy_ms=%.3f blend_ms=%.3f readback_ms=%.3f\n", w, h,
                    d3d.pixelFormat, upload, copy, blend, readBack);
        System::Singleton<Resource::ResourceService>::release();
        System::Singleton<Media::Direct3DService>::release();
        System::Singleton<Media::Direct2DService>::release();
        System::Singleton<Setting::SettingService>::release();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-gpu failed: %s\n", e.what());
        return 1;
    }
    CoUninitialize();
    return 0;
}
