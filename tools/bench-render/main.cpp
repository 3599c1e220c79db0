// Renders frames of a 1920x1080 scene with 1, 50 and 500 drawn objects through the video render
// worker (walk, object tasks, outputs with a turned and scaled placement) and prints one line with
// the milliseconds (until the device has drawn them) and the draws per frame of each; then the 500 objects each with a ten-line,
// three-track animation script on each Lua runtime, with the microseconds a script run adds.
// With "text" as first argument it instead draws 1,000 characters of DejaVu Sans at 40 px into a
// 1920x1080 buffer, filled, then with outline and shadow, then with each alone, then only measured,
// and prints the milliseconds per pass.
// With "model N [LOADS]" it loads an OBJ grid of 2 N N triangles through the model cache with an
// empty store each time and prints the milliseconds per load.
// With "large-text LINES COLUMNS [OUTLINE]" it measures and draws a text of LINES lines of COLUMNS
// characters once into a buffer of its size and prints the milliseconds of each pass.
// With "reader FILE" it reads every frame of a video file through the input service's readers
// and prints the frames per second.
// With "playback PROJECT WAV" it opens the project, adds the WAV file as a sound object on the
// first free layer over the whole scene and plays the edit scene once through the preview player,
// its timer and the message loop, then prints the frames shown and dropped, the milliseconds per
// picture capture and the sound underruns. Without an audio device it plays silently.
// With "histogram" it times, for a 1920x1080 R8G8B8A8 frame, the histogram window's copy on the
// user-interface thread and its worker's four histograms with their bars.
// With "script [FRAMES]" it times script drawing and script pixel work at 1920x1080: a custom
// object drawing a 64x64 image 1000 times with obj.draw against 1000 timeline objects of that
// image, an obj.pixelshader inversion against the built-in inversion (the shader's first compile
// printed apart), and a round trip of the image through obj.getpixeldata and obj.putpixeldata.
// With "figures FRAMES" it renders twenty 400x400 figure objects on the 1920x1080 scene (built-in
// figures filled and outlined, two SVG files) and prints the milliseconds per frame, then per frame
// whose figures are all drawn anew, per drawing of the figures alone and of their textures; then it loads
// an OBJ file of 100,000 triangles through the model cache and prints the milliseconds per load.
// With "audio OUT.wav WAV..." it makes a 48 kHz, 30 fps scene as long as the first WAV with each
// WAV as a sound object over the whole scene behind a volume fade, renders every frame's sound
// through the audio render worker as an export does, writes the mix as a 16-bit WAV and prints
// the seconds.
// With "transition [FRAMES]" it renders the 50-object scene with a cross-fade scene change below
// its layers and prints the milliseconds per frame outside and inside the transition (the before
// picture is a second walk of the layers above) and their ratio.
// With "anchors [FRAMES]" it renders 500 small pictures and a focus object moving over 50 sections
// as plain frames and as edit-preview frames with their anchors, and prints the anchors' cost.
// The transition mode then times a blurred pattern wipe the same way.
// With "particles [FRAMES]" it renders a particle output at its bound of 10000 particles of a
// 64x64 picture and prints the milliseconds per frame and, apart, per building of the list.
#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/EventService.h"
#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "effect/EffectService.h"
#include "effects/object/AudioEffects.h"
#include "effects/object/InputEffects.h"
#include "media/ModelBuffer.h"
#include "render/ModelCache.h"
#include "render/RenderObject.h"
#include "effects/object/CameraEffects.h"
#include "effects/object/ControlEffects.h"
#include "effects/object/OutputEffects.h"
#include "effects/object/ParticleOutput.h"
#include "effects/object/TransitionEffects.h"
#include "media/Direct2DService.h"
#include "media/ImageBuffer.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/Shader.h"
#include "media/ResourceService.h"
#include "media/TextDraw.h"
#include "media/VertexList.h"
#include "media/XAudio2Service.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "render/CacheInstance.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "render/StillPictureCache.h"
#include "script/ScriptEffect.h"
#include "script/ScriptService.h"
#include "ui/tools/HistogramComponent.h"
#include "window/WindowService.h"

namespace {

std::atomic<int> draws{0};
int blendEvery = 3;  // every third object adds instead of covering

// A square picture made on the GPU (128 x 128 unless told), counted as one draw when it reaches the output.
class SolidInput : public Effect::EffectBase {
public:
    explicit SolidInput(uint32_t side = 128) : EffectBase(L"bench solid", Effect::kKindInput, Effect::kMediaVideo), side_(side) {}
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<SolidInput>(side_); }
    Buffer inputVideo(Render::RenderObject&) override {
        auto image = std::make_shared<Media::ResourceBuffer>(side_, side_);
        image->clear(0.3f, 0.5f, 0.7f, 0.8f);
        ++draws;
        return image;
    }

private:
    uint32_t side_;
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

// A large text, LINES lines of COLUMNS characters of DejaVu Sans at 34 px, measured and drawn once
// into a buffer of its own size (as the text object does), each pass timed until the device has
// drawn it.
int largeTextMode(int lines, int columns, float outline) {
    std::wstring text;
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < columns; ++i) text += wchar_t(L'A' + (line * columns + i) % 58);
        text += L'\n';
    }
    Media::TextDraw::Params p;
    p.text = text, p.family = L"DejaVu Sans", p.size = 34, p.outlineRatio = outline;
    Media::TextDraw draw(p);
    double start = now();
    draw.layoutText(nullptr);
    const double measure = now() - start;
    const auto width = uint32_t(std::ceil(draw.marginLeft + draw.extentX + draw.marginRight));
    const auto height = uint32_t(std::ceil(draw.marginTop + draw.extentY + draw.marginBottom));
    if (width > Media::kMaxBufferSize || height > Media::kMaxBufferSize) {
        std::fprintf(stderr, "bench-render: %ux%u is larger than a texture\n", width, height);
        return 1;
    }
    Media::ResourceBuffer image(width, height);
    image.clear(0, 0, 0, 0);
    start = now();
    draw.draw(image);
    Media::CpuAccessBuffer pixel(1, 1, DXGI_FORMAT(image.format));
    const D3D11_BOX box{0, 0, 0, 1, 1, 1};
    Media::Direct3DService::Get().context->CopySubresourceRegion(pixel.texture.Get(), 0, 0, 0, 0, image.texture.Get(), 0,
                                                                 &box);
    { Media::CpuAccessBuffer::MappedScope mapped(pixel); }
    const double drawing = now() - start;
    std::printf("bench-render large-text chars=%d size=34 outline=%.3f image=%ux%u measure ms=%.1f draw ms=%.1f\n",
                lines * columns, outline, width, height, measure, drawing);
    return 0;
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

// A script effect made as the registry makes it.
template <class T>
std::shared_ptr<T> scriptTemplate(const char* text) {
    auto templ = std::make_shared<T>(L"bench script");
    templ->createResource();
    templ->setScript({L"bench script", text}, System::FileName::expanded(L"%Script%"), nullptr, nullptr);
    return templ;
}

template <class T>
std::shared_ptr<T> scriptInstance(const std::shared_ptr<T>& templ) {
    auto instance = std::static_pointer_cast<T>(templ->create());
    instance->shareResource(*templ);
    return instance;
}

// Milliseconds per frame of frames [first, first + count) of scene 1 until the last is drawn.
double msPerFrame(Render::RenderVideoWorker& worker, int first, int count) {
    auto request = [&](int frame, bool last) {
        worker.requestRenderingFrame(Render::RenderTaskType::OneShot, 1, frame,
                                     [last](int32_t, Media::RenderBuffer& drawn, Anchor::AnchorList&) {
                                         if (last) waitDrawn(drawn);
                                     });
    };
    request(first, true);  // warm-up: shaders, states, first textures
    worker.frameWorker.waitAll();
    const double start = now();
    for (int f = 0; f < count; ++f) request(first + f, f == count - 1);
    worker.frameWorker.waitAll();
    return (now() - start) / count;
}

double framesOf(Render::RenderVideoWorker& worker, int frames) { return msPerFrame(worker, 0, frames); }

// Milliseconds per call of a filter over a 1920x1080 image, the device's work included.
double filterPass(Effect::EffectBase& filter, Render::RenderObject& context, int passes, double* first = nullptr) {
    auto image = std::make_shared<Media::ResourceBuffer>(1920, 1080);
    image->clear(0.2f, 0.4f, 0.6f, 1.0f);
    Media::RenderBuffer probe(Media::Direct3DService::Get().pixelFormat);
    auto once = [&] {
        Render::Buffer out = filter.filterVideo(context, std::shared_ptr<Media::ResourceBuffer>(image->clone()));
        if (!out) throw std::runtime_error("the filter gave no image");
        Media::CpuAccessBuffer pixel(1, 1, DXGI_FORMAT(out->format));
        const D3D11_BOX box{0, 0, 0, 1, 1, 1};
        Media::Direct3DService::Get().context->CopySubresourceRegion(pixel.texture.Get(), 0, 0, 0, 0, out->texture.Get(), 0, &box);
        Media::CpuAccessBuffer::MappedScope mapped(pixel);
    };
    double start = now();
    once();
    if (first) *first = now() - start;
    start = now();
    for (int i = 0; i < passes; ++i) once();
    return (now() - start) / passes;
}

int scriptMode(int frames) {
    auto& edit = *System::Singleton<Edit::EditService>::instance();
    auto scene = edit.project.getOrCreateScene(1);
    scene->width = 1920, scene->height = 1080;
    scene->background = {0, 0, 0, 1};
    Render::RenderVideoWorker worker;

    // 1000 timeline objects of a 64x64 image against one custom object drawing it 1000 times.
    scene->clearAllLayers();
    for (int i = 0; i < 1000; ++i) {
        auto object = scene->createEmptyObject(i, 0, 1000);
        auto output = std::make_shared<Effect::VideoOutput>();
        output->x.setValue(-800 + (i * 37) % 1600, 0);
        output->y.setValue(-450 + (i * 53) % 900, 0);
        object->effects = {std::make_shared<SolidInput>(64), output};
    }
    scene->refreshObjectList();
    const double timeline = framesOf(worker, frames);
    auto drawing = scriptTemplate<Effect::ScriptInput>(
        "obj.load('plane', 64, 64, 0x4d80b3)\n"
        "for i = 0, 999 do obj.draw(-800 + (i * 37) % 1600, -450 + (i * 53) % 900) end\n");
    scene->clearAllLayers();
    auto object = scene->createEmptyObject(0, 0, 1000);
    object->effects = {scriptInstance(drawing), std::make_shared<Effect::VideoOutput>()};
    scene->refreshObjectList();
    const double scripted = framesOf(worker, frames);

    // The inversion as a script shader and as the built-in effect, and the pixel-data round trip.
    Render::RenderObject context;
    context.scene = scene.get();
    context.setObject(object);
    context.targets = std::make_shared<Render::ObjectList>(Render::ObjectList{object});
    auto inverting = scriptInstance(scriptTemplate<Effect::ScriptFilter>(
        "--[[pixelshader@Invert:\nTexture2D<float4> src : register(t0);\n"
        "float4 Invert(float4 p : SV_Position) : SV_Target { float4 c = src.Load(int3(p.xy, 0)); return float4(c.a - c.rgb, c.a); }\n]]\n"
        "obj.pixelshader('Invert', 'object', 'object')\n"));
    double compile = 0;
    const double shader = filterPass(*inverting, context, 20, &compile);
    auto builtin = System::Singleton<Effect::EffectService>::instance()->createEffect(L"反転");
    builtin->findItem(L"輝度反転")->fromString("1");
    const double invert = filterPass(*builtin, context, 20);
    auto roundTrip = scriptInstance(scriptTemplate<Effect::ScriptFilter>(
        "local d, w, h = obj.getpixeldata('object')\nobj.putpixeldata('object', d, w, h)\n"));
    const double pixels = filterPass(*roundTrip, context, 10);

    std::printf("bench-render script 1920x1080 frames=%d timeline-1000x64 ms/frame=%.2f obj.draw-1000x64 ms/frame=%.2f "
                "ratio=%.2f (target <= 1.5) pixelshader-invert ms=%.2f first-with-compile ms=%.1f builtin-invert ms=%.2f "
                "ratio=%.2f (target <= 1.2) pixeldata-roundtrip ms=%.1f (target < 50)\n",
                frames, timeline, scripted, scripted / timeline, shader, compile, invert, shader / invert, pixels);
    return 0;
}

// Runs a mode with the services of an opened project, from settings to the edit service.
// An input of a plain blue-grey picture of a fixed size.
class BenchPicture : public Effect::EffectBase {
public:
    BenchPicture(uint32_t width, uint32_t height)
        : EffectBase(L"bench picture", Effect::kKindInput, Effect::kMediaVideo), width_(width), height_(height) {}
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<BenchPicture>(width_, height_); }
    Buffer inputVideo(Render::RenderObject&) override {
        auto image = std::make_shared<Media::ResourceBuffer>(width_, height_);
        image->clear(0.3f, 0.5f, 0.7f, 1.0f);
        return image;
    }

private:
    uint32_t width_, height_;
};

// A grid of n x n squares (2 n n triangles) with normals and texture coordinates, one unit per
// square, turned into an OBJ file.
void writeGridModel(const std::wstring& path, int n, double unit) {
    std::ofstream out(path.c_str());
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            out << "v " << x * unit << ' ' << y * unit << ' ' << ((x * y) % 7) * 0.1 * unit << "\nvt " << x / double(n)
                << ' ' << y / double(n) << '\n';
    out << "vn 0 0 1\n";
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = y * (n + 1) + x + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
            out << "f " << a << '/' << a << "/1 " << b << '/' << b << "/1 " << c << '/' << c << "/1 " << d << '/' << d
                << "/1\n";
        }
}

// 50 pictures of 640 x 360 at spread depths, under a lit camera or without one; then a model of
// 100,352 triangles under the same camera.
int cameraMode(int frames) {
    auto& edit = *System::Singleton<Edit::EditService>::instance();
    auto scene = edit.project.getOrCreateScene(1);
    scene->width = 1920, scene->height = 1080;
    scene->background = {0, 0, 0, 1};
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
            object->effects = {std::make_shared<BenchPicture>(640, 360), output};
        }
        scene->refreshObjectList();
    };
    Render::RenderVideoWorker worker;
    auto measure = [&] { return msPerFrame(worker, 0, frames); };
    fill(false);
    const double flat = measure();
    fill(true);
    const double lit = measure();
    camera->depthBlur.setValue(5, 0);
    const double blurred = measure();
    camera->depthBlur.setValue(0, 0);

    // The model, 1000 pixels wide, in colour: its meshes go straight into the frame.
    System::Singleton<Plugin::InputService>::Holder input;
    System::Singleton<Cache::CacheSet>::Holder caches;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring modelPath = std::wstring(temp) + L"kelvra2-bench-camera-grid.obj";
    writeGridModel(modelPath, 224, 10.0 / 224);
    scene->clearAllLayers();
    auto light = std::make_shared<Effect::CameraLight>();
    light->latitude.setValue(30, 0), light->longitude.setValue(20, 0);
    scene->createEmptyObject(0, 0, 1000)->effects = {camera, light, std::make_shared<Effect::CameraLightAmbient>()};
    auto model = std::make_shared<Effect::ModelLoad>();
    model->file.path = modelPath;
    auto output = std::make_shared<Effect::VideoOutput>();
    output->x.setValue(-500, 0), output->y.setValue(-500, 0);
    output->rotationX.setValue(20, 0);
    scene->createEmptyObject(1, 0, 1000)->effects = {model, output};
    scene->refreshObjectList();
    const double modelMs = measure();
    light->castShadow.value = false;
    const double modelNoShadow = measure();
    scene->getLayerObjectList(0).objects.front()->effects = {camera};
    const double modelUnlit = measure();
    DeleteFileW(modelPath.c_str());
    std::printf("bench-render camera 1920x1080 objects=50 frames=%d no-camera ms/frame=%.1f lit-shadow ms/frame=%.1f "
                "(target <= 150) lit-depth-blur ms/frame=%.1f depth-blur-cost ms=%.1f model-100352-triangles-lit "
                "ms/frame=%.1f (target <= 100) model-lit-no-shadow ms/frame=%.1f model-unlit ms/frame=%.1f\n",
                frames, flat, lit, blurred, blurred - lit, modelMs, modelNoShadow, modelUnlit);
    return 0;
}

int transitionMode(int frames) {
    auto& edit = *System::Singleton<Edit::EditService>::instance();
    auto scene = edit.project.getOrCreateScene(1);
    scene->width = 1920, scene->height = 1080;
    scene->background = {0, 0, 0, 1};
    fillScene(*scene, 50);
    auto change = std::make_shared<Effect::SceneChange>();  // kind 0: cross-fade
    scene->createEmptyObject(50, 500, 500 + frames - 1)->effects = {change};
    scene->refreshObjectList();
    Render::RenderVideoWorker worker;
    const double outside = msPerFrame(worker, 0, frames);
    const double inside = msPerFrame(worker, 500, frames);
    std::printf("bench-render transition 1920x1080 objects=50 frames=%d outside ms/frame=%.2f "
                "cross-fade ms/frame=%.2f ratio=%.2f\n",
                frames, outside, inside, inside / outside);
    // The first pattern wipe, its edge blurred: the mask is one more pass over the frame.
    change->kind.value = int32_t(Effect::SceneChange::transitions().size());
    change->blur.setValue(20, 0);
    const double wiped = msPerFrame(worker, 500, frames);
    std::printf("bench-render transition 1920x1080 objects=50 frames=%d outside ms/frame=%.2f "
                "blurred-pattern-wipe ms/frame=%.2f ratio=%.2f (target <= 2.5)\n",
                frames, outside, wiped, wiped / outside);
    return 0;
}

// A particle output at its bound of 10000 particles of a 64x64 picture on the 1920x1080 scene:
// milliseconds per rendered frame, and apart the building of the particle list alone.
int particleMode(int frames) {
    auto& edit = *System::Singleton<Edit::EditService>::instance();
    auto scene = edit.project.getOrCreateScene(1);
    scene->width = 1920, scene->height = 1080;
    scene->background = {0, 0, 0, 1};
    scene->clearAllLayers();
    auto particles = std::make_shared<Effect::ParticleOutput>();
    particles->rate.setValue(500, 0);
    particles->spread.setValue(360, 0);
    particles->speed.setValue(100, 0);
    particles->transparencySpeed.setValue(2, 0);
    auto object = scene->createEmptyObject(0, 0, 3000);
    object->effects = {std::make_shared<BenchPicture>(64, 64), particles};
    scene->refreshObjectList();
    const int first = 30 * scene->videoRate / scene->videoScale;  // 30 s: 15000 emitted
    Render::RenderVideoWorker worker;
    const double frameMs = msPerFrame(worker, first, frames);

    Render::RenderObject context;
    context.scene = scene.get();
    auto shape = Media::VertexListQuadPosUv::getCenteredQuad(64, 64);
    size_t alive = 0;
    const double start = now();
    for (int f = 0; f < frames; ++f) {
        context.frame = first + f;
        context.time = first + f;
        context.setObject(object);
        auto list = particles->emitParticles(context, *shape);
        alive = dynamic_cast<Media::VertexListQuadPosUv&>(*list).vertices.size() / 4;
    }
    const double listMs = (now() - start) / frames;
    std::printf("bench-render particles 1920x1080 image=64x64 particles=%zu frames=%d ms/frame=%.2f (target <= 40) "
                "list ms/frame=%.2f\n",
                alive, frames, frameMs, listMs);
    return 0;
}

// 500 pictures and a focus object whose X moves over 50 sections, rendered as plain frames and as
// edit-preview frames that publish anchors; the difference is the anchors' cost per frame.
int anchorMode(int frames) {
    auto& edit = *System::Singleton<Edit::EditService>::instance();
    auto scene = edit.project.getOrCreateScene(1);
    scene->width = 1920, scene->height = 1080;
    scene->background = {0, 0, 0, 1};
    scene->clearAllLayers();
    for (int i = 0; i < 500; ++i) {
        auto object = scene->createEmptyObject(i, 0, 1000);
        auto output = std::make_shared<Effect::VideoOutput>();
        output->x.setValue(-900 + (i * 37) % 1800, 0);
        output->y.setValue(-500 + (i * 53) % 1000, 0);
        object->effects = {std::make_shared<BenchPicture>(64, 36), output};
    }
    auto focus = scene->createEmptyObject(500, 0, 1000);
    auto output = std::make_shared<Effect::VideoOutput>();
    for (int b = 1; b < 50; ++b) focus->sections.push_back(b * 20);
    output->x.setMovement(Effect::EffectService::current().findMovement(L"直線移動").movement.get());
    output->x.values.clear();
    for (int p = 0; p <= 50; ++p) output->x.values.push_back((p % 2 ? 400 : -400) * output->x.scale);
    focus->effects = {std::make_shared<BenchPicture>(64, 36), output};
    scene->refreshObjectList();
    scene->focus = focus;
    edit.publishSettingView({focus, 0});
    Render::RenderVideoWorker worker;
    size_t published = 0;
    // One frame at a time (the preview keeps only the latest of the requests it waits on), the
    // two kinds in turn so that the machine's load falls on both alike; medians of the times.
    auto once = [&](Render::RenderTaskType type, int frame) {
        const double start = now();
        worker.requestRenderingFrame(type, 1, frame, [&](int32_t, Media::RenderBuffer& drawn, Anchor::AnchorList& anchors) {
            waitDrawn(drawn);
            published = anchors.size();
        });
        worker.frameWorker.waitAll();
        return now() - start;
    };
    once(Render::RenderTaskType::OneShot, 10);
    once(Render::RenderTaskType::EditPreview, 10);
    std::vector<double> plainTimes, anchoredTimes, costs;
    for (int f = 0; f < frames; ++f) {
        plainTimes.push_back(once(Render::RenderTaskType::OneShot, 10 + f));
        anchoredTimes.push_back(once(Render::RenderTaskType::EditPreview, 10 + f));
        costs.push_back(anchoredTimes.back() - plainTimes.back());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double plain = median(plainTimes), anchored = median(anchoredTimes);
    // The anchors' own work, apart from the drawing: every output's hook as the walk calls it.
    Media::RenderBuffer target(Media::Direct3DService::Get().pixelFormat);
    target.width = 1920, target.height = 1080;
    std::vector<double> hookTimes;
    for (int f = 0; f < frames; ++f) {
        Anchor::AnchorList list;
        const double start = now();
        for (int layer = 0; layer <= 500; ++layer) {
            const auto& object = scene->getLayerObjectList(layer).objects.front();
            Render::RenderObject context;
            context.scene = scene.get();
            context.frame = 10 + f, context.time = 10.0 + f;
            context.setObject(object);
            context.targets = std::make_shared<Render::ObjectList>(Render::ObjectList{object});
            context.baseView.target = &target;
            context.anchorList = &list;
            object->effects[1]->drawAnchor(context, 64, 36);
        }
        hookTimes.push_back(now() - start);
    }
    edit.publishSettingView({});
    std::printf("bench-render anchors 1920x1080 objects=501 sections=50 frames=%d anchors=%zu plain ms/frame=%.2f "
                "edit-preview ms/frame=%.2f anchor-cost ms=%.2f anchor-hooks ms/frame=%.3f target<=1.0\n",
                frames, published, plain, anchored, median(costs), median(hookTimes));
    return 0;
}

// Twenty figure objects side by side, then loads of a 100,000-triangle model (see the header).
int figureMode(int frames) {
    auto& edit = *System::Singleton<Edit::EditService>::instance();
    auto sceneRef = edit.project.getOrCreateScene(1);
    Edit::Scene& scene = *sceneRef;
    scene.width = 1920, scene.height = 1080;
    scene.background = {0, 0, 0, 1};
    Render::RenderVideoWorker worker;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"kelvra2-bench-figures\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring svgFiles[2] = {folder + L"star.svg", folder + L"logo.svg"};
    std::ofstream(svgFiles[0].c_str()) << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">"
                                          "<path d=\"M50,5 L61,39 L97,39 L68,61 L79,95 L50,74 L21,95 L32,61 L3,39 L39,39 Z\"/></svg>";
    std::ofstream(svgFiles[1].c_str()) << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">"
                                          "<circle cx=\"50\" cy=\"50\" r=\"45\" fill=\"#336699\"/>"
                                          "<rect x=\"25\" y=\"25\" width=\"50\" height=\"50\" rx=\"8\" fill=\"#ffcc00\"/>"
                                          "<path d=\"M30,70 Q50,20 70,70\" stroke=\"white\" stroke-width=\"6\" fill=\"none\"/></svg>";
    scene.clearAllLayers();
    for (int i = 0; i < 20; ++i) {
        auto object = scene.createEmptyObject(i, 0, 1000);
        auto figure = std::make_shared<Effect::FigureLoad>();
        figure->size.setValue(400, 0);
        if (i >= 18) {
            figure->figure.setFilePath(svgFiles[i - 18]);
        } else {
            figure->figure.key = 1 + i % 7;
            figure->lineWidth.setValue(i % 2 ? 4000 : 20, 0);  // filled and outlined
        }
        auto output = std::make_shared<Effect::VideoOutput>();
        output->x.setValue(-760 + (i % 5) * 380, 0);
        output->y.setValue(-400 + (i / 5) * 260, 0);
        object->effects = {figure, output};
    }
    scene.refreshObjectList();
    auto request = [&](int frame, bool last) {
        worker.requestRenderingFrame(Render::RenderTaskType::OneShot, 1, frame,
                                     [last](int32_t, Media::RenderBuffer& drawn, Anchor::AnchorList&) {
                                         if (last) waitDrawn(drawn);
                                     });
    };
    request(0, true);
    worker.frameWorker.waitAll();
    double start = now();
    for (int f = 0; f < frames; ++f) request(f, f == frames - 1);
    worker.frameWorker.waitAll();
    const double frameMs = (now() - start) / frames;
    // Every figure drawn anew for each frame, as figures whose values change every frame are.
    auto& kept = Render::StillPictureCache::instance();
    start = now();
    for (int f = 0; f < frames; ++f) {
        kept.clear();
        request(f, true);
        worker.frameWorker.waitAll();
    }
    const double drawnMs = (now() - start) / frames;
    // Where a drawn frame's time goes: the figures' own drawing, and of it the new textures.
    Render::RenderObject context;
    context.scene = &scene;
    std::vector<std::shared_ptr<Effect::FigureLoad>> figures;
    for (int layer = 0; layer < 20; ++layer)
        for (const auto& object : scene.getLayerObjectList(layer).objects)
            figures.push_back(std::static_pointer_cast<Effect::FigureLoad>(object->effects[0]));
    const auto waitTexture = [](Media::ResourceBuffer& buffer) {
        Media::CpuAccessBuffer pixel(1, 1, DXGI_FORMAT(buffer.format));
        const D3D11_BOX box{0, 0, 0, 1, 1, 1};
        Media::Direct3DService::Get().context->CopySubresourceRegion(pixel.texture.Get(), 0, 0, 0, 0,
                                                                     buffer.texture.Get(), 0, &box);
        Media::CpuAccessBuffer::MappedScope mapped(pixel);
    };
    start = now();
    for (int f = 0; f < frames; ++f) {
        kept.clear();
        std::shared_ptr<Media::ResourceBuffer> last;
        for (const auto& figure : figures) last = figure->stillPicture(context);
        if (last) waitTexture(*last);
    }
    const double drawMs = (now() - start) / frames;
    start = now();
    for (int f = 0; f < frames; ++f) {
        std::unique_ptr<Media::ResourceBuffer> last;
        for (size_t i = 0; i < figures.size(); ++i) {
            last = std::make_unique<Media::ResourceBuffer>(400, 400);
            last->clear(0, 0, 0, 0);
        }
        waitTexture(*last);
    }
    const double textureMs = (now() - start) / frames;

    // A grid of 224 x 224 squares (100,352 triangles) with normals and texture coordinates.
    const std::wstring model = folder + L"grid.obj";
    writeGridModel(model, 224, 1);
    Cache::ModelCache cache;
    const int loads = 3;
    size_t triangles = 0;
    start = now();
    for (int i = 0; i < loads; ++i) {
        cache.store().clear();
        auto loaded = cache.get(model, i % 2 == 1);
        triangles = loaded ? loaded->meshes[0].vertices.size() / 3 : 0;
    }
    const double loadMs = (now() - start) / loads;
    std::printf("bench-render figures 1920x1080 objects=20 size=400 svg=2 frames=%d ms/frame=%.2f target<=50 "
                "drawn-each-frame ms/frame=%.2f figure-draw-ms/frame=%.2f texture-ms/frame=%.2f\n",
                frames, frameMs, drawnMs, drawMs, textureMs);
    std::printf("bench-render model triangles=%zu loads=%d ms/load=%.1f\n", triangles, loads, loadMs);
    for (const auto& file : {svgFiles[0], svgFiles[1], model}) DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}

// Loads an OBJ grid of 2 n n triangles through the model cache with an empty store, as every frame
// does for a model larger than the cache, and prints the milliseconds per load.
int modelMode(int n, int loads) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring model = std::wstring(temp) + L"kelvra2-bench-model-grid.obj";
    writeGridModel(model, n, 1);
    Cache::ModelCache cache;
    size_t triangles = 0;
    const double start = now();
    for (int i = 0; i < loads; ++i) {
        cache.store().clear();
        auto loaded = cache.get(model, false);
        triangles = loaded ? loaded->meshes[0].vertices.size() / 3 : 0;
    }
    std::printf("bench-render model triangles=%zu loads=%d ms/load=%.1f\n", triangles, loads, (now() - start) / loads);
    DeleteFileW(model.c_str());
    return triangles ? 0 : 1;
}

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
    if (argc > 1 && std::string(argv[1]) == "figures")
        return withEditServices([&] { return figureMode(argc > 2 ? std::atoi(argv[2]) : 30); });
    if (argc > 1 && std::string(argv[1]) == "script")
        return withEditServices([&] { return scriptMode(argc > 2 ? std::atoi(argv[2]) : 10); });
    if (argc > 1 && std::string(argv[1]) == "transition")
        return withEditServices([&] { return transitionMode(argc > 2 ? std::atoi(argv[2]) : 30); });
    if (argc > 1 && std::string(argv[1]) == "anchors")
        return withEditServices([&] { return anchorMode(argc > 2 ? std::atoi(argv[2]) : 30); });
    if (argc > 1 && std::string(argv[1]) == "camera")
        return withEditServices([&] { return cameraMode(argc > 2 ? std::atoi(argv[2]) : 5); });
    if (argc > 3 && std::string(argv[1]) == "audio")
        return withEditServices([&] { return audioMode(argv[2], argc - 3, argv + 3); });
    if (argc > 2 && std::string(argv[1]) == "model")
        return withEditServices([&] { return modelMode(std::atoi(argv[2]), argc > 3 ? std::atoi(argv[3]) : 3); });
    if (argc > 1 && std::string(argv[1]) == "particles")
        return withEditServices([&] { return particleMode(argc > 2 ? std::atoi(argv[2]) : 30); });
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
        if (argc > 3 && std::string(argv[1]) == "large-text")
            return largeTextMode(std::atoi(argv[2]), std::atoi(argv[3]), argc > 4 ? float(std::atof(argv[4])) : 0.0f);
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
