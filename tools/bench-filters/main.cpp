// Measures the blur filters on a 1920x1080 picture through the same filter call a render makes:
// "ぼかし" at several "範囲" with and without "サイズ固定", both sides of the switch to the compute
// passes; "色調補正" with a hue turn, "クロマキー" with "境界補正" 0 and 1 and "縁取り" at its largest
// near-border size. Prints one line per case; times by wall clock with a one-pixel read-back per run.
#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "effect/EffectService.h"
#include "effects/filter/BlurFilters.h"
#include "effects/filter/ColorFilters.h"
#include "effects/filter/DecorationFilters.h"
#include "effects/filter/KeyFilters.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/ImageService.h"
#include "media/ResourceService.h"
#include "render/RenderObject.h"

namespace {

double now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// Copies one pixel of the result to a staging texture and maps it, which waits for the GPU.
void drain(Media::ResourceBuffer& result) {
    auto& d3d = Media::Direct3DService::Get();
    Media::CpuAccessBuffer staging(1, 1, DXGI_FORMAT(result.format));
    D3D11_BOX box{0, 0, 0, 1, 1, 1};
    d3d.context->CopySubresourceRegion(staging.texture.Get(), 0, 0, 0, 0, result.texture.Get(), 0, &box);
    Media::CpuAccessBuffer::MappedScope mapped(staging);
}

}  // namespace

int main(int argc, char** argv) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    // An optional second argument names the one group to run: "bokashi", "color", "key" or "border".
    const std::string only = argc > 2 ? argv[2] : "";
    auto wanted = [&](const char* group) { return only.empty() || only == group; };
    try {
        System::FileName::initializeVariableList();
        System::Singleton<Setting::SettingService>::acquire();
        System::Singleton<Media::ImageService>::acquire();
        System::Singleton<Media::Direct2DService>::acquire();
        System::Singleton<Media::Direct3DService>::acquire();
        System::Singleton<Resource::ResourceService>::acquire();
        System::Singleton<Effect::EffectService>::acquire();
        {
            const uint32_t w = 1920, h = 1080;
            auto image = Media::ImageBuffer::create(DXGI_FORMAT_R8G8B8A8_UNORM, w, h);
            for (uint32_t i = 0; i < image->data.size; ++i) image->data.pointer[i] = uint8_t((i * 7) ^ (i >> 11));
            Media::ResourceBuffer source(*image);
            auto filter = std::dynamic_pointer_cast<Effect::BokashiFilter>(
                Effect::EffectService::current().createEffect(Effect::BokashiFilter::kName));
            Render::RenderObject context;
            struct Case {
                int range;
                bool fixed;
            } cases[] = {{5, false}, {5, true}, {50, false}, {50, true}, {99, false}, {99, true},
                         {100, false}, {100, true}, {250, false}, {250, true}};
            // Where the time goes: a new frame-sized buffer (each pass writes one) and a pass of few taps.
            auto measure = [&](auto&& f) {
                f();
                const double start = now();
                for (int i = 0; i < runs; ++i) f();
                return (now() - start) / runs;
            };
            const double alloc = measure([&] {
                Media::ResourceBuffer buffer(w, h);
                buffer.clear(0, 0, 0, 0);
                drain(buffer);
            });
            auto& blur = Effect::EffectService::current().getDefaultEffect<Effect::BokashiFilter>();
            const double pass = measure([&] {
                auto result = blur.boxBlur(Effect::EffectBase::Buffer(source.clone()), 1, Media::Fixed);
                drain(*result);
            });
            std::printf("bench-filters new_buffer_ms=%.3f two_passes_radius1_ms=%.3f\n", alloc, pass);
            for (const Case& c : cases) {
                if (!wanted("bokashi")) break;
                filter->range.setValue(c.range, 0);
                filter->fixedSize.value = c.fixed;
                auto once = [&] {
                    Effect::EffectBase::Buffer copy(source.clone());
                    auto result = filter->filterVideo(context, std::move(copy));
                    drain(*result);
                };
                const double ms = measure(once);
                // The copy of the source each run makes is part of the figure, as a render's input is.
                std::printf("bench-filters filter=bokashi size=%ux%u range=%d fixed=%d passes=%s ms=%.3f\n", w, h,
                            c.range, int(c.fixed), 2 * c.range >= 200 ? "compute" : "pixel", ms);
                std::fflush(stdout);
            }
            auto& registry = Effect::EffectService::current();
            // One filter call on a copy of the picture, as a render makes it.
            auto timeFilter = [&](Effect::EffectBase& effect) {
                return measure([&] {
                    auto result = effect.filterVideo(context, Effect::EffectBase::Buffer(source.clone()));
                    drain(*result);
                });
            };
            if (wanted("color")) {
            auto correction = std::dynamic_pointer_cast<Effect::ColorFilter>(registry.createEffect(Effect::ColorFilter::kName));
            correction->hue.setValue(30, 0);
            correction->contrast.setValue(110, 0);
            std::printf("bench-filters filter=color_correction size=%ux%u hue=30 contrast=110 ms=%.3f\n", w, h,
                        timeFilter(*correction));
            }
            if (wanted("key")) {
            auto key = std::dynamic_pointer_cast<Effect::ChromaKeyFilter>(registry.createEffect(Effect::ChromaKeyFilter::kName));
            key->keyColor.none = 0, key->keyColor.red = 0, key->keyColor.green = 255, key->keyColor.blue = 0;
            for (int border : {0, 1}) {
                key->border.setValue(border, 0);
                std::printf("bench-filters filter=chroma_key size=%ux%u border=%d ms=%.3f\n", w, h, border,
                            timeFilter(*key));
            }
            }
            if (wanted("border")) {
            // One run: the near border gathers 81 x 81 texels per pixel.
            auto outline = std::dynamic_pointer_cast<Effect::BorderFilter>(registry.createEffect(Effect::BorderFilter::kName));
            outline->size.setValue(40, 0);
            // Translucent everywhere (the costliest), then the same picture opaque, where only the
            // rim outside the picture sums.
            for (int opaque : {0, 1}) {
                if (opaque)
                    for (uint32_t i = 3; i < image->data.size; i += 4) image->data.pointer[i] = 255;
                Media::ResourceBuffer picture(*image);
                const double start = now();
                drain(*outline->filterVideo(context, Effect::EffectBase::Buffer(picture.clone())));
                std::printf("bench-filters filter=border size=%ux%u border_size=40 opaque=%d ms=%.3f\n", w, h, opaque,
                            now() - start);
            }
            }
            std::fflush(stdout);
        }
        System::Singleton<Effect::EffectService>::release();
        System::Singleton<Resource::ResourceService>::release();
        System::Singleton<Media::Direct3DService>::release();
        System::Singleton<Media::Direct2DService>::release();
        System::Singleton<Media::ImageService>::release();
        System::Singleton<Setting::SettingService>::release();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-filters failed: %s\n", e.what());
        return 1;
    }
    CoUninitialize();
    return 0;
}
