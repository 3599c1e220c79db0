// Legacy object files: movement texts and effect names of the older format.
#include <gtest/gtest.h>

#include <string>

#include "core/IniFile.h"
#include "core/Text.h"
#include "core/TestFiles.h"
#include "project/ProjectConvert.h"

namespace PC = Edit::ProjectConvert;

TEST(TboConvert, TrackModes) {
    // A section maps the old mode numbers to names. Where it knows the number, its name wins over
    // the one after the at sign, as in "1 @x"; the name after the at sign serves only for an
    // unknown number, as in "15@abc". Texts with fewer than three parts come back unchanged.
    System::IniFile with;
    with.loadMemory("[OldScript.trackmode]\n15=m\n1=直線移動\nSingleSection=15\n");
    System::IniFile without;
    without.loadMemory("[OldScript.trackmode]\n1=直線移動\n");
    struct Case {
        System::IniFile* config;
        const char* text;
        const char* converted;
    } cases[] = {
        {&without, "0,100,15@abc", "0,100,abc,0"},
        {&with, "0,100,79,5", "0,100,m,5|5"},          // 79 = 64 + 15
        {&with, "0,100,33", "0,100,直線移動,2"},         // 33 = 32 + 1
        {&with, "0,100,  1 @x,7,8,9", "0,100,直線移動,0|7"},  // parts after the fourth dropped
        {&without, "0,100,2", "0,100,,0"},               // unknown number without at sign
        {&with, "100,0", "100,0"},
        {&with, "5", "5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PC::convertTrackMode(c.config->getSection("OldScript.trackmode"), c.text), c.converted) << c.text;
    // The third part must begin with a number: "@x" gives stoi no digits, and the error reaches
    // the caller.
    EXPECT_NE(errorOf([&] { PC::convertTrackMode(with.getSection("OldScript.trackmode"), "0,1,@x"); })
                  .find("invalid stoi argument"),
              std::string::npos);
}

TEST(TboConvert, EffectNamesThroughTheOldScriptTables) {
    System::IniFile effectConfig;
    effectConfig.loadMemory("[OldScript.アニメーション効果]\n3=震える\n[OldScript.カメラ効果]\n1=手ぶれ\n");
    System::IniFile tbo;
    // An explicit "name" wins over "type", as in 0.1. Otherwise "type" is looked up in the table
    // named after "_name", and 0.2, which has no such table, keeps its "_name".
    tbo.loadMemory("[0.0]\n_name=アニメーション効果\ntype=3\n"
                   "[0.1]\n_name=アニメーション効果\nname=自作スクリプト\ntype=3\n"
                   "[0.2]\n_name=ぼかし\n"
                   "[0.3]\n_name=カメラ効果\ntype=9\n"
                   "[0.4]\nname=x\n"
                   "[0.5]\n_name=カスタムオブジェクト\n");
    auto name = [&](const char* section) { return System::toUtf8(PC::getTboEffectName(effectConfig, tbo.getSection(section))); };
    EXPECT_EQ(name("0.0"), "震える");
    EXPECT_EQ(name("0.1"), "自作スクリプト");
    EXPECT_EQ(name("0.2"), "ぼかし");
    // Type 9 is not in the table, 0.4 has no "_name", and 0.5 has neither "name" nor "type".
    for (const char* broken : {"0.3", "0.4", "0.5"})
        EXPECT_NE(errorOf([&] { name(broken); }).find("ini file parameter undefined."), std::string::npos) << broken;
}
