/*
 * Provides effects with known items and the helpers that hang them on objects. Each item member is
 * handed the effect's items list when it is constructed, so the order of declaration matters:
 * itemX expects the number item X at index 0. addObject builds an input and output chain with
 * makeEffect and sizes the number items to the object's sections; tests then reach the values
 * through itemX.
 */
#pragma once
// Small effects of every kind for the model tests, and helpers to build objects on a scene.
#include <functional>
#include <memory>
#include <string>

#include "core/TestFiles.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemData.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemText.h"
#include "effect/EffectService.h"
#include "project/LayerObjectManager.h"
#include "project/Object.h"

// The alias test spells the input and output names out in its ini text, so a change here has to be
// made there as well.
inline const wchar_t kTestInput[] = L"テスト入力";
inline const wchar_t kTestOutput[] = L"テスト出力";
inline const wchar_t kTestFilter[] = L"テストフィルタ";
inline const wchar_t kTestControl[] = L"グループ制御";

inline const wchar_t kAllItems[] = L"テスト全項目";
inline const wchar_t kTestMovie[] = L"テスト動画";
inline const wchar_t kMovieOutput[] = L"映像再生";  // the built-in outputs
inline const wchar_t kVideoOutput[] = L"標準描画";
inline const wchar_t kAudioOutput[] = L"音声再生";

// Returns a borrowed pointer into the effect service, so a current service must exist when an
// effect is built and the movement must outlive the items that use it.
inline const Effect::MovementBase* linearMove() {
    return Effect::EffectService::current().findMovement(L"直線移動").movement.get();
}

// A number item "X" (one value per section point, linear move) and a text.
class TestEffect : public Effect::EffectBase {
public:
    TestEffect(const wchar_t* name, uint8_t kind, uint8_t media) : EffectBase(name, kind, media) {
        // Members are constructed before this body runs, so x is ready to take the movement. The
        // test of values between section points counts on it being linear.
        x.setMovement(linearMove());
    }
    // Makes a new effect with the same name, kind and media, but its items start at their
    // defaults; values set on this one are not carried over.
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<TestEffect>(name, kind, media); }

    // Keep x declared first, because itemX and the lookup test take it from items[0].
    Effect::EffectItemNumber x{items, L"X", 0.0, -1000.0, 1000.0, 1.0};
    Effect::EffectItemText text{items, L"テキスト", L"abc"};
};

// A video file with audio: one video track and two audio tracks; keeps the events it was sent.
class TestMovieInput : public Effect::EffectBase {
public:
    TestMovieInput() : EffectBase(kTestMovie, Effect::kKindInput, Effect::kMediaBoth) { x.setMovement(linearMove()); }
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<TestMovieInput>(); }
    // Kind 0 has the single video track; any other value is answered with the audio count, 2.
    int32_t getTrackCount(int32_t mediaKind) const override { return mediaKind == 0 ? 1 : 2; }
    // Notes each event in order of arrival and reports true whatever its type, so a test can
    // compare the whole sequence afterwards.
    bool onItemEvent(Effect::ItemEvent& event) override {
        events.push_back({event.type, event.trackIndex, event.object.get(), event.sourceObject.get()});
        return true;
    }

    // Holds plain pointers that do not keep the objects alive: compare them for identity, and do
    // not follow them once the object may be gone.
    struct Seen {
        int32_t type, track;
        const Edit::Object *object, *source;
    };
    std::vector<Seen> events;
    Effect::EffectItemNumber x{items, L"X", 0.0, -1000.0, 1000.0, 1.0};
};

// A filter with an item of every stored kind.
class AllItemsEffect : public Effect::EffectBase {
public:
    AllItemsEffect() : EffectBase(kAllItems, Effect::kKindFilter, Effect::kMediaVideo) { x.setMovement(linearMove()); }
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<AllItemsEffect>(); }

    Effect::EffectItemNumber x{items, L"X", 0.0, -1000.0, 1000.0, 0.01};
    Effect::EffectItemCheck check{items, L"反転", false};
    Effect::EffectItemColor color{items, L"色", 0xff8000};
    // The literal is three characters, a\b, so the default text already contains a backslash that
    // storing and loading have to bring back unchanged.
    Effect::EffectItemText text{items, L"テキスト", L"a\\b"};
    Effect::EffectItemString string{items, L"文字列"};
    Effect::EffectItemFile file{items, L"ファイル", L"", L""};
    Effect::EffectItemInteger integer{items, L"整数", 3, 0, 100};
    Effect::EffectItemData data{items, L"データ", 4};
    Effect::EffectItemLayerRange range{items, L"対象レイヤー数", 0};
};

// A layer-controlling effect with a layer range.
class TestControl : public Effect::EffectBase {
public:
    explicit TestControl(int32_t layers = 0) : EffectBase(kTestControl, Effect::kKindControl, Effect::kMediaVideo) {
        // Set in the body because the member's own initializer has already given the range 0.
        range.value = layers;
    }
    // The new effect gets the default of 0 layers, not the count this one was built with.
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<TestControl>(); }
    Effect::EffectItemLayerRange* getLayerRange() override { return &range; }

    Effect::EffectItemLayerRange range{items, L"対象レイヤー数", 0};
};

inline const wchar_t kTestPosition[] = L"テスト座標";

// A filter whose X and Y move together while their group is linked.
class TestPosition : public Effect::EffectBase {
public:
    TestPosition() : EffectBase(kTestPosition, Effect::kKindFilter, Effect::kMediaVideo) {
        x.setMovement(linearMove());
        y.setMovement(linearMove());
    }
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<TestPosition>(); }

    Effect::EffectItemNumber x{items, L"X", 0.0, -1000.0, 1000.0, 1.0};
    Effect::EffectItemNumber y{items, L"Y", 0.0, -1000.0, 1000.0, 1.0};
    // Declared after x and y so that both are constructed when the group receives their addresses.
    // The pointers lead into this very effect, so a member-wise copy would still point at the
    // original's items; create builds a fresh effect instead.
    Effect::EffectItemNumberGroup position{items, L"座標", {&x, &y}};
};

// Each call gives a separate effect, so two with the same name can still be told apart by pointer.
inline std::shared_ptr<TestEffect> makeEffect(const wchar_t* name, uint8_t kind, uint8_t media) {
    return std::make_shared<TestEffect>(name, kind, media);
}

// An object on a layer with an input and output chain (values keep one per section point).
inline std::shared_ptr<Edit::Object> addObject(Edit::LayerObjectManager& scene, int32_t layer, int32_t start,
                                               int32_t end, std::vector<int32_t> sections = {}) {
    auto object = scene.createEmptyObject(layer, start, end);
    // Only the inner points go in here; start and end are already set on the object.
    object->sections = std::move(sections);
    object->effects = {makeEffect(kTestInput, Effect::kKindInput, Effect::kMediaVideo),
                       makeEffect(kTestOutput, Effect::kKindOutput, Effect::kMediaVideo)};
    // Has to come last: it needs the sections for the count and the effects for the items to
    // resize. With sections {30, 60} the count is 3 and each number item holds four values.
    object->setNumberItemsSection(object->sectionCount());
    return object;
}


// rfind with position 0 can match only at the very start, so the rest of the text is not searched.
// An empty prefix matches any text.
inline bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Gives a reference to the live item, which can be changed even through a const object and is
// valid as long as the effect lives. The index is not checked: on an addObject chain 0 is the
// input and 1 the output.
inline Effect::EffectItemNumber& itemX(const Edit::Object& object, size_t effect = 0) {
    return object.effects[effect]->items[0]->to<Effect::EffectItemNumber>();
}
