/*
 * Draws a sound as a waveform or spectrum picture. preInputVideo obtains the sound ahead of
 * drawing, from the chosen file or else from the scene's own audio; inputVideo picks it up,
 * waiting for scene audio still being rendered, and has it turned into a row of floats. draw
 * uploads that row as a texture one texel high and lets one pixel shader pass paint the picture.
 * The passes are shared among instances through a common resource.
 */
#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>

#include "core/BaseMenu.h"
#include "core/FileName.h"
#include "core/Singleton.h"
#include "effect/SettingPanelHooks.h"
#include "effects/object/InputEffects.h"
#include "effects/object/WaveformMirror.h"
#include "effects/object/WaveformSpectrum.h"
#include "effects/object/WaveformWave.h"
#include "media/AudioBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/Shader.h"
#include "project/Scene.h"
#include "project/UpdateSection.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderObject.h"
#include "render/RenderService.h"

namespace Effect {

// The three passes: waveform, spectrum, mirrored spectrum. Made at the first drawing: the
// registry makes the class resource before the device exists.
struct WaveImageInput::CommonResource {
    std::unique_ptr<Media::PixelShader[]> passes;
    std::once_flag loaded;
    Media::PixelShader& pass(int index) {
        // Other threads wait here while one loads. The array is filled locally and moved in last,
        // so if a load throws, passes stays null, the flag stays open and the next call tries
        // again.
        std::call_once(loaded, [this] {
            auto made = std::make_unique<Media::PixelShader[]>(3);
            made[0].loadFromMemory(kShaderWaveformWave, sizeof kShaderWaveformWave);
            made[1].loadFromMemory(kShaderWaveformSpectrum, sizeof kShaderWaveformSpectrum);
            made[2].loadFromMemory(kShaderWaveformMirror, sizeof kShaderWaveformMirror);
            passes = std::move(made);
        });
        return passes[size_t(index)];
    }
};

namespace {

constexpr int32_t kMaxUpload = 8000;  // samples or bands per frame
// Indexes into the array that CommonResource::pass fills; they must keep its loading order.
constexpr int kWavePass = 0, kSpectrumPass = 1, kMirrorPass = 2;

}  // namespace

WaveImageInput::WaveImageInput()
    : BuiltinEffect(kKindInput, kMediaVideo, L"カスタムオブジェクト"),
      file(items, L"ファイル", readerFileFilter(2)),
      preset(items, L"波形のプリセット", [this] {
          Window::BaseMenu menu;
          buildPresetMenu(menu);
          if (settingPanelHooks.showMenu) settingPanelHooks.showMenu(menu);
      }) {
    // The item order of the panel puts the file between the volume and the colour.
    initialize(2, &position, &speed, &file, nullptr);
    speed.notify = 1;
    file.notify = 1;
    file.emptyText = L"現在のシーンの音声";  // without a file the scene's own sound is drawn
    preset.layout[0] = 0.0f, preset.layout[1] = 0.333f;
    spectrum.layout[0] = 0.333f, spectrum.layout[1] = 0.667f;
    mirror.layout[0] = 0.667f, mirror.layout[1] = 1.0f;
}

void WaveImageInput::createResource() { resource = std::make_shared<CommonResource>(); }

void WaveImageInput::shareResource(const EffectBase& templ) {
    // Copies the pointer, not the shaders, so the template and its sharers use one once_flag. The
    // reference cast throws std::bad_cast for a templ of another class.
    resource = dynamic_cast<const WaveImageInput&>(templ).resource;
}

void WaveImageInput::preInputVideo(Render::RenderObject& context) {
    // The same test as in inputVideo, and the two must stay alike: otherwise inputVideo would look
    // for a buffer that was not requested here.
    if (!file.path.empty()) {
        if (updateMediaInfo()) readSound(context, file.path, 0, true);
        return;
    }
    if (!context.scene) return;
    Render::RenderAudioWorker* worker = context.audioWorker;
    if (!worker) {
        auto* render = System::Singleton<Render::RenderService>::instance();
        if (!render) return;
        worker = &render->audioWorker;
    }
    context.preInputBuffer.reset();
    context.preInputBuffer = worker->createRenderingBuffer(*context.scene, context.frame);
}

EffectBase::Buffer WaveImageInput::inputVideo(Render::RenderObject& context) {
    std::shared_ptr<Media::AudioBuffer> block;
    const Media::AudioBuffer* sound = nullptr;
    if (!file.path.empty()) {
        if (!updateMediaInfo()) return {};
        block = readSound(context, file.path, 0, false);
        sound = block.get();
    } else {
        // Null when no buffer was queued or it is of another type; the object then draws nothing.
        auto rendering = std::dynamic_pointer_cast<Render::RenderAudioWorker::RenderingBuffer>(context.preInputBuffer);
        if (!rendering) return {};
        // The frame keeps the model lock shared while the audio worker renders the frame's sound.
        rendering->wait();
        sound = rendering.get();
        // Shares ownership with the rendering, whose own pointer ends at the closing brace. This
        // keeps sound valid until drawing is done, even if the context's buffer is replaced.
        block = std::shared_ptr<Media::AudioBuffer>(rendering, rendering.get());
    }
    if (!sound || sound->sampleNum <= 0) return {};
    return spectrum.value ? drawSpectrum(context, *sound) : drawWaveform(context, *sound);
}

EffectBase::Buffer WaveImageInput::drawWaveform(Render::RenderObject& context, const Media::AudioBuffer& sound) {
    // Receives the sum of both channels as floats. It owns the samples, so it has to live until
    // draw has uploaded them.
    Media::RawAudioBuffer mono;
    mono.format = 3, mono.bit = 32, mono.channel = 1, mono.blockAlign = 4;
    sound.convertTo(mono);
    const int32_t count = std::min(mono.sampleNum, kMaxUpload);
    if (count <= 0) return {};
    Constants constants{};
    const int32_t w = nearestInt(width.getValue(context)), h = nearestInt(height.getValue(context));
    const int32_t rx = resolutionX.value, ry = resolutionY.value;
    // A set resolution cannot exceed the samples: with 1600 of them, 2000 becomes 1600 and 100
    // stays 100, while 0 takes the picture's width. The vertical one becomes the height when it is
    // below 1 or above the height.
    constants.res[0] = rx > count ? count : rx > 0 ? rx : w;
    constants.res[1] = ry < 1 || ry > h ? h : ry;
    constants.vol = float(volume.getValue(context) * 0.01 * 0.25);
    return draw(context, reinterpret_cast<const float*>(mono.data.pointer), count, constants, kWavePass);
}

EffectBase::Buffer WaveImageInput::drawSpectrum(Render::RenderObject& context, const Media::AudioBuffer& sound) {
    const int32_t w = nearestInt(width.getValue(context)), h = nearestInt(height.getValue(context));
    const int32_t rx = resolutionX.value, ry = resolutionY.value;
    // Without a usable setting one band per pixel is requested. getSpectrum returns at most 1024
    // levels, so a width of 1920 yields 1024, and res[0] therefore follows count instead of bands.
    const int32_t bands = rx < 1 || rx > w ? w : rx;
    const std::vector<float> levels = sound.getSpectrum(bands);
    const int32_t count = std::min(int32_t(levels.size()), kMaxUpload);
    if (count <= 0) return {};
    Constants constants{};
    constants.res[0] = count;
    constants.res[1] = ry < 1 || ry > h ? h : ry;
    // Volume 100 gives 1/8192 here against 0.25 for the waveform, because getSpectrum's levels run
    // up to 32767.
    constants.vol = float(volume.getValue(context) * 0.01 * 0.00012207031);
    return draw(context, levels.data(), count, constants, mirror.value ? kMirrorPass : kSpectrumPass);
}

// Completes the constants, of which the caller has set res and vol, and paints with the given
// pass. The values are only read during the call.
EffectBase::Buffer WaveImageInput::draw(Render::RenderObject& context, const float* values, int32_t count,
                                        Constants& constants, int pass) {
    const int32_t w = nearestInt(width.getValue(context)), h = nearestInt(height.getValue(context));
    if (w <= 0 || h <= 0) return {};
    const auto rgba = color.getColorF(&context);
    std::copy(rgba.begin(), rgba.end(), constants.color);
    constants.size[0] = w, constants.size[1] = h;
    // Spacing 0 gives 0.5, 50 gives 0.25 and 100 gives 0.
    constants.pad[0] = float(100 - spaceX.value) * 0.005f;
    constants.pad[1] = float(100 - spaceY.value) * 0.005f;

    Media::ResourceBuffer row(uint32_t(count), 1, DXGI_FORMAT_R32_FLOAT);
    row.createTexture2D(values, uint32_t(count) * 4, uint32_t(count) * 4);
    auto output = std::make_unique<Media::ResourceBuffer>(uint32_t(w), uint32_t(h));
    Media::ConstantBufferCommon buffer;
    // Uploaded byte for byte, so the layout of Constants must match the constant buffer the
    // shaders declare.
    buffer.create(&constants, sizeof constants);
    // Covers an instance that was given no shared resource; it then loads passes of its own.
    if (!resource) createResource();
    resource->pass(pass).draw(*output, row, buffer.buffer.GetAddressOf(), nullptr);
    return output;
}

// The menu and choosePreset address the rows by index. A resolution of 0, as in Type1, leaves the
// choice to the drawing, which then uses the picture's width and height.
const WaveImageInput::Preset WaveImageInput::kPresets[5] = {
    {L"Type1", 0, 0, 0, 0, false, false},      {L"Type2", 200, 100, 50, 50, false, false},
    {L"Type3", 32, 40, 25, 25, true, false},   {L"Type4", 0, 0, 0, 0, true, false},
    {L"Type5", 40, 40, 80, 0, true, true}};

void WaveImageInput::buildPresetMenu(Window::BaseMenu& menu) {
    // i is captured by value because the callback can run after the loop has ended; this is a
    // plain pointer, so the effect must outlive the menu.
    for (int i = 0; i < int(std::size(kPresets)); ++i) menu.insertItem(kPresets[i].name, [this, i] { choosePreset(i); });
}

// Returns false for an index outside the table, else what changeOnFocusedObject reports. Size,
// volume and colour are not part of a preset and keep their values.
bool WaveImageInput::choosePreset(int index) {
    if (index < 0 || index >= int(std::size(kPresets))) return false;
    const Preset& p = kPresets[index];
    return changeOnFocusedObject(*this, [&](Edit::UpdateSection& section) {
        section.colorWindow = section.panelValues = 1;
        resolutionX.value = p.resolutionX, resolutionY.value = p.resolutionY;
        spaceX.value = p.spaceX, spaceY.value = p.spaceY;
        spectrum.value = p.spectrum, mirror.value = p.mirror;
    });
}

void WaveImageInput::afterSettingPanel(Component::EffectSetting& panel) {
    if (settingPanelHooks.invokeAction) settingPanelHooks.invokeAction(panel, file);
}

bool WaveImageInput::onItemEvent(ItemEvent& event) {
    switch (event.type) {
        case ItemEvent::kItemEdited:
            if (event.item == &speed) return fitObjectLengthToSpeed(event);
            // Reached for an edit of any item but speed, which is handled as a change of file.
            mediaStamp = 0;
            return checkFile(event);
        case ItemEvent::kFileDropped:
            return assignFile(event, event.path);
        case ItemEvent::kSplit:
        case ItemEvent::kStartMoved:
        case ItemEvent::kEndMoved:
            return adjustPlayRange(event);
        case ItemEvent::kItemAction:
            return showMediaInformation();
        default:
            return false;
    }
}

std::wstring WaveImageInput::getDisplayName() const { return displayNameOf(file.path, name); }

bool WaveImageInput::isSupportedFile(const std::wstring& path) const {
    return System::FileName::findFilterIndex(readerFileFilter(2), path) != 0;
}

}  // namespace Effect
