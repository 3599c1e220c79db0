// Renders frames of a 1920x1080 scene with 1, 50 and 500 drawn objects through the video render
// worker (walk, object tasks, outputs with a turned and scaled placement) and prints one line with
// the milliseconds (until the device has drawn them) and the draws per frame of each; then the 500 objects each with a ten-line,
// three-track animation script on each Lua runtime, with the microseconds a script run adds.
// With "text" as first argument it instead draws 1,000 characters of DejaVu Sans at 40 px into a
// 1920x1080 buffer, filled, then with outline and shadow, then with each alone, then only measured,
// and prints the milliseconds per pass.
// With "reader FILE" it reads every frame of a video file through the input service's readers
// and prints the frames per second.
// With "playback PROJECT WAV" it opens the project, adds the WAV file as a sound object on the
// first free layer over the whole scene and plays the edit scene once through the preview player,
// its timer and the message loop, then prints the frames shown and dropped, the milliseconds per
// picture capture and the sound underruns. Without an audio device it plays silently.
// With "histogram" it times, for a 1920x1080 R8G8B8A8 frame, the histogram window's copy on the
// user-interface thread and its worker's four histograms with their bars.
// With "audio OUT.wav WAV..." it makes a 48 kHz, 30 fps scene as long as the first WAV with each
// WAV as a sound object over the whole scene behind a volume fade, renders every frame's sound
// through the audio render worker as an export does, writes the mix as a 16-bit WAV and prints
// the seconds.
// With "camera [FRAMES]" it renders 50 objects of 640x360 at spread depths, without a camera, under
// a camera with a shadow-casting parallel light and an ambient light, and the same with 深度ぼけ,
// and prints the milliseconds per frame of each.
#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/EventService.h"
#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "effect/EffectService.h"
#include "effects/object/AudioEffects.h"
#include "effects/object/CameraEffects.h"
#include "effects/object/ControlEffects.h"
#include "effects/object/OutputEffects.h"
#include "media/Direct2DService.h"
#include "media/ImageBuffer.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/Shader.h"
#include "media/ResourceService.h"
#include "media/TextDraw.h"
#include "media/XAudio2Service.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "render/CacheInstance.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "script/ScriptEffect.h"
#include "script/ScriptService.h"
#include "ui/tools/HistogramComponent.h"
#include "window/WindowService.h"

namespace {

std::atomic<int> draws{0};
int blendEvery = 3;  // every third object adds instead of covering

// A 128 x 128 picture made on the GPU, counted as one draw when it reaches the output.
class SolidInput : public Effect::EffectBase {
public:
    SolidInput() : EffectBase(L"bench solid", Effect::kKindInput, Effect::kMediaVideo) {}
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<SolidInput>(); }
    Buffer inputVideo(Render::RenderObject&) override {
        auto image = std::make_shared<Media::ResourceBuffer>(128, 128);
        image->clear(0.3f, 0.5f, 0.7f, 0.8f);
        ++draws;
        return image;
    }
};

// Returns once the device has drawn a frame: one pixel of it is read back. The render calls
// only queue the drawing, so a frame's time includes this wait.
void waitDrawn(Media::RenderBuffer& frame) {
    if (!frame.texture) return;
    Media::CpuAccessBuffer pixel(1, 1, DXGI_FORMAT(frame.format));
    const D3D11_BOX box{0, 0, 0, 1, 1, 1};
    Media::Direct3DService::Get().context->CopySubresourceRegion(pixel.texture.Get(), 0, 0, 0, 0,
                                                                 frame.texture.Get(), 0, &box);
    Media::CpuAccessBuffer::MappedScope mapped(pixel);
}

double now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

constexpr const char* kAnimation =
    "--track0:X,-2000,2000,0\n--track1:Y,-2000,2000,0\n--track2:Turn,-360,360,0\n"
    "local t = obj.time\nlocal dx = track0 + math.sin(t) * 10\nlocal dy = track1 + math.cos(t) * 10\n"
    "obj.ox = obj.ox + dx\nobj.oy = obj.oy + dy\nobj.rz = obj.rz + track2 * t\nobj.alpha = obj.alpha * 0.9\n";

// The animation script as the registry would make it, on the runtime of that key.
std::shared_ptr<Effect::ScriptFilter> animationTemplate(const char* runtime) {
    auto templ = std::make_shared<Effect::ScriptFilter>(L"bench animation");
    templ->createResource();
    templ->setScript({L"bench animation", std::string("--script:") + runtime + "\n" + kAnimation}, L"", nullptr,
                     nullptr);
    return templ;
}

void fillScene(Edit::Scene& scene, int count, const Effect::ScriptFilter* animation = nullptr) {
    scene.clearAllLayers();
    for (int i = 0; i < count; ++i) {
        auto object = scene.createEmptyObject(i, 0, 1000);
        auto output = std::make_shared<Effect::VideoOutput>();
        output->x.setValue(-800 + (i * 37) % 1600, 0);
        output->y.setValue(-450 + (i * 53) % 900, 0);
        output->rotationZ.setValue(i * 7 % 360, 0);
        output->zoom.setValue(150, 0);
        output->blendMode.value = blendEvery > 0 && i % blendEvery == blendEvery - 1 ? 1 : 0;
        object->effects = {std::make_shared<SolidInput>(), output};
        if (animation) {
            auto filter = animation->create();
            filter->shareResource(*animation);
            object->effects.push_back(filter);
        }
    }
    scene.refreshObjectList();
}

// Milliseconds per measured-and-drawn pass of 1,000 characters (20 lines of 50).
double textPass(float outline, float shadow, int passes, bool drawing = true) {
    std::wstring text;
    for (int line = 0; line < 20; ++line) {
        for (int i = 0; i < 50; ++i) text += wchar_t(L'A' + (line * 50 + i) % 58);
        text += L'\n';
    }
    Media::ResourceBuffer target(1920, 1080);
    auto run = [&] {
        Media::TextDraw::Params p;
        p.text = text, p.family = L"DejaVu Sans", p.size = 40, p.outlineRatio = outline, p.shadowFactor = shadow;
        Media::TextDraw draw(p);
        draw.layoutText(nullptr);
        if (drawing) draw.draw(target);
    };
    run();  // warm-up
    double start = now();
    for (int i = 0; i < passes; ++i) run();
    auto& d3d = Media::Direct3DService::Get();
    d3d.context->Flush();
    return (now() - start) / passes;
}

}  // namespace

// Every frame of a video file through the reader the program would choose, in order.
int readerMode(const char* file) {
    System::Singleton<Plugin::InputService>::Holder input;
    input->updateExtTypeList();
    const std::string narrow(file);
    auto video = input->getInputFile(std::wstring(narrow.begin(), narrow.end()), Plugin::kInputVideo);
    if (!video) {
        std::fprintf(stderr, "bench-render: cannot read %s\n", file);
        return 1;
    }
    const double start = now();
    int read = 0;
    for (int f = 0; f < video->frameCount; ++f) read += video->readVideo(f) ? 1 : 0;
    const double ms = now() - start;
    std::printf("bench-render reader %dx%d frames=%d read=%d seconds=%.3f fps=%.1f\n", video->width, video->height,
                video->frameCount, read, ms / 1000.0, read * 1000.0 / ms);
    return read == video->frameCount ? 0 : 1;
}

std::wstring widen(const char* text) {
    const std::string narrow(text);
    return std::wstring(narrow.begin(), narrow.end());
}

// The edit scene of a project with a WAV file added, played once in real time.
int playbackMode(const char* projectFile, const char* wavFile) {
    System::Singleton<Plugin::InputService>::Holder input;
    input->updateExtTypeList();
    System::Singleton<Cache::CacheSet>::Holder caches;  // the pictures' and the sound's files
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Media::XAudio2Service>::Holder xaudio;
    System::Singleton<Window::WindowService>::Holder window;
    auto& edit = *System::Singleton<Edit::EditService>::instance();
    if (!edit.loadProject(widen(projectFile), false, true, false)) {
        std::fprintf(stderr, "bench-render: cannot open %s\n", projectFile);
        return 1;
    }
    auto scene = edit.currentScene;
    int32_t layer = 0;
    while (layer < scene->layerCount() && !scene->getLayerObjectList(layer).objects.empty()) ++layer;
    auto sound = scene->createObject(L"音声ファイル", layer, 0, std::max(scene->lastFrame, 0));
    for (const auto& item : sound->effects.front()->items)
        if (item->getFilePath()) {  // the first item that holds a file
            item->setFilePath(widen(wavFile));
            break;
        }
    scene->refreshObjectList();
    scene->cursorFrame = 0;

    System::Singleton<Render::RenderService>::Holder render;
    Render::MoviePlayer& player = render->player;
    // The first frame of a new worker makes its shaders and textures: drawn once before the clock.
    render->videoWorker.requestRenderingFrame(Render::RenderTaskType::OneShot, scene->id, 0,
                                              [](int32_t, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
                                                  Media::FrameCapture capture;
                                                  capture.captureFrame(buffer);
                                              });
    render->videoWorker.frameWorker.waitAll();

    int shown = 0;
    float peak = -60.0f;  // the level meter's loudest peak: shows that the WAV was heard
    events->frameUpdated.add(&shown, [&](int, int) {
        ++shown;
        peak = std::max(peak, player.updateLevelMeter().channel[0][0]);
    });
    events->playStateChanged.add(&shown, [](int, bool playing) {
        if (!playing) PostQuitMessage(0);
    });
    player.play(Render::RenderTaskType::PlayEdit, true);
    const bool voice = xaudio->hasVoice();
    // The scene's length plus time for buffering, in case the end never comes.
    const double seconds = double(scene->lastFrame + 1) * scene->videoScale / scene->videoRate;
    const UINT_PTR limit = SetTimer(nullptr, 0, UINT(seconds * 1000) + 10000, nullptr);
    window->processMessage();
    KillTimer(nullptr, limit);
    const bool ended = !player.isPlaying();
    player.stop(false);
    events->removeHandlers(&shown);
    const int captures = player.captureCount();
    std::printf("bench-render playback %dx%d frames=%d seconds=%.1f shown=%d dropped=%d captures=%d "
                "capture-ms mean=%.2f worst=%.2f underruns=%d audio=%s peak-db=%.1f%s\n",
                scene->width, scene->height, scene->lastFrame + 1, seconds, shown, player.droppedFrames(), captures,
                captures ? player.captureTotalMicroseconds() / 1000.0 / captures : 0.0,
                player.captureWorstMicroseconds() / 1000.0, player.underruns(), voice ? "device" : "none", peak,
                ended ? "" : " (stopped at the time limit)");
    return 0;
}

int histogramMode() {
    auto frame = Media::ImageBuffer::create(DXGI_FORMAT_R8G8B8A8_UNORM, 1920, 1080);
    for (uint32_t y = 0; y < frame->height; ++y)
        for (uint32_t x = 0; x < frame->pitch; ++x) frame->row(y)[x] = uint8_t((x * 7 + y * 13) & 255);
    Media::ImageBuffer bars;
    bars.format = DXGI_FORMAT_R8G8B8A8_UNORM;
    bars.allocate(256, 256, 1024);
    constexpr int kRuns = 20;
    LARGE_INTEGER f, t0, t1, t2;
    QueryPerformanceFrequency(&f);
    double copyMs = 0, computeMs = 0;
    std::shared_ptr<Media::ImageBuffer> copy;
    for (int run = 0; run < kRuns; ++run) {
        QueryPerformanceCounter(&t0);
        copy = Component::HistogramComponent::copyFrame(*frame, nullptr, std::move(copy));
        QueryPerformanceCounter(&t1);
        for (const auto& s : Component::HistogramControl::countAll(*copy))
            Component::HistogramControl::drawBars(s, 0xff6060ffu, bars);
        QueryPerformanceCounter(&t2);
        copyMs += double(t1.QuadPart - t0.QuadPart) * 1000.0 / double(f.QuadPart);
        computeMs += double(t2.QuadPart - t1.QuadPart) * 1000.0 / double(f.QuadPart);
    }
    std::printf("bench-render histogram 1920x1080 runs=%d copy-ms=%.2f compute-ms=%.2f\n", kRuns, copyMs / kRuns,
                computeMs / kRuns);
    return 0;
}

// A stereo 16-bit PCM WAV of interleaved samples.
bool writeWav(const char* path, const std::vector<int16_t>& samples, int rate) {
    std::ofstream out(path, std::ios::binary);
    auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = uint32_t(samples.size() * 2);
    out.write("RIFF", 4), put32(36 + bytes), out.write("WAVEfmt ", 8), put32(16);
    put16(1), put16(2), put32(uint32_t(rate)), put32(uint32_t(rate) * 4), put16(4), put16(16);
    out.write("data", 4), put32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(bytes));
    return bool(out);
}

// Sound objects of WAV files behind volume fades, every frame's sound rendered in order.
int audioMode(const char* outFile, int count, char** wavFiles) {
    System::Singleton<Plugin::InputService>::Holder input;
    input->updateExtTypeList();
    System::Singleton<Cache::CacheSet>::Holder caches;
    System::Singleton<Event::EventService>::Holder events;
    auto& edit = *System::Singleton<Edit::EditService>::instance();
    auto scene = edit.project.getOrCreateScene(1);
    scene->videoRate = 30, scene->videoScale = 1, scene->audioRate = 48000;
    auto first = input->getInputFile(widen(wavFiles[0]), Plugin::kInputAudio);
    if (!first || first->sampleRate <= 0) {
        std::fprintf(stderr, "bench-render: cannot read %s\n", wavFiles[0]);
        return 1;
    }
    const int frames = int(first->audioSampleCount * 30 / first->sampleRate);
    for (int i = 0; i < count; ++i) {
        auto sound = scene->createObject(L"音声ファイル", i, 0, frames - 1);
        for (const auto& item : sound->effects.front()->items)
            if (item->getFilePath()) {
                item->setFilePath(widen(wavFiles[i]));
                break;
            }
        auto fade = std::make_shared<Effect::AudioFadeFilter>();
        fade->fadeIn.setValue(1.0, 0), fade->fadeOut.setValue(2.0, 0);
        sound->effects.push_back(fade);  // filters follow the input and its output
    }
    scene->refreshObjectList();

    System::Singleton<Render::RenderService>::Holder render;
    Render::RenderAudioWorker& worker = render->audioWorker;
    std::vector<int16_t> mix(size_t(Render::RenderAudioWorker::samplePosition(*scene, frames)) * 2);
    std::mutex mutex;
    int rendered = 0;
    const double start = now();
    for (int f = 0; f < frames; ++f)
        worker.requestAudio(Render::RenderTaskType::OneShot, scene->id, f, [&](int32_t frame, Media::AudioBuffer& buffer) {
            const size_t at = size_t(Render::RenderAudioWorker::samplePosition(*scene, frame)) * 2;
            Media::RawAudioBuffer raw;  // 16-bit stereo, as the export writes it
            buffer.convertTo(raw);
            const auto* block = reinterpret_cast<const int16_t*>(raw.data.pointer);
            std::lock_guard lock(mutex);
            const size_t n = std::min(size_t(raw.sampleNum) * 2, mix.size() - std::min(at, mix.size()));
            std::copy_n(block, n, mix.begin() + std::ptrdiff_t(std::min(at, mix.size())));
            ++rendered;
        });
    worker.sectionWorker.waitAll();
    worker.objectWorker.waitAll();
    const double seconds = (now() - start) / 1000.0;
    const bool written = writeWav(outFile, mix, scene->audioRate);
    std::printf("bench-render audio objects=%d frames=%d rendered=%d rate=48000 seconds=%.3f realtime=%.1fx\n", count,
                frames, rendered, seconds, frames / 30.0 / seconds);
    return written && rendered == frames ? 0 : 1;
}

// 50 pictures of 640 x 360 at spread depths, under a lit camera or without one.
int cameraMode(int frames) {
    auto& edit = *System::Singleton<Edit::EditService>::instance();
    auto scene = edit.project.getOrCreateScene(1);
    scene->width = 1920, scene->height = 1080;
    scene->background = {0, 0, 0, 1};
    class Picture : public Effect::EffectBase {
    public:
        Picture() : EffectBase(L"bench picture", Effect::kKindInput, Effect::kMediaVideo) {}
        std::shared_ptr<EffectBase> create() const override { return std::make_shared<Picture>(); }
        Buffer inputVideo(Render::RenderObject&) override {
            auto image = std::make_shared<Media::ResourceBuffer>(640, 360);
            image->clear(0.3f, 0.5f, 0.7f, 1.0f);
            return image;
        }
    };
    auto camera = std::make_shared<Effect::CameraControl>();
    auto fill = [&](bool withCamera) {
        scene->clearAllLayers();
        int layer = 0;
        if (withCamera) {
            auto light = std::make_shared<Effect::CameraLight>();
            light->latitude.setValue(30, 0), light->longitude.setValue(20, 0);
            auto object = scene->createEmptyObject(layer++, 0, 1000);
            object->effects = {camera, light, std::make_shared<Effect::CameraLightAmbient>()};
        }
        for (int i = 0; i < 50; ++i) {
            auto object = scene->createEmptyObject(layer++, 0, 1000);
            auto output = std::make_shared<Effect::VideoOutput>();
            output->x.setValue(-800 + (i * 37) % 1600, 0);
            output->y.setValue(-450 + (i * 53) % 900, 0);
            output->z.setValue(-500 + (i * 97) % 2000, 0);
            output->rotationY.setValue(i * 7 % 60 - 30, 0);
            object->effects = {std::make_shared<Picture>(), output};
        }
        scene->refreshObjectList();
    };
    Render::RenderVideoWorker worker;
    auto measure = [&] {
        auto request = [&](int frame, bool last) {
            worker.requestRenderingFrame(Render::RenderTaskType::OneShot, 1, frame,
                                         [last](int32_t, Media::RenderBuffer& drawn, Anchor::AnchorList&) {
                                             if (last) waitDrawn(drawn);
                                         });
        };
        request(0, true);
        worker.frameWorker.waitAll();
        const double start = now();
        for (int f = 0; f < frames; ++f) request(f, f == frames - 1);
        worker.frameWorker.waitAll();
        return (now() - start) / frames;
    };
    fill(false);
    const double flat = measure();
    fill(true);
    const double lit = measure();
    camera->depthBlur.setValue(5, 0);
    const double blurred = measure();
    std::printf("bench-render camera 1920x1080 objects=50 frames=%d no-camera ms/frame=%.1f lit-shadow ms/frame=%.1f "
                "lit-depth-blur ms/frame=%.1f depth-blur-cost ms=%.1f\n",
                frames, flat, lit, blurred, blurred - lit);
    return 0;
}

// Runs a mode with the services of an opened project, from settings to the edit service.
int withEditServices(const std::function<int()>& mode) {
    int result = 1;
    try {
        System::FileName::initializeVariableList();
        System::Singleton<Setting::SettingService>::Holder settings;
        System::Singleton<Media::ImageService>::Holder images;
        System::Singleton<Media::Direct2DService>::Holder d2d;
        System::Singleton<Media::Direct3DService>::Holder d3d;
        System::Singleton<Resource::ResourceService>::Holder resources;
        System::Singleton<Plugin::ScriptService>::Holder scripts;
        System::Singleton<Effect::EffectService>::Holder effects;
        System::Singleton<Edit::EditService>::Holder edit;
        result = mode();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-render failed: %s\n", e.what());
        return 1;
    }
    CoUninitialize();
    return result;
}

int main(int argc, char** argv) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (argc > 1 && std::string(argv[1]) == "histogram") return histogramMode();
    if (argc > 2 && std::string(argv[1]) == "reader") {
        try {
            System::FileName::initializeVariableList();
            System::Singleton<Setting::SettingService>::Holder settings;
            System::Singleton<Media::ImageService>::Holder images;
            return readerMode(argv[2]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench-render failed: %s\n", e.what());
            return 1;
        }
    }
    if (argc > 3 && std::string(argv[1]) == "playback")
        return withEditServices([&] { return playbackMode(argv[2], argv[3]); });
    if (argc > 1 && std::string(argv[1]) == "camera")
        return withEditServices([&] { return cameraMode(argc > 2 ? std::atoi(argv[2]) : 5); });
    if (argc > 3 && std::string(argv[1]) == "audio")
        return withEditServices([&] { return audioMode(argv[2], argc - 3, argv + 3); });
    const bool textMode = argc > 1 && std::string(argv[1]) == "text";
    const int frames = argc > 1 && !textMode ? std::atoi(argv[1]) : 30;
    if (argc > 2 && !textMode) blendEvery = std::atoi(argv[2]);
    try {
        System::FileName::initializeVariableList();
        System::Singleton<Setting::SettingService>::acquire();
        System::Singleton<Media::ImageService>::acquire();
        System::Singleton<Media::Direct2DService>::acquire();
        System::Singleton<Media::Direct3DService>::acquire();
        System::Singleton<Resource::ResourceService>::acquire();
        System::Singleton<Plugin::ScriptService>::acquire();
        System::Singleton<Effect::EffectService>::acquire();
        System::Singleton<Edit::EditService>::acquire();
        if (textMode) {
            int passes = argc > 2 ? std::atoi(argv[2]) : 5;
            // The decorated pass split into its parts shows where its time goes.
            const double fill = textPass(0, 0, passes), decorated = textPass(0.075f, 0.5f, passes);
            const double outline = textPass(0.075f, 0, passes), shadow = textPass(0, 0.5f, passes);
            const double layout = textPass(0, 0, passes, false);
            std::printf("bench-render text chars=1000 size=40 fill ms/pass=%.1f decorated ms/pass=%.1f "
                        "outline-only ms/pass=%.1f shadow-only ms/pass=%.1f measure-only ms/pass=%.1f\n",
                        fill, decorated, outline, shadow, layout);
        } else {
            auto& edit = *System::Singleton<Edit::EditService>::instance();
            auto scene = edit.project.getOrCreateScene(1);
            scene->width = 1920, scene->height = 1080;
            scene->background = {0, 0, 0, 1};
            Render::RenderVideoWorker worker;
            std::string line = "bench-render 1920x1080 frames=" + std::to_string(frames);
            auto measure = [&] {
                auto request = [&](int frame, bool last) {
                    worker.requestRenderingFrame(Render::RenderTaskType::OneShot, 1, frame,
                                                 [last](int32_t, Media::RenderBuffer& drawn, Anchor::AnchorList&) {
                                                     if (last) waitDrawn(drawn);
                                                 });
                };
                request(0, true);  // warm-up: shaders, states, first textures
                worker.frameWorker.waitAll();
                draws = 0;
                double start = now();
                for (int f = 0; f < frames; ++f) request(f, f == frames - 1);
                worker.frameWorker.waitAll();
                return (now() - start) / frames;
            };
            double plain500 = 0;
            for (int count : {1, 50, 500}) {
                fillScene(*scene, count);
                const double ms = measure();
                if (count == 500) plain500 = ms;
                char part[96];
                std::snprintf(part, sizeof part, " objects=%d ms/frame=%.2f draws/frame=%.1f", count, ms,
                              double(draws) / frames);
                line += part;
            }
            for (const char* runtime : {"luaJIT", "lua"}) {
                auto animation = animationTemplate(runtime);
                fillScene(*scene, 500, animation.get());
                const double ms = measure();
                char part[128];
                std::snprintf(part, sizeof part, " %s-scripts=500 ms/frame=%.2f added-ms=%.2f us/run=%.1f", runtime, ms,
                              ms - plain500, (ms - plain500) * 1000.0 / 500);
                line += part;
            }
            std::printf("%s\n", line.c_str());
        }
        System::Singleton<Edit::EditService>::release();
        System::Singleton<Effect::EffectService>::release();
        System::Singleton<Plugin::ScriptService>::release();
        System::Singleton<Resource::ResourceService>::release();
        System::Singleton<Media::Direct3DService>::release();
        System::Singleton<Media::Direct2DService>::release();
        System::Singleton<Media::ImageService>::release();
        System::Singleton<Setting::SettingService>::release();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-render failed: %s\n", e.what());
        return 1;
    }
    CoUninitialize();
    return 0;
}
