/*
 * Tests how an object's effect chain reacts when effects are set by their definitions. The input
 * stands first and its output second, with filters behind them, and setting a new input, output or
 * filter either fits this order or throws and leaves the chain as it was. Most cases read the
 * chain back as a list of names, while refusals are matched on the start of the error text. The
 * last test covers copying an object and creating one by effect name.
 */
#include <gtest/gtest.h>

#include "ProjectFixtures.h"
#include "core/Text.h"
#include "project/Scene.h"

using namespace Edit;

namespace {

Effect::EffectDefine& define(const wchar_t* name) { return Effect::EffectService::current().findEffect(name); }
std::string nameOf(const EffectManager::EffectPtr& e) { return System::toUtf8(e->name); }
std::vector<std::string> namesOf(const Object& o) {
    std::vector<std::string> names;
    for (const auto& e : o.effects) names.push_back(nameOf(e));
    return names;
}

}  // namespace

TEST(EffectRules, InputsOutputsAndFilters) {
    Object particle;
    // An output effect set on an empty object brings its own input, which is placed in front of
    // it.
    particle.setEffectByDefine(define(L"パーティクル出力"));
    EXPECT_EQ(namesOf(particle), (std::vector<std::string>{"図形", "パーティクル出力"}));

    Object audioOut;
    // This output has no input to bring along, so on an empty object it is refused.
    EXPECT_TRUE(startsWith(errorOf([&] { audioOut.setEffectByDefine(define(L"音声再生")); }), "not exist input effect."));

    Object figure;
    auto input = figure.setEffectByDefine(define(L"図形"));
    EXPECT_EQ(namesOf(figure), (std::vector<std::string>{"図形", "標準描画"}));
    EXPECT_EQ(figure.setEffectByDefine(define(L"図形")), input);  // the same input: no new instance
    figure.setEffectByDefine(define(kTestFilter));
    EXPECT_EQ(figure.effects.size(), 3u);

    Object audio;
    audio.setEffectByDefine(define(L"音声ファイル"));
    EXPECT_TRUE(startsWith(errorOf([&] { audio.setEffectByDefine(define(kTestFilter)); }), "different effect type."));
    EXPECT_EQ(audio.effects.size(), 2u);  // unchanged
    Object scene;
    scene.setEffectByDefine(define(L"シーン"));
    scene.setEffectByDefine(define(kTestFilter));  // a video filter suits video and audio
    EXPECT_EQ(scene.effects.size(), 3u);
    // The filter is pushed straight into the list because the rules would be in the way. It suits
    // no audio input, so the change of input below must fail before anything is replaced.
    scene.effects.push_back(makeEffect(kTestFilter, Effect::kKindFilter, Effect::kMediaCamera));
    EXPECT_TRUE(startsWith(errorOf([&] { scene.setEffectByDefine(define(L"音声ファイル")); }),
                           "different filter effect type."));
    EXPECT_EQ(nameOf(scene.effects[0]), "シーン");
    scene.effects.pop_back();
    scene.setEffectByDefine(define(L"音声ファイル"));  // then the chain follows the new input:
    scene.setOutputEffectByInput();                    // the video filter goes, the output serves audio
    EXPECT_EQ(namesOf(scene), (std::vector<std::string>{"音声ファイル", "映像再生"}));
}

TEST(EffectRules, OutputReplacementKeepsEveryFilter) {
    Object object;
    object.setEffectByDefine(define(L"シーン"));
    object.setEffectByDefine(define(kTestFilter));
    object.setEffectByDefine(define(kAllItems));
    // The input becomes a video input whose output was dropped: the new output goes in front.
    object.effects.erase(object.effects.begin() + 1);
    object.effects[0] = define(L"図形").createInstance();
    object.setOutputEffectByInput();
    EXPECT_EQ(namesOf(object), (std::vector<std::string>{"図形", "標準描画", System::toUtf8(kTestFilter),
                                                          System::toUtf8(kAllItems)}));
}

TEST(EffectRules, ControlsAndLayerControl) {
    Object group;
    group.setEffectByDefine(define(L"グループ制御"));
    EXPECT_TRUE(group.controlsLayers);
    EXPECT_TRUE(startsWith(errorOf([&] { group.setEffectByDefine(define(L"時間制御(オブジェクト)")); }),
                           "can not change control effect."));
    Object time;
    // A scene change may be replaced by a control effect, unlike the group control above, and the
    // layer flag must follow the new effect.
    time.setEffectByDefine(define(L"シーンチェンジ"));
    EXPECT_FALSE(time.controlsLayers);
    time.setEffectByDefine(define(L"時間制御(オブジェクト)"));
    EXPECT_EQ(namesOf(time), (std::vector<std::string>{"時間制御(オブジェクト)"}));
    EXPECT_TRUE(time.controlsLayers);
}

TEST(EffectRules, CopiesAndNamedCreation) {
    Scene scene(0, 0);
    auto object = scene.createObject(L"図形", 0, 0, 99);
    object->addEffectByName(kAllItems);
    // Indices 0 and 1 are the input and output that createObject made, so the added filter is at
    // 2.
    auto& item = object->effects[2]->items[0]->to<Effect::EffectItemNumber>();
    EXPECT_EQ(item.values.size(), 2u);  // one value per point of the object
    item.values = {100, 200};
    object->effects[2]->disable = 1;
    object->name = L"named";
    Object copy;
    object->copyTo(copy);
    // The copy owns separate effect instances with equal values and the same disabled state, so
    // editing one object cannot alter the other. The name is left behind.
    EXPECT_NE(copy.effects[2], object->effects[2]);
    EXPECT_EQ(copy.effects[2]->items[0]->to<Effect::EffectItemNumber>().values, item.values);
    EXPECT_EQ(copy.effects[2]->disable, 1);
    EXPECT_TRUE(copy.name.empty());
    EXPECT_TRUE(startsWith(errorOf([&] { scene.createObject(L"無い効果", 1, 0, 9); }), "not found effect."));
    // The failed creation must not leave an empty object on the layer.
    EXPECT_TRUE(scene.getLayerObjectList(1).objects.empty());
}
