// Measures filters on a 1920x1080 picture through the same filter call a render makes: "ぼかし" at
// several "範囲" with and without "サイズ固定", both sides of the switch to the compute passes, then
// "リサイズ" to half and double size, "モザイク" and "シャープ"; "ディスプレイスメントマップ" with a map
// of the same size, "部分フィルタ" holding "ぼかし" in a circle over a frame, and "波紋", "ラスター"
// and "極座標変換"; "色調補正" with a hue turn, "クロマキー" with "境界補正" 0 and 1 and "縁取り" at its
// largest near-border size. Prints one line per case; times by wall clock with a one-pixel read-back
// per run ("リサイズ", "モザイク" and "シャープ" also without the copy of the picture each run filters;
// "ぼかし" grown and "サイズ固定" in three alternating rounds, their median).
// kelvra2-bench-filters RUNS PLUGIN.kvf2 also times the filter plug-in's effect on the same
// picture (its read of the picture and its write back included).
#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "effect/EffectService.h"
#include "effects/filter/BlurFilters.h"
#include "effects/filter/ProcessFilters.h"
#include "effects/filter/ClipFilters.h"
#include "effects/filter/TransformFilters.h"
#include "effects/filter/ColorFilters.h"
#include "effects/filter/DecorationFilters.h"
#include "effects/filter/KeyFilters.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/ImageService.h"
#include "media/RenderBuffer.h"
#include "media/ResourceService.h"
#include "media/ShaderSet.h"
#include "plugin/FilterPluginService.h"
#include "plugin/PluginHandle.h"
#include "project/Object.h"
#include "render/RenderObject.h"
#include "render/ResourceCache.h"

namespace {

double now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// Copies one pixel of the result to a staging texture and maps it, which waits for the GPU.
void drain(ID3D11Texture2D* texture, uint32_t format) {
    auto& d3d = Media::Direct3DService::Get();
    Media::CpuAccessBuffer staging(1, 1, DXGI_FORMAT(format));
    D3D11_BOX box{0, 0, 0, 1, 1, 1};
    d3d.context->CopySubresourceRegion(staging.texture.Get(), 0, 0, 0, 0, texture, 0, &box);
    Media::CpuAccessBuffer::MappedScope mapped(staging);
}
// A filter's result is drawn into a one-pixel buffer first, and that is what is copied out. A copy
// straight from a frame-sized pool buffer to a staging texture made the runs after it slower
// whenever the pool handed that buffer out again to a pass of the same size (two box passes of
// radius 1 kept at the frame's size took 98 ms against 37 ms this way), so every filter that keeps
// the frame's size, "サイズ固定" among them, was timed with a cost of the benchmark's own.
void drain(Media::ResourceBuffer& result) {
    auto& pool = *Resource::ResourceService::Get().bufferPool;
    auto pixel = pool.take(1, 1);
    Resource::ResourceService::Get().shaderSet->copy.draw(*pixel, result, nullptr, nullptr);
    drain(pixel->texture.Get(), pixel->format);
}

template <class T>
std::shared_ptr<T> make() {
    return std::dynamic_pointer_cast<T>(Effect::EffectService::current().createEffect(T::kName));
}

}  // namespace

int main(int argc, char** argv) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    // An optional second argument names the one group to run ("bokashi", "color", "key", "border"
    // or "process": resize, mosaic and sharpen with the parts of their time) or a filter plug-in file to time beside the built-in filters.
    const std::string second = argc > 2 ? argv[2] : "";
    const bool groupNamed =
        second == "bokashi" || second == "color" || second == "key" || second == "border" || second == "process";
    const std::string only = groupNamed ? second : "";
    auto wanted = [&](const char* group) { return only.empty() || only == group; };
    try {
        System::FileName::initializeVariableList();
        System::Singleton<Setting::SettingService>::acquire();
        System::Singleton<Media::ImageService>::acquire();
        System::Singleton<Media::Direct2DService>::acquire();
        System::Singleton<Media::Direct3DService>::acquire();
        System::Singleton<Resource::ResourceService>::acquire();
        const std::wstring pluginPath = argc > 2 && !groupNamed ? System::fromAnsi(argv[2]) : std::wstring();
        System::Singleton<Plugin::LogHandleList>::acquire();
        System::Singleton<Plugin::ConfigHandleList>::acquire();
        System::Singleton<Plugin::FilterPluginService>::acquire();
        if (!pluginPath.empty()) System::Singleton<Plugin::FilterPluginService>::instance()->registerPlugin(pluginPath);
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
            // Where the time goes: a new frame-sized buffer with its clear and read-back, and a pass of few taps.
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
            // The same from the buffer pool the filter passes draw into (made once, then kept), and
            // the one-pixel read-back alone: what is left is the device's cost of a full-frame write.
            auto& pool = *Resource::ResourceService::Get().bufferPool;
            const double kept = measure([&] {
                auto buffer = pool.take(w, h);
                buffer->clear(0, 0, 0, 0);
                drain(*buffer);
            });
            const double readBack = measure([&] { drain(source); });
            auto& blur = Effect::EffectService::current().getDefaultEffect<Effect::BokashiFilter>();
            const double pass = measure([&] {
                auto result = blur.boxBlur(Effect::EffectBase::Buffer(source.clone()), 1, Media::Fixed);
                drain(*result);
            });
            std::printf("bench-filters new_buffer_ms=%.3f kept_buffer_ms=%.3f read_back_ms=%.3f two_passes_radius1_ms=%.3f\n",
                        alloc, kept, readBack, pass);

            // Grown and "サイズ固定" of one "範囲" in alternating rounds (the order turned each round),
            // so a difference between the two modes is not the machine's drift between them.
            constexpr int kRounds = 3;
            for (size_t i = 0; wanted("bokashi") && i + 1 < std::size(cases); i += 2) {
                double figures[2][kRounds];
                for (int round = 0; round < kRounds; ++round)
                    for (int turn = 0; turn < 2; ++turn) {
                        const Case& c = cases[i + size_t(turn ^ (round & 1))];
                        filter->range.setValue(c.range, 0);
                        filter->fixedSize.value = c.fixed;
                        // The copy of the source each run makes is part of the figure, as a render's input is.
                        figures[c.fixed][round] = measure([&] {
                            Effect::EffectBase::Buffer copy(source.clone());
                            drain(*filter->filterVideo(context, std::move(copy)));
                        });
                    }
                for (int fixed = 0; fixed < 2; ++fixed) {
                    double* f = figures[fixed];
                    std::sort(f, f + kRounds);
                    const int range = cases[i].range;
                    std::printf("bench-filters filter=bokashi size=%ux%u range=%d fixed=%d passes=%s rounds=%.1f/%.1f/%.1f ms=%.3f\n",
                                w, h, range, fixed, 2 * range >= 200 ? "compute" : "pixel", f[0], f[1], f[2], f[kRounds / 2]);
                }
                std::fflush(stdout);
            }
            for (const auto& plugin : System::Singleton<Plugin::FilterPluginService>::instance()->plugins()) {
                if (plugin->kind != Effect::kKindFilter) continue;
                auto effect = Effect::EffectService::current().createEffect(plugin->name);
                const double ms = measure([&] {
                    auto result = effect->filterVideo(context, Effect::EffectBase::Buffer(source.clone()));
                    drain(*result);
                });
                std::printf("bench-filters filter=plugin name=%s size=%ux%u ms=%.3f\n", System::toUtf8(plugin->name).c_str(), w,
                            h, ms);
                std::fflush(stdout);
            }
            // Other filters at their usual settings; each run filters a fresh copy of the picture.
            auto timeFilter = [&](Effect::EffectBase& effect) {
                return measure([&] {
                    auto result = effect.filterVideo(context, Effect::EffectBase::Buffer(source.clone()));
                    drain(*result);
                });
            };
            // The filter alone: each run's copy of the picture is made and finished before the clock
            // starts, as ffmpeg's figures beside these are less the same command without the filter.
            auto timeFilterAlone = [&](Effect::EffectBase& effect) {
                auto once = [&] {
                    Effect::EffectBase::Buffer copy(source.clone());
                    drain(*copy);
                    const double start = now();
                    drain(*effect.filterVideo(context, std::move(copy)));
                    return now() - start;
                };
                once();
                double total = 0;
                for (int i = 0; i < runs; ++i) total += once();
                return total / runs;
            };
            // Both figures: with the copy (as the other filters here) and without it.
            auto printBoth = [&](const char* what, Effect::EffectBase& effect) {
                const double withCopy = timeFilter(effect);
                std::printf("bench-filters %s with_copy_ms=%.3f ms=%.3f\n", what, withCopy, timeFilterAlone(effect));
                std::fflush(stdout);
            };
            auto& registry = Effect::EffectService::current();
            if (wanted("process")) {
            auto resize = std::dynamic_pointer_cast<Effect::ResizeFilter>(registry.createEffect(Effect::ResizeFilter::kName));
            char what[64];
            for (double zoom : {50.0, 200.0}) {
                resize->zoom.setValue(zoom, 0);
                std::snprintf(what, sizeof what, "filter=resize size=%ux%u zoom=%g", w, h, zoom);
                printBoth(what, *resize);
            }
            auto mosaic = std::dynamic_pointer_cast<Effect::MosaicFilter>(registry.createEffect(Effect::MosaicFilter::kName));
            std::snprintf(what, sizeof what, "filter=mosaic size=%ux%u cell=%d", w, h, 12);
            printBoth(what, *mosaic);
            auto sharpen = std::dynamic_pointer_cast<Effect::ShapeFilter>(registry.createEffect(Effect::ShapeFilter::kName));
            std::snprintf(what, sizeof what, "filter=sharpen size=%ux%u range=%d", w, h, 5);
            printBoth(what, *sharpen);
            if (only == "process") {
                // Where the time of those goes: the copy each run makes of the picture, a pass that
                // reads one texel a pixel, and the shared blur's four clamped box passes at "範囲" 5.
                const double copy = measure([&] { drain(*source.clone()); });
                const double shared = measure([&] {
                    drain(*blur.blur(Effect::EffectBase::Buffer(source.clone()), 5, 0, Media::FixedClamp));
                });
                // The device's floor for a pass: one read a pixel into a kept frame-sized buffer.
                auto& copyPass = Resource::ResourceService::Get().shaderSet->copy;
                const double framePass = measure([&] {
                    auto target = pool.take(w, h);
                    copyPass.draw(*target, source, nullptr, nullptr);
                    drain(*target);
                });
                std::printf("bench-filters process copy_ms=%.3f frame_pass_ms=%.3f shared_blur_range5_ms=%.3f", copy,
                            framePass, shared);
                // "リサイズ" by the shader set's one-axis passes, for the passes over both axes at once.
                auto& set = *Resource::ResourceService::Get().shaderSet;
                for (float scale : {0.5f, 2.0f}) {
                    const uint32_t sw = uint32_t(float(w) * scale), sh = uint32_t(float(h) * scale);
                    const double ms = measure([&] {
                        Effect::EffectBase::Buffer copy(source.clone());
                        Media::ResourceBuffer columns(sw, h), result(sw, sh);
                        (scale > 1 ? set.resizeLinearX : set.resizeAreaX).drawScaled(columns, *copy, scale, w);
                        (scale > 1 ? set.resizeLinearY : set.resizeAreaY).drawScaled(result, columns, scale, h);
                        drain(result);
                    });
                    std::printf(" axis_passes_zoom%g_ms=%.3f", scale * 100, ms);
                }
                // The sharpening's cost by its reach: the passes against the reads.
                for (int range : {1, 20}) {
                    sharpen->range.setValue(range, 0);
                    std::printf(" sharpen_range%d_ms=%.3f", range, timeFilter(*sharpen));
                }
                std::printf("\n");
                std::fflush(stdout);
            }
            }

            if (only.empty()) {
            // "ディスプレイスメントマップ" moving by a map of the frame's size, read from a script buffer.
            // A smooth map (red across, green down), as a displacement map usually is.
            auto mapImage = Media::ImageBuffer::create(DXGI_FORMAT_R8G8B8A8_UNORM, w, h);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    uint8_t* p = mapImage->data.pointer + (size_t(y) * w + x) * 4;
                    p[0] = uint8_t(x * 255 / w), p[1] = uint8_t(y * 255 / h), p[2] = 0, p[3] = 255;
                }
            Render::ResourceCache cache(1 << 30);
            cache.put("map", std::make_shared<Media::ResourceBuffer>(*mapImage), int64_t(w) * h);
            context.resourceCache = &cache;
            auto displacement = make<Effect::DisplacementFilter>();
            displacement->map.key = -1;
            displacement->map.path = L"*map";
            displacement->size.setValue(1920, 0);
            displacement->blurSize.setValue(0, 0);
            displacement->fitObject.value = 1;
            displacement->moveX.setValue(20, 0);
            displacement->moveY.setValue(10, 0);
            auto filterCase = [&](const char* name, Effect::EffectBase& effect) {
                const double ms = measure([&] {
                    auto result = effect.filterVideo(context, Effect::EffectBase::Buffer(source.clone()));
                    drain(*result);
                });
                std::printf("bench-filters filter=%s size=%ux%u ms=%.3f\n", name, w, h, ms);
                std::fflush(stdout);
            };
            filterCase("displacement", *displacement);

            // "部分フィルタ" holding "ぼかし" 範囲 10 in a circle 800 across, over a frame holding the picture.
            Media::RenderBuffer frame(Media::Direct3DService::Get().pixelFormat);
            frame.createTexture2D(w, h);
            frame.createRenderTargetView();
            auto part = make<Effect::PartEffect>();
            part->size.setValue(800, 0);
            auto blur10 = make<Effect::BokashiFilter>();
            blur10->range.setValue(10, 0);
            auto object = std::make_shared<Edit::Object>();
            object->effects = {part, blur10};
            Render::RenderObject partContext;
            partContext.setObject(object);
            const double partMs = measure([&] {
                auto& set = *Resource::ResourceService::Get().shaderSet;
                set.copy.draw(frame, source);
                partContext.baseView.target = &frame;
                part->controlVideo(partContext);
                drain(frame.texture.Get(), frame.format);
            });
            std::printf("bench-filters filter=partial size=%ux%u circle=800 range=10 ms=%.3f\n", w, h, partMs);

            auto ripple = make<Effect::RippleFilter>();
            filterCase("ripple", *ripple);
            auto raster = make<Effect::RasterFilter>();
            raster->amplitude.setValue(20, 0);
            filterCase("raster", *raster);
            auto polar = make<Effect::PolarFilter>();
            polar->zoom.setValue(100, 0);
            filterCase("polar", *polar);
            }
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
        System::Singleton<Plugin::FilterPluginService>::release();
        System::Singleton<Plugin::ConfigHandleList>::release();
        System::Singleton<Plugin::LogHandleList>::release();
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
