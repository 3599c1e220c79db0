/*
 * Checks that movement parameter presets load from files into a MovementParamsManager, get the
 * right keys, and survive being saved and read back. Each test writes its files first and then
 * loads them through a manager of its own. Refused presets and broken files show up as message
 * boxes, which ModalRecord collects, so the record is set up before the load.
 */
#include <gtest/gtest.h>

#include "core/ModalRecord.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/TestFiles.h"
#include "core/Text.h"
#include "effect/MovementParams.h"

using namespace Effect;

namespace {

std::wstring userFile(const wchar_t* name) { return System::FileName::expanded(std::wstring(L"%Default%\\") + name); }

// Returns the preset keys in the manager's own list order, so a comparison checks the order as
// well as the names.
std::vector<std::string> keys(const MovementParamsManager& manager) {
    std::vector<std::string> out;
    for (auto* define : manager.getParamsList()) out.push_back(System::toUtf8(define->name));
    return out;
}

}  // namespace

TEST(MovementParams, FilesNameTheirPresets) {
    ModalRecord modal(L"params_modal.txt");
    TempFile builtIn(System::FileName::expanded(L"%AppInstall%\\preset.params"), "a=1\r\nb=2,3\r\n");
    TempFile soft(userFile(L"soft.params"), "params=0.25,0.1,0.25,1\r\n");
    TempFile set(userFile(L"set.params"), ";comment\nx\ny=1=2\n\na=0.3,0,0.7,1\nb=\n");
    TempFile bad(userFile(L"bad.params"), "c=1\nd=1,x\ne=2\n");
    TempFile duplicate(userFile(L"soft2.params"), "only=5\n");
    TempFile clash(userFile(L"a.params"), "z=9\n");  // its single preset takes the built-in's key

    MovementParamsManager manager;
    manager.loadMovementParams();
    // The built-in file gives bare keys. A user file with a single preset is keyed by its file
    // name, and one with several uses name@file. In bad.params only c survives, yet it stays
    // c@bad. From set.params, x has no equals sign and y has two, so neither becomes a preset.
    EXPECT_EQ(keys(manager), (std::vector<std::string>{"a", "b", "c@bad", "a@set", "b@set", "soft", "soft2"}));
    EXPECT_EQ(manager.find(L"soft")->values, (std::vector<double>{0.25, 0.1, 0.25, 1}));
    EXPECT_EQ(manager.find(L"b")->values, (std::vector<double>{2, 3}));
    EXPECT_TRUE(manager.find(L"b@set")->values.empty());
    EXPECT_DOUBLE_EQ(manager.find(L"a")->values[0], 1.0);  // the built-in stays
    EXPECT_EQ(manager.find(L"e@bad"), nullptr);             // the rest of a broken file is dropped

    const std::string boxes = modal.boxes();
    // The record holds a line break as a backslash and an n, hence the doubled backslashes here.
    EXPECT_NE(boxes.find("Failed to register movement params. [a]\\n\\nDuplicate params with the same key exist."),
              std::string::npos);
    EXPECT_NE(boxes.find("Failed to register movement params. [" + System::toAnsi(bad.path) + "]"), std::string::npos);

    // Loading again gives every preset a new, higher default order.
    const int32_t last = manager.getParamsList().back()->order;
    manager.loadMovementParams();
    EXPECT_GT(manager.getParamsList().front()->order, last);
}

TEST(MovementParams, SavedFileHoldsOneLine) {
    // Numbers are written without trailing zeros, and an empty list still writes the key with
    // nothing after it.
    const struct {
        std::vector<double> values;
        const char* text;
    } cases[] = {{{0.25, 0.1, 0.25, 1}, "params=0.25,0.1,0.25,1\r\n"}, {{2, 0.5}, "params=2,0.5\r\n"},
                 {{}, "params=\r\n"},                                  {{-1.5, 100}, "params=-1.5,100\r\n"}};
    const std::wstring path = userFile(L"saved.params");
    for (const auto& c : cases) {
        MovementParamsDefine::saveMovementParamsFile(path, c.values);
        EXPECT_EQ(readBytes(path), c.text);
    }
    // Read back, a saved file is one preset named after the file.
    MovementParamsManager manager;
    MovementParamsDefine::saveMovementParamsFile(path, {0.25, 0.1});
    manager.registerMovementParams(path, false);
    ASSERT_NE(manager.find(L"saved"), nullptr);
    EXPECT_EQ(manager.find(L"saved")->values, (std::vector<double>{0.25, 0.1}));
    // The save function created this file, not a TempFile, so it has to be deleted here, or later
    // loads from the folder would find it.
    DeleteFileW(path.c_str());
}

TEST(MovementParams, APresetWhoseNumbersDoNotParseLeavesNoSettingsSection) {
    ModalRecord modal(L"params_stray_modal.txt");
    // The setting service has to exist before the load, because the last check looks for a section
    // left behind in it.
    System::Singleton<Setting::SettingService>::Holder settings;
    TempFile bad(userFile(L"stray.params"), "ok=1\nbroken=1,x\n");
    MovementParamsManager manager;
    manager.loadMovementParams();
    EXPECT_EQ(manager.find(L"broken@stray"), nullptr);
    EXPECT_FALSE(settings->userSetting().hasSection("Params.broken@stray"));
}
