#pragma once
// One timeline: its layers with their objects (the layer part), its undo history and its
// settings, the focus object and the selection.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/IniFile.h"
#include "effect/CameraView.h"
#include "project/FrameZoom.h"
#include "project/LayerObjectManager.h"
#include "project/UndoItem.h"

namespace Effect {
class EffectBase;
}

namespace Edit {

class Object;

class Scene : public LayerObjectManager {
public:
    struct Selection {
        std::vector<std::shared_ptr<Object>> objects;
        Object* clickObject = nullptr;  // the last clicked object, not owned
        uint8_t controlsLayers = 0;     // a selected object controls layers
        int32_t maxLayer = 0;           // highest selected layer
    };
    using ObjectEffect = std::pair<std::shared_ptr<Object>, std::shared_ptr<Effect::EffectBase>>;

    // A new scene with the project defaults of the "Edit" settings.
    Scene(int32_t id, int32_t displayOrder);
    ~Scene();

    // "Root" for scene 0, "Scene" and the id for the others.
    static std::wstring getDefaultName(int32_t id);
    // The name, length, size, frame rate and audio rate, as the scene tooltips show them.
    std::wstring getInformationText() const;
    // Makes this scene a copy of another's settings and of its layers up to its last layer.
    void copyFrom(const Scene& other);

    void selectObject(const std::shared_ptr<Object>& object);
    bool selectObjectWithGroup(const std::shared_ptr<Object>& object);
    void unselectObject(const std::shared_ptr<Object>& object);
    bool anyTargetObject(const std::function<bool(const Object&)>& predicate) const;
    std::vector<std::shared_ptr<Effect::EffectBase>> findSameEffects(const Object& object,
                                                                     const Effect::EffectBase* effect) const;
    std::vector<ObjectEffect> findSameEffectsIf(const Object& object, const Effect::EffectBase* effect) const;
    std::vector<ObjectEffect> findSameKindObjects(const Object& object) const;
    // Sets the frame range selection. One side given (the other negative) keeps the present
    // other end when it lies on the right side of it, else takes the scene's end (last frame or
    // 0); a reversed pair is put in order; both negative leave no selection. False when the
    // stored range did not change.
    bool setFrameRange(int32_t start, int32_t end);

    Undo::UndoHistory undoHistory;
    std::wstring name;
    int32_t id;
    // Bounds of what a file may set: sizes up to the largest texture, rates and scales positive.
    static constexpr int32_t kMaxSize = 16384;
    // and frames of at most 8192 x 8192 pixels: a frame takes several GPU buffers of 8 bytes a
    // pixel, and one of 16384 x 16384 would take 2 GB each.
    static constexpr int64_t kMaxPixels = 8192 * 8192;
    static constexpr int32_t kMaxRate = 1000000;

    int32_t videoRate = 30;
    int32_t videoScale = 1;
    int32_t width = 1920, height = 1080;
    System::RGBA background{0, 0, 0, 0};
    int32_t audioRate = 44100;
    std::wstring outputFile;
    int32_t outputWidth = 0, outputHeight = 0;
    uint8_t outputAudio = 1;
    int32_t cursorFrame = 0, cursorLayer = 0;
    int32_t previewFrame = 0;
    uint8_t playing = 0;
    int32_t playFrame = 0;  // the frame playback last showed
    int32_t playMode = 0;   // the render task type of the running playback
    std::shared_ptr<Object> focus;
    int32_t frameRangeStart = -1, frameRangeEnd = -1;
    float tempoBpm = 120.0f;
    int32_t tempoBeat = 4;
    float tempoOffset = 0.0f;
    std::vector<int32_t> gridX{16, -16}, gridY{16, -16};
    int32_t gridWidth = 200, gridHeight = 200;
    float gridStep = 200.0f, gridRange = 10000.0f;
    Effect::CameraView cameraView;
    int32_t displayFrame = 0, displayLayer = 0;
    FrameZoom zoom;
    int32_t layerHeight = 0;
    Selection selection;
    int32_t displayOrder;
};

// Integers joined by ","; reading stops at the first entry that is not a number.
std::vector<int32_t> parseIntList(std::string_view text);
std::string formatIntList(const std::vector<int32_t>& list);

}  // namespace Edit
