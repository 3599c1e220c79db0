/*
 * Follows an effect definition's defaults and menu settings from memory to disk and back. Defaults
 * are saved from an instance, read into the definition's template and copied from there into new
 * effects, while the output paired with an input comes from its media or from its default file.
 * Menu settings are read when a registry starts and stored when it shuts down. The tests use real
 * files under the expanded folders, so each file must be in place before the code that reads it
 * runs and is deleted afterwards.
 */
#include <gtest/gtest.h>

#include "TestRegistry.h"
#include "core/IniFile.h"
#include "core/TestFiles.h"
#include "core/Text.h"
#include "effects/filter/ColorFilters.h"

using namespace Effect;

TEST(EffectDefine, SavedDefaultsReachTheNextInstance) {
    FreshRegistry fresh;
    auto& define = fresh->findEffect(ExpandedColorFilter::kName);
    const std::wstring path = define.getDefaultFilePath();
    EXPECT_EQ(System::toAnsi(path), System::toAnsi(System::FileName::expanded(L"%Default%\\拡張色設定.effect")));

    auto edited = std::static_pointer_cast<ExpandedColorFilter>(define.createInstance());
    edited->r.setValue(10, 0);
    edited->b.hide = 1;
    // The null second argument means there is no output effect, so only the [Effect.0] section is
    // written.
    define.saveDefaultEffectFile(*edited, nullptr);
    EXPECT_EQ(readBytes(path), "[Effect.0]\r\neffect.name=拡張色設定\r\nR=10\r\nG=255\r\nB=255\r\nB.hide=1\r\nGroup=1\r\n");

    // Another effect's instance is not saved under this definition.
    define.saveDefaultEffectFile(*fresh->createEffect(L"単色化"), nullptr);
    EXPECT_EQ(readBytes(path).find("単色化"), std::string::npos);

    // The next added effect takes the template's values after the file is read.
    define.loadDefaultEffectFile();
    auto next = std::static_pointer_cast<ExpandedColorFilter>(define.createInstance());
    // Creating an instance does not apply the saved defaults; R is 10 only after the explicit
    // setItemData from the template.
    EXPECT_DOUBLE_EQ(next->r.valueAt(0), 255.0);  // the class defaults first
    next->setItemData(*define.templateEffect);
    EXPECT_DOUBLE_EQ(next->r.valueAt(0), 10.0);
    EXPECT_EQ(next->b.hide, 1);

    // Saving again forces the next use to read the file again.
    edited->r.setValue(20, 0);
    define.saveDefaultEffectFile(*edited, nullptr);
    // Saving clears the loaded mark. Without that, the next load could keep the template's old 10
    // instead of reading 20.
    EXPECT_EQ(define.defaultsLoaded, 0);
    define.loadDefaultEffectFile();
    EXPECT_DOUBLE_EQ(static_cast<ExpandedColorFilter&>(*define.templateEffect).r.valueAt(0), 20.0);
    DeleteFileW(path.c_str());
}

TEST(EffectDefine, OutputEffectByMediaAndDefaults) {
    const struct {
        const char* input;
        const char* output;
    } byMedia[] = {{"動画ファイル", "映像再生"}, {"画像ファイル", "標準描画"}, {"フレームバッファ", "基本出力"},
                   {"音声ファイル", "音声再生"}};
    // An input without a default file gets its output by media: video file to playback, image to
    // standard drawing, audio to audio playback. The frame buffer has its own basic output.
    for (const auto& c : byMedia)
        EXPECT_EQ(System::toUtf8(registry().findEffect(System::fromUtf8(c.input)).getOutputEffect().getName()), c.output);
    EXPECT_NE(errorOf([] { registry().findEffect(L"並行光源(カメラ制御)").getOutputEffect(); })
                  .find("invalid input effect type."),
              std::string::npos);

    // A default file may name the output and its values; a filter named there is ignored.
    const std::wstring imageDefaults = System::FileName::expanded(L"%Default%\\画像ファイル.effect");
    const std::wstring figureDefaults = System::FileName::expanded(L"%Default%\\図形.effect");
    {
        // Both files exist before the fresh registry is created, since the definitions read them
        // when asked for their output.
        TempFile image(imageDefaults, "[Effect.0]\r\neffect.name=画像ファイル\r\n[Effect.1]\r\neffect.name=基本出力\r\n");
        TempFile figure(figureDefaults, "[Effect.0]\r\neffect.name=図形\r\n[Effect.1]\r\neffect.name=ぼかし\r\n");
        FreshRegistry fresh;
        auto& imageDefine = fresh->findEffect(L"画像ファイル");
        EXPECT_EQ(System::toUtf8(imageDefine.getOutputEffect().getName()), "基本出力");
        ASSERT_NE(imageDefine.defaultOutput, nullptr);
        // Instances of one effect share the name pointer, so equal names here show that the stored
        // output is of the named effect.
        EXPECT_EQ(imageDefine.defaultOutput->name, fresh->findEffect(L"基本出力").templateEffect->name);
        auto& figureDefine = fresh->findEffect(L"図形");
        EXPECT_EQ(System::toUtf8(figureDefine.getOutputEffect().getName()), "標準描画");
        // The file named a filter, so nothing is stored and the choice by media stands.
        EXPECT_EQ(figureDefine.defaultOutput, nullptr);
    }
    // An input with its output saved as default writes both sections.
    FreshRegistry fresh;
    auto& define = fresh->findEffect(L"画像ファイル");
    auto input = define.createInstance();
    auto output = fresh->createEffect(L"基本出力");
    define.saveDefaultEffectFile(*input, output.get());
    EXPECT_EQ(readBytes(imageDefaults), "[Effect.0]\r\neffect.name=画像ファイル\r\nファイル=\r\n表示番号=0,0,再生範囲,0\r\n"
                                        "再生速度=100.00\r\nループ再生=0\r\n連番ファイル=0\r\n[Effect.1]\r\neffect.name=基本出力\r\n"
                                        "X=0\r\nY=0\r\nGroup=1\r\n拡大率=100.000\r\n透明度=0.00\r\n合成モード=通常\r\n");
    DeleteFileW(imageDefaults.c_str());
}

TEST(EffectDefine, MenuSettingsLiveInTheUserSettingsFile) {
    const std::wstring userFile = System::FileName::expanded(L"%AppData%\\kelvra2.ini");
    // The settings are seeded before the registry starts, with one valid order, a label containing
    // a backslash, and a hide value that is not a number.
    writeBytes(userFile, "[Effect.ぼかし]\r\norder=5\r\n[Effect.色調補正]\r\nlabel=色\\補正\r\nhide=1\r\n"
                         "[Movement.直線移動]\r\norder=-1\r\nhide=x\r\n");
    {
        FreshRegistry fresh(true);
        auto& blur = fresh->findEffect(L"ぼかし");
        EXPECT_EQ(blur.order, 5);
        EXPECT_EQ(System::toUtf8(blur.label), "ぼかし");  // no label stored: the category
        auto& color = fresh->findEffect(L"色調補正");
        EXPECT_EQ(System::toUtf8(color.label), "色\\補正");
        EXPECT_EQ(color.hide, 1);
        auto& move = fresh->findMovement(L"直線移動");
        EXPECT_EQ(move.order, -1);
        EXPECT_EQ(move.hide, 0);  // malformed: the default
        // An order of -1 sorts this movement ahead of the others in the menu.
        EXPECT_EQ(fresh->getMovementMenuList().front(), &move);

        fresh->findEffect(L"座標").label = L"位置";
        fresh->findEffect(L"座標").presetExclude = L"X|Y";
        // The shutdown has to finish before the file is parsed below; the edits to the label and
        // exclusion list exist only in memory until then.
        fresh.shutDown();  // definitions store their settings, the settings service writes the file
    }
    System::IniFile saved;
    saved.loadFile(userFile);
    auto move = saved.getSection("Effect.座標");
    EXPECT_EQ(move.findValue("label").text, "位置");
    // The test never set this order, so definitions write their built-in values too, not just the
    // changed ones.
    EXPECT_EQ(move.findValue("order").text, "83");
    EXPECT_EQ(move.findValue("hide").text, "0");
    EXPECT_EQ(move.findValue("PresetExclude").text, "X|Y");
    // The seeded order survives the cycle of loading and storing.
    EXPECT_EQ(saved.getSection("Effect.ぼかし").findValue("order").text, "5");
    EXPECT_TRUE(saved.hasSection("Movement.移動量指定"));
    DeleteFileW(userFile.c_str());
}
