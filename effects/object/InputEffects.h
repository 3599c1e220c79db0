#pragma once
// The input effects: media files, text, figures, scenes, buffers and the waveform display.
// Identity and parameter items of each class; the rendering comes with each effect's own work.
#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "effect/BuiltinEffect.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemData.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effects/object/InputMovieEffect.h"
#include "render/CacheInstance.h"
#include "render/StillPictureCache.h"

namespace Edit {
class Scene;
class UpdateSection;
}
namespace Window {
class BaseMenu;
}

namespace Effect {

// Runs `change` as one undo step that records `effect`, while the effect is on the focused
// object of the current scene (the object its setting panel shows); false otherwise. The
// section refreshes the object's views and the time-control window; `change` may ask for more.
bool changeOnFocusedObject(EffectBase& effect, const std::function<void(Edit::UpdateSection&)>& change);

// The picture and the sound of a video file.
class MovieLoad : public BuiltinEffect<MovieLoad>, public InputMovieEffect, public Cache::CacheInstance {
public:
    static constexpr wchar_t kName[] = L"動画ファイル";
    MovieLoad();

    Buffer inputVideo(Render::RenderObject& context) override;
    void preInputVideo(Render::RenderObject& context) override;
    Audio inputAudio(Render::RenderObject& context) override;
    void preInputAudio(Render::RenderObject& context) override;
    bool onItemEvent(ItemEvent& event) override;
    std::wstring getDisplayName() const override;
    bool isSupportedFile(const std::wstring& path) const override;
    void updateItemState() override;
    std::shared_ptr<Media::WaveformBuffer> getWaveform() const override;
    float getWaveformPosition(Render::RenderObject& context) override;
    // The video (kind 0) or audio (kind 1) tracks of the file; 0 without an open file.
    int32_t getTrackCount(int32_t mediaKind) const override;
    // The file row shows the full path on hover and, for YUV pictures, opens the YUV menu.
    void afterSettingPanel(Component::EffectSetting& panel) override;

    // Whether the file row offers the YUV menu: the file's pictures are YUY2 or YC48 and the
    // focused object shows pictures through this kind of input.
    bool offersYuvMenu();
    // The YUV menu: colour spaces ("自動" and the YUV-to-RGB table) and ranges (not for YC48).
    void buildYuvMenu(Window::BaseMenu& menu);
    // Stores a colour space (range false) or a range as one undo step, while this effect is
    // still on the focused object of the current scene; false otherwise.
    bool chooseYuv(bool range, int32_t value);

    EffectItemTimeRangeNumber position{items, L"再生位置", 0, 0, 100000, 0.001};
    EffectItemNumber speed{items, L"再生速度", 100, -2000, 2000, 0.01};
    EffectItemFile file;
    EffectItemInteger track{items, L"トラック", 0, 0, 0};
    EffectItemCheck loop{items, L"ループ再生", false};
    EffectItemInteger withAudio{items, L"音声付き", 0, 0, 1, kItemHiddenInteger};
    EffectItemYUV yuv{items, L"YUV"};
};

// One still image, or with "連番ファイル" the files whose names differ only in a number,
// one image per scene frame. A still image comes from the VRAM cache, sequence images from the
// image cache.
class ImageLoad : public BuiltinEffect<ImageLoad>,
                  public InputMovieEffect,
                  public Cache::CacheInstance,
                  public Render::StillSource {
public:
    static constexpr wchar_t kName[] = L"画像ファイル";
    ImageLoad();

    // A still image is the same picture while its file keeps its write time and size.
    std::wstring stillKey(Render::RenderObject& context) override;
    std::shared_ptr<Media::ResourceBuffer> stillPicture(Render::RenderObject& context) override;

    Buffer inputVideo(Render::RenderObject& context) override;
    void preInputVideo(Render::RenderObject& context) override;
    bool onItemEvent(ItemEvent& event) override;
    std::wstring getDisplayName() const override;
    bool isSupportedFile(const std::wstring& path) const override;
    void updateItemState() override;
    // The file row shows the image's information on hover.
    void afterSettingPanel(Component::EffectSetting& panel) override;
    // "path\nImage: w x h (n file) \nPlugin: reader", or the path alone when no reader opens it.
    std::wstring imageInformationText();

    // The sequence's media information: one image per scene frame from the chosen number.
    // False with "連番ファイル" off or without a sequence.
    bool updateMediaInfo(const Edit::Scene* scene) override;
    // The file the render shows: the sequence image at its time, or the chosen file.
    std::wstring getSequenceFile(const Render::RenderObject& context);
    // Numbers found by the last folder scan (scans when needed).
    struct SequenceInfo {
        int firstNumber = 0, lastNumber = 0;
        size_t count = 0;
    };
    SequenceInfo getSequenceInfo();

    EffectItemFile file;
    EffectItemNumber number{items, L"表示番号", 0, 0, 100000, 1, kItemFrameNumber};
    EffectItemNumber speed{items, L"再生速度", 100, -2000, 2000, 0.01};
    EffectItemCheck loop{items, L"ループ再生", false};
    EffectItemCheck sequence{items, L"連番ファイル", false};

private:
    // Not persistent; rebuilt on first use after the path or the switch changed.
    struct Sequence {
        int firstNumber = 0, lastNumber = 0;
        std::wstring prefix, suffix;
        std::map<int, std::wstring> numbers;  // number to its text in the file name
        bool scanned = false;
        std::wstring path;     // the file path and switch the scan was made for
        bool switchOn = false;
    };
    void scanSequence();
    // Switching "連番ファイル", and a new file: the sequence plays whole and sets the length.
    bool sequenceSwitched(ItemEvent& event);
    bool fitSequence(ItemEvent& event);
    // Rescans when the path no longer names the first image (undo, redo, a new path).
    void revalidateSequence();
    void ensureSequence();
    std::wstring sequenceName(int number) const;
    void resetSequence();

    std::mutex sequenceMutex_;  // renders of several threads may scan
    Sequence seq_;
};

// The sound of an audio file (or of a video file's sound) through the audio cache.
class AudioLoad : public BuiltinEffect<AudioLoad>, public InputMovieEffect, public Cache::CacheInstance {
public:
    static constexpr wchar_t kName[] = L"音声ファイル";
    AudioLoad();

    Audio inputAudio(Render::RenderObject& context) override;
    void preInputAudio(Render::RenderObject& context) override;
    bool onItemEvent(ItemEvent& event) override;
    std::wstring getDisplayName() const override;
    bool isSupportedFile(const std::wstring& path) const override;
    void updateItemState() override;
    std::shared_ptr<Media::WaveformBuffer> getWaveform() const override;
    float getWaveformPosition(Render::RenderObject& context) override;
    // Resting the mouse on the file row shows the file's information.
    void afterSettingPanel(Component::EffectSetting& panel) override;

    EffectItemNumber position{items, L"再生位置", 0, 0, 100000, 0.001};
    EffectItemNumber speed{items, L"再生速度", 100, -2000, 2000, 0.01};
    EffectItemFile file;
    EffectItemInteger track{items, L"トラック", 0, 0, 0};
    EffectItemCheck loop{items, L"ループ再生", false};
};

// A 3-D model (OBJ file) from the model cache, drawn mesh by mesh straight into the frame with the
// object's placement; no picture goes on to the output effect.
class ModelLoad : public BuiltinEffect<ModelLoad>, public Cache::CacheInstance {
public:
    static constexpr wchar_t kName[] = L"モデルファイル";
    ModelLoad();

    Buffer inputVideo(Render::RenderObject& context) override;
    void preInputVideo(Render::RenderObject& context) override;
    bool onItemEvent(ItemEvent& event) override;
    std::wstring getDisplayName() const override;
    bool isSupportedFile(const std::wstring& path) const override;
    // The file row shows the full path on hover.
    void afterSettingPanel(Component::EffectSetting& panel) override;

    EffectItemFile file;
    EffectItemCheck adjustCoordinates{items, L"座標系を調整", false};
};

// A figure of the figure list, or an SVG file, at a size and aspect ratio, in a colour, filled or
// as an outline. The drawn picture is kept with the still pictures under a key of everything that
// decides it, so an unchanged figure is not drawn again for the next frame.
class FigureLoad : public BuiltinEffect<FigureLoad>, public Render::StillSource {
public:
    static constexpr wchar_t kName[] = L"図形";
    FigureLoad();

    // The figure, its pixel size, colour, line width and corners (an SVG file with its write
    // stamp, the background with the scene's size); empty when there is nothing to draw.
    std::wstring stillKey(Render::RenderObject& context) override;
    // The kept picture of the key, drawn first when there is none.
    std::shared_ptr<Media::ResourceBuffer> stillPicture(Render::RenderObject& context) override;
    // A copy of the kept picture, for filters that draw into their input.
    Buffer inputVideo(Render::RenderObject& context) override;
    bool onItemEvent(ItemEvent& event) override;
    std::wstring getDisplayName() const override;
    bool isSupportedFile(const std::wstring& path) const override;

    EffectItemFigureSelect figure{items, L"図形の種類"};
    EffectItemNumber size{items, L"サイズ", 100, 0, 4000, 1};
    EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.01};
    EffectItemNumber lineWidth{items, L"ライン幅", 4000, 0, 4000, 1};
    EffectItemColor color{items, L"色", 0xFFFFFF};
    EffectItemCheck roundCorners{items, L"角を丸くする", false};

private:
    // What decides the picture at a context: its pixel size, colour and line width.
    struct Drawing {
        uint32_t width = 0, height = 0;
        std::array<float, 4> colour{};
        float lineWidth = 0;
    };
    // False when the size leaves no picture.
    bool measure(Render::RenderObject& context, Drawing& drawing);
    std::wstring pictureKey(const Render::RenderObject& context, const Drawing& drawing);
    Buffer draw(const Render::RenderObject& context, const Drawing& drawing);
};

// Another scene of the project as an object, like a video file whose frames and sound the
// render workers make on demand under the source name "*" + scene number.
class SceneLoad : public BuiltinEffect<SceneLoad>, public InputMovieEffect, public Cache::CacheInstance {
public:
    static constexpr wchar_t kName[] = L"シーン";
    SceneLoad();

    Buffer inputVideo(Render::RenderObject& context) override;
    void preInputVideo(Render::RenderObject& context) override;
    Audio inputAudio(Render::RenderObject& context) override;
    void preInputAudio(Render::RenderObject& context) override;
    bool onItemEvent(ItemEvent& event) override;
    std::wstring getDisplayName() const override;
    // The shown scene's length and rate; false without a scene or with an empty one.
    bool updateMediaInfo(const Edit::Scene* scene = nullptr) override;
    bool hasReferenceScene(const Edit::Scene* shown) const override;
    // Where in the object a frame of the shown scene plays, in seconds from its start: only for
    // a play range at a fixed forward speed.
    bool getReferenceSceneTime(const Edit::Scene* shown, int32_t frame, double& time) override;
    // A scene always counts as having sound, so it can be separated into an audio object, but
    // has no audio tracks to choose from: 1 for kind 0, 0 for kind 1.
    int32_t getTrackCount(int32_t mediaKind) const override { return mediaKind == 0 ? 1 : 0; }
    // Resting the mouse on the scene row shows the chosen scene's information.
    void afterSettingPanel(Component::EffectSetting& panel) override;
    // The chosen scene's information below the mouse cursor; false without such a scene.
    bool showSceneInformation() const;

    EffectItemTimeRangeNumber position{items, L"再生位置", 0, 0, 100000, 0.001};
    EffectItemNumber speed{items, L"再生速度", 100, -2000, 2000, 0.01};
    EffectItemScene scene{items, L"シーン"};
    EffectItemCheck loop{items, L"ループ再生", false};
};

// The frame composed so far as the object's picture.
class FrameLoad : public BuiltinEffect<FrameLoad> {
public:
    static constexpr wchar_t kName[] = L"フレームバッファ";
    FrameLoad() : BuiltinEffect(kKindInput, kMediaVideo) {}
    // A copy of the frame (alpha kept, or drawn opaque); the frame itself is cleared on request.
    Buffer inputVideo(Render::RenderObject& context) override;

    EffectItemCheck keepAlpha{items, L"アルファチャンネルを維持", true};
    EffectItemCheck clearFrame{items, L"フレームバッファをクリア", false};
};

// The sound mixed so far as the object's sound.
class AudioBufferLoad : public BuiltinEffect<AudioBufferLoad> {
public:
    static constexpr wchar_t kName[] = L"オーディオバッファ";
    AudioBufferLoad() : BuiltinEffect(kKindInput, kMediaAudio) {}
    // A copy of the mix; cleared on request, so the object's sound replaces it.
    Audio inputAudio(Render::RenderObject& context) override;

    EffectItemCheck clearBuffer{items, L"オーディオバッファをクリア", true};
};

// The finished picture of the object drawn just before, taken out of the worker's slot.
class BeforeObjectLoad : public BuiltinEffect<BeforeObjectLoad> {
public:
    static constexpr wchar_t kName[] = L"直前オブジェクト";
    BeforeObjectLoad() : BuiltinEffect(kKindInput, kMediaVideo) {}
    Buffer inputVideo(Render::RenderObject& context) override;
};

// A picture of sound: the waveform or the band spectrum of an audio file's sound at the frame,
// or of the scene's own sound when no file is chosen, drawn by the class's pixel shaders.
class WaveImageInput : public BuiltinEffect<WaveImageInput>, public InputMovieEffect, public Cache::CacheInstance {
public:
    static constexpr wchar_t kName[] = L"音声波形表示";
    WaveImageInput();

    Buffer inputVideo(Render::RenderObject& context) override;
    // With a file, preloads the frame's block; without one, asks the audio worker for the
    // scene's sound at the frame, which inputVideo waits for.
    void preInputVideo(Render::RenderObject& context) override;
    bool onItemEvent(ItemEvent& event) override;
    std::wstring getDisplayName() const override;
    bool isSupportedFile(const std::wstring& path) const override;
    void createResource() override;
    void shareResource(const EffectBase& templ) override;
    // Resting the mouse on the file row shows the file's information.
    void afterSettingPanel(Component::EffectSetting& panel) override;

    // The presets of the display: resolutions, spaces and the spectrum switches they set.
    struct Preset {
        const wchar_t* name;
        int32_t resolutionX, resolutionY, spaceX, spaceY;
        bool spectrum, mirror;
    };
    static const Preset kPresets[5];
    // The menu of the presets button: "Type1" to "Type5".
    void buildPresetMenu(Window::BaseMenu& menu);
    // Sets the six items of a preset as one undo step, while this effect is on the focused
    // object; false otherwise.
    bool choosePreset(int index);

    // The 48-byte constants of the three passes.
    struct Constants {
        float color[4];
        int32_t size[2];
        int32_t res[2];
        float pad[2];
        float vol;
        float unused;
    };
    static_assert(sizeof(Constants) == 48);
    // Draws the waveform of `sound` (false) or its spectrum into a new picture.
    Buffer drawWaveform(Render::RenderObject& context, const Media::AudioBuffer& sound);
    Buffer drawSpectrum(Render::RenderObject& context, const Media::AudioBuffer& sound);

    EffectItemNumber width{items, L"横幅", 800, 10, 4000, 1};
    EffectItemNumber height{items, L"高さ", 400, 10, 4000, 1};
    EffectItemTimeRangeNumber position{items, L"再生位置", 0, 0, 20000, 0.001};
    EffectItemNumber speed{items, L"再生速度", 100, -2000, 2000, 0.01};
    EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
    EffectItemFile file;
    EffectItemColor color{items, L"波形の色", 0xFFFFFF};
    EffectItemButton preset;
    EffectItemCheckButton spectrum{items, L"スペクトラム表示", false};
    EffectItemCheckButton mirror{items, L"ミラー表示", false};
    EffectItemInteger resolutionX{items, L"横解像度", 0, 0, 4000};
    EffectItemInteger resolutionY{items, L"縦解像度", 0, 0, 4000};
    EffectItemInteger spaceX{items, L"横スペース", 0, 0, 100};
    EffectItemInteger spaceY{items, L"縦スペース", 0, 0, 100};

    struct CommonResource;
    std::shared_ptr<CommonResource> resource;

private:
    Buffer draw(Render::RenderObject& context, const float* values, int32_t count, Constants& constants, int pass);
};

}  // namespace Effect
