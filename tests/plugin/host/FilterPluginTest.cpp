// Filter plug-ins (tests/plugin/host/dll/filters.c) loaded after the trust question, filed in
// the effect registry and run on the GPU pictures of the filter tests, against CPU references.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../../common/ComEnvironment.h"
#include "../../core/ModalRecord.h"
#include "../../effects/filter/CpuImage.h"
#include "PluginTestFiles.h"
#include "dll/invert_seen.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "effect/EffectDefine.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemText.h"
#include "effect/EffectService.h"
#include "media/AudioBuffer.h"
#include "media/RenderBuffer.h"
#include "effect/EffectItemNumber.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/ResourceService.h"
#include "plugin/FilterPluginEffect.h"
#include "plugin/FilterPluginService.h"
#include "plugin/ModuleService.h"
#include "render/RenderObject.h"

namespace {

using InvertSeen = INVERT_SEEN;

// The services in their start-up order: the trust list, the GPU, the filter plug-ins, then the
// registry that files their effects.
struct Services {
    // Members are initialised from top to bottom and destroyed in reverse, so this order is both
    // the start-up and the shutdown order: the registry goes first, the plug-in folder last.
    // Moving a member changes both.
    PluginHostTest::PluginFolder folder;
    ModalRecord modal{L"filter-plugin-modal.txt"};
    // A flag whose initialiser runs a step between two members. The plug-ins have to be in the
    // folder before the services below are constructed, which a constructor body would be too late
    // for.
    bool ready = [this] {
        DeleteFileW(System::FileName::expanded(L"%AppData%\\module.ini").c_str());
        folder.add(L"invert.kvf2");
        folder.add(L"gradient.kvf2");
        folder.add(L"volume.kvf2");
        // The fourth file goes in under another name and is the one expected to fail, which is why
        // four questions are answered but three plug-ins are counted.
        folder.add(L"fault_table.kvf2", L"broken.kvf2");
        return true;
    }();
    System::Singleton<Setting::SettingService>::Holder settings;
    System::Singleton<Plugin::ModuleService>::Holder modules;
    System::Singleton<Media::ImageService>::Holder images;
    System::Singleton<Media::Direct2DService>::Holder d2d;
    System::Singleton<Media::Direct3DService>::Holder d3d;
    System::Singleton<Resource::ResourceService>::Holder resources;
    // The GPU services' own notices come first; then the four trust questions.
    bool answered = [] { return _putenv_s("KELVRA2_MODAL_ANSWERS", "6,6,6,6") == 0; }();
    // Construction loads the plug-ins and raises their trust questions, so the answers must be in
    // the environment by now.
    System::Singleton<Plugin::FilterPluginService>::Holder filters;
    System::Singleton<Effect::EffectService>::Holder registry;

    ~Services() { DeleteFileW(System::FileName::expanded(L"%AppData%\\module.ini").c_str()); }
    // Gives a test an effect of its own to set item values on, made from the registry's template
    // entry. The name has to be one the registry holds, since the result is used at once.
    std::shared_ptr<Effect::EffectBase> create(const wchar_t* name) { return registry->findEffect(name).templateEffect->create(); }
};

// Red grows by 40 per column and green by 60 per row, so swapped axes or channels show up; pixel
// (3, 2) is 120/255, 120/255, 0.5. Alpha 1 makes straight and premultiplied colour equal, so the
// references need no conversion.
Test::Image opaquePattern(int w, int h) {
    Test::Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image(x, y) = {float(x * 40 % 256) / 255, float(y * 60 % 256) / 255, 0.5f, 1};
    return image;
}

}  // namespace

TEST(FilterPlugin, RegistersEffectsAndReportsABrokenTable) {
    Services services;
    // Stops here if the count is off, since the lookups below rely on the plug-ins being in; the
    // recorded boxes are printed to show why.
    ASSERT_EQ(services.filters->plugins().size(), 3u) << services.modal.boxes();
    auto& invert = services.registry->findEffect(L"反転(テスト)");
    EXPECT_EQ(invert.label, L"加工");
    EXPECT_EQ(invert.templateEffect->kind, Effect::kKindFilter);
    EXPECT_EQ(invert.templateEffect->filterObject, 1);
    EXPECT_EQ(invert.templateEffect->items.size(), 6u);
    auto& gradient = services.registry->findEffect(L"グラデーション(テスト)");
    EXPECT_EQ(gradient.label, L"カスタムオブジェクト");
    EXPECT_EQ(gradient.templateEffect->kind, Effect::kKindInput);
    const std::string boxes = services.modal.boxes();
    // The failed table must leave two traces: the general message, and the step that faulted while
    // the table was being copied.
    EXPECT_NE(boxes.find("Failed to register filter plugin."), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("memcpy() structured exception"), std::string::npos) << boxes;
}

TEST(FilterPlugin, InvertsThePictureAndSeesEveryItemValue) {
    Services services;
    auto effect = services.create(L"反転(テスト)");
    ASSERT_NE(effect, nullptr);
    // Red alone is changed. The plug-in should later report 0xAB2030, so 0x20 and 0x30 are the
    // green and blue the effect was created with.
    effect->findItem(L"色")->to<Effect::EffectItemColor>().red = 0xAB;
    effect->findItem(L"方式")->to<Effect::EffectItemSelect>().value = 0;
    effect->findItem(L"メモ")->to<Effect::EffectItemText>().text = L"書き換え";
    Render::RenderObject context;
    // The frame is 16x16 and the picture 6x5, so a plug-in handed the wrong one would report a
    // width of 16, not 6. The context keeps a plain pointer to this local, which must live through
    // the filter call.
    Media::RenderBuffer frame(Media::Direct3DService::Get().pixelFormat);
    frame.createTexture2D(16, 16);
    context.baseView.target = &frame;
    const ::Test::Image source = opaquePattern(6, 5);
    const ::Test::Image result = ::Test::download(effect->filterVideo(context, ::Test::upload(source)));
    ASSERT_EQ(result.w, 6);
    ASSERT_EQ(result.h, 5);
    float worst = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 4; ++c) {
                // Colour is inverted and alpha stays 1: red 120/255 at (3, 2) should come back as
                // 135/255. The largest error over all pixels and channels is kept, so one check
                // covers the picture.
                const float expected = c == 3 ? 1.0f : 1.0f - source.at(x, y)[c];
                worst = std::max(worst, std::abs(result.at(x, y)[c] - expected));
            }
    // Two and a half 8-bit steps are allowed. The blue of 0.5 lies between two levels, 127 and
    // 128, so rounding alone costs half a step.
    EXPECT_LT(worst, 2.5f / 255) << "an 8-bit round trip at most";

    // GetModuleHandleW finds a module that is already loaded and loads nothing, so this reaches
    // the instance the host called; a second copy would have its own record. The module may be
    // known by its built path or by its path in the test folder, hence two tries.
    HMODULE dll = GetModuleHandleW(PluginHostTest::builtPlugin(L"invert.kvf2").c_str());
    if (!dll) dll = GetModuleHandleW((services.folder.root + L"\\invert.kvf2").c_str());
    ASSERT_NE(dll, nullptr);
    auto* seen = reinterpret_cast<InvertSeen* (*)()>(reinterpret_cast<void*>(GetProcAddress(dll, "InvertSeen")))();
    // Strength and alpha are not set by this test, so these are the values the effect was created
    // with.
    EXPECT_EQ(seen->strength, 100.0);
    EXPECT_FALSE(seen->alpha);
    EXPECT_EQ(seen->color, 0xAB2030);
    EXPECT_EQ(seen->mode, 0);
    EXPECT_EQ(std::wstring(seen->text), L"書き換え");
    EXPECT_EQ(seen->width, 6);
    // The frame being composed, apart from the picture.
    EXPECT_EQ(seen->frame_texture, frame.texture.Get());
    EXPECT_NE(seen->image_texture, nullptr);
    EXPECT_NE(seen->image_texture, seen->frame_texture);
    EXPECT_EQ(seen->effect_id, effect->id);
}

// The sound filter reads both channels and writes them back changed; a mono block has one
// channel for both.
TEST(FilterPlugin, SoundFilterReadsAndWritesEachChannel) {
    Services services;
    auto& define = services.registry->findEffect(L"音量(テスト)");
    EXPECT_EQ(define.templateEffect->media, Effect::kMediaAudio);
    auto effect = define.templateEffect->create();
    // 50 is expected to act as a factor of 0.5 on channel 0.
    effect->findItem(L"音量")->to<Effect::EffectItemNumber>().setValue(50, 0);
    Render::RenderObject context;
    for (int channels : {2, 1}) {
        SCOPED_TRACE(channels);
        auto block = std::make_shared<Media::AudioBuffer>(64, channels);
        // Channel 1 is offset by 100 steps so the two cannot be confused: sample 9 is 0.009 on
        // channel 0 and 0.109 on channel 1.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 64; ++i) block->getChannelData(c)[i] = float(i + 100 * c) / 1000;
        auto result = effect->filterAudio(context, block);
        ASSERT_NE(result, nullptr);
        ASSERT_EQ(result->sampleNum, 64);
        // Steps of 9 still reach both ends of the block, since 7 * 9 = 63 is the last sample.
        for (int i = 0; i < 64; i += 9) {
            if (channels == 2) {
                // Each channel gets its own change: at sample 9 channel 0 is halved to 0.0045,
                // while channel 1 is negated to -0.109 and ignores the volume.
                EXPECT_FLOAT_EQ(result->getChannelData(0)[i], float(i) / 1000 * 0.5f);
                EXPECT_FLOAT_EQ(result->getChannelData(1)[i], -float(i + 100) / 1000);
            } else {
                // Both reads and writes reach the one channel: the negated copy is written last.
                EXPECT_FLOAT_EQ(result->getChannelData(0)[i], -float(i) / 1000);
            }
        }
    }
}

TEST(FilterPlugin, InputPluginDrawsItsGradient) {
    Services services;
    auto effect = services.create(L"グラデーション(テスト)");
    Render::RenderObject context;
    const ::Test::Image image = ::Test::download(effect->inputVideo(context));
    // The test passes no size, so 8x4 is the plug-in's own choice.
    ASSERT_EQ(image.w, 8);
    ASSERT_EQ(image.h, 4);
    float worst = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            // The values are whole 8-bit levels, up to 224/255 red and 192/255 green at (7, 3), so
            // the limit below can be under one step, tighter than for the inverted picture.
            const ::Test::Float4 expected{float(x * 32) / 255, float(y * 64) / 255, 128.0f / 255, 1};
            for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(image.at(x, y)[c] - expected[c]));
        }
    EXPECT_LT(worst, 1.0f / 255);
}

TEST(FilterPlugin, AFaultEndsTheCallAndTheModuleIsCalledNoMore) {
    Services services;
    auto effect = services.create(L"反転(テスト)");
    // Switches on the item that makes the plug-in fault inside its video callback.
    effect->findItem(L"落ちる")->to<Effect::EffectItemCheck>().value = 1;
    Render::RenderObject context;
    // Both stay empty if nothing is thrown, so a missing exception fails the text checks below.
    std::string first, second;
    try {
        effect->filterVideo(context, ::Test::upload(opaquePattern(2, 2)));
    } catch (const std::exception& e) {
        first = e.what();
    }
    try {
        // The same effect with the item still on. If the plug-in were called again it would fault
        // again, and the message would name the structured exception instead of the disabled
        // state.
        effect->filterVideo(context, ::Test::upload(opaquePattern(2, 2)));
    } catch (const std::exception& e) {
        second = e.what();
    }
    // The first message has to name both the plug-in function that faulted and the host method
    // that called it.
    EXPECT_NE(first.find("table.func_proc_video() structured exception"), std::string::npos) << first;
    EXPECT_NE(first.find("Plugin::FilterPluginEffect::filterVideo()"), std::string::npos) << first;
    EXPECT_NE(first.find("[Plugin]\n"), std::string::npos) << first;  // the information text, in the system code page
    EXPECT_NE(second.find("plugin disabled after fault"), std::string::npos) << second;
}
