/*
 * Checks palettes as files of 64 colours: the default that is written when the folder has none,
 * the line format, the split of a file name into group and name, and the rule that a colour name
 * belongs to one palette at a time. Palette files are put in place before loadPalettes, which
 * reads the folder when called. Naming a colour or renaming a palette goes through the manager,
 * which updates its palettes in memory, writes the files and tells the listeners. Several checks
 * therefore look at both the loaded colours and the bytes on disk.
 */
#include <gtest/gtest.h>

#include "core/TestFiles.h"
#include "core/Text.h"
#include "core/EventService.h"
#include "core/Singleton.h"
#include "effect/Palette.h"
#include "project/EditService.h"

using namespace Effect;

namespace {

// A defaults folder without palette files for the test's duration.
struct NoPalettes {
    // Clearing first keeps palettes left by others from suppressing the default or adding preset
    // names. Clearing again at the end removes the files the manager wrote itself, which no
    // TempFile tracks.
    NoPalettes() { clear(); }
    ~NoPalettes() { clear(); }
    static void clear() {
        for (const auto& f : System::File::findFiles(L"%Default%\\*.palette", L"%Default%")) DeleteFileW(f.path.c_str());
    }
};

// Collects the names in the manager's list order. Colours without a name are not in that list, so
// the default palette gives 8 names for its 64 colours.
std::vector<std::string> presetNames(PaletteManager& manager) {
    std::vector<std::string> names;
    for (auto* define : manager.getPresetColorDefineList()) names.push_back(System::toUtf8(define->name));
    return names;
}

}  // namespace

TEST(Palette, DefaultPaletteIsWrittenWhenThereIsNone) {
    NoPalettes none;
    PaletteManager manager;
    manager.loadPalettes();
    auto list = manager.getPaletteDefineList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(System::toUtf8(list[0].name), "default");
    EXPECT_EQ(presetNames(manager),
              (std::vector<std::string>{"white", "red", "yellow", "green", "aqua", "blue", "magenta", "black"}));

    const std::string text = readBytes(PaletteManager::palettePath(L"default"));
    // Row 0 fades from white: shade 1 is 255 * 7/8 = 223.1, written as df, and shade 2 is 255 *
    // 6/8 = 191.25, written as bf. The 42 characters stop inside the fourth line.
    EXPECT_EQ(text.substr(0, 42), "0=ffffff|white\r\n1=dfdfdf\r\n2=bfbfbf\r\n3=9f9f");
    EXPECT_NE(text.find("\r\n8=ff0000|red\r\n9=df0000\r\n"), std::string::npos);
    // A row has eight shades, so row 2 starts at index 16 and row 7 at 56. The name goes to the
    // first shade of the row.
    EXPECT_NE(text.find("\r\n16=ffff00|yellow\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n56=000000|black\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n63=000000\r\n"), std::string::npos);
    // Shade j of a row is the base colour times (8 - j) / 8.
    const auto& colors = list[0].define->palette->colors;
    ASSERT_EQ(colors.size(), 64u);
    // The palette in memory keeps the exact 5/8. A value read back from the file would be 159/255,
    // about 0.6235, and would fail here.
    EXPECT_FLOAT_EQ(colors[8 + 3].color.r, 0.625f);
    EXPECT_FLOAT_EQ(colors[8 + 3].color.g, 0.0f);
    EXPECT_EQ(colors[8 + 3].color.a, 1.0f);
}

TEST(Palette, FileLines) {
    const std::wstring path = PaletteManager::palettePath(L"test.lines");
    TempFile file(path,
                  "; comment\r\n5=ff8000|orange\r\n64=ffffff|big\r\n-1=ffffff|negative\r\nx=ffffff|word\r\n"
                  "6=\r\n7=00ff00|a=b\r\n8= 0000ff |blue|extra\r\n9=12345|short\r\n10=abcdef|first\r\n10=fedcba\r\n");
    auto colors = PaletteDefine::loadPaletteFile(path);
    ASSERT_EQ(colors.size(), 64u);
    EXPECT_EQ(System::toUtf8(colors[5].name), "orange");
    EXPECT_FLOAT_EQ(colors[5].color.r, 1.0f);
    EXPECT_FLOAT_EQ(colors[5].color.g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(colors[5].color.b, 0.0f);
    EXPECT_EQ(System::toUtf8(colors[8].name), "blue");
    EXPECT_FLOAT_EQ(colors[8].color.b, 1.0f);
    EXPECT_TRUE(colors[10].name.empty());  // the later line wins and clears the name
    EXPECT_NEAR(colors[10].color.r, 0xfe / 255.0f, 1e-6);
    // A skipped line leaves its slot as unnamed opaque black, the same as a slot that no line
    // mentions, such as 0 or 63.
    for (int i : {0, 6, 7, 9, 63}) {
        EXPECT_TRUE(colors[size_t(i)].name.empty()) << i;
        EXPECT_EQ(colors[size_t(i)].color, (System::RGBA{0, 0, 0, 1})) << i;
    }
    // A missing file gives an empty vector and not 64 black colours, so the caller can tell the
    // two apart.
    EXPECT_TRUE(PaletteDefine::loadPaletteFile(PaletteManager::palettePath(L"missing")).empty());

    // Written and read back: 0.5 becomes 128/255.
    colors[1].color = {0.5f, 0.5f, 0.5f, 1.0f};
    PaletteDefine::savePaletteFile(path, colors);
    auto again = PaletteDefine::loadPaletteFile(path);
    // 0.5 * 255 = 127.5 is rounded up to 128, or 80 in hex, so saving can shift a colour by a
    // fraction of a step.
    EXPECT_FLOAT_EQ(again[1].color.r, 128.0f / 255.0f);
    EXPECT_EQ(System::toUtf8(again[5].name), "orange");
}

TEST(Palette, NamesAndGroups) {
    // A group is split off only when there is exactly one dot with text before it. Otherwise the
    // full name stays whole and the group is empty.
    const struct {
        const wchar_t* full;
        const char* name;
        const char* group;
    } cases[] = {{L"photo.warm", "warm", "photo"}, {L"a.b.c", "a.b.c", ""}, {L"plain", "plain", ""},
                 {L".x", ".x", ""}};
    for (const auto& c : cases) {
        Palette palette(c.full, {});
        auto split = PaletteDefine::splitName(palette);
        EXPECT_EQ(System::toUtf8(split.name), c.name);
        EXPECT_EQ(System::toUtf8(split.group), c.group);
    }
}

TEST(Palette, ANameExistsOnceOverAllPalettes) {
    NoPalettes none;
    writeBytes(PaletteManager::palettePath(L"A"), "0=ffffff\r\n");
    writeBytes(PaletteManager::palettePath(L"g.B"), "7=0000ff|sky\r\n");
    PaletteManager manager;
    manager.loadPalettes();
    EXPECT_EQ(presetNames(manager), std::vector<std::string>{"sky"});
    // Palette A has no group and adds no empty entry to the list.
    EXPECT_EQ(manager.getPaletteGroupList(), std::vector<std::wstring>{L"g"});

    const std::wstring sky = L"sky";
    manager.updatePaletteColor(*manager.findPalette(L"A")->palette, 3, &sky);
    EXPECT_TRUE(manager.findPalette(L"g.B")->palette->colors[7].name.empty());
    EXPECT_EQ(readBytes(PaletteManager::palettePath(L"g.B")).find("sky"), std::string::npos);  // B was saved
    // Slot 3 had no line in the file and was therefore black. Naming it keeps that colour.
    EXPECT_NE(readBytes(PaletteManager::palettePath(L"A")).find("\r\n3=000000|sky\r\n"), std::string::npos);
    EXPECT_EQ(presetNames(manager), std::vector<std::string>{"sky"});

    // A renamed palette is read again from its new file.
    manager.renamePalette(L"A", L"C");
    EXPECT_EQ(manager.findPalette(L"A"), nullptr);
    ASSERT_NE(manager.findPalette(L"C"), nullptr);
    EXPECT_EQ(System::toUtf8(manager.findPalette(L"C")->palette->colors[3].name), "sky");
    // A null name clears the slot's name, and with it the last preset.
    manager.updatePaletteColor(*manager.findPalette(L"C")->palette, 3, nullptr);
    EXPECT_TRUE(presetNames(manager).empty());
}

TEST(Palette, NamingAColourAndRenamingAPaletteTellTheObjectListeners) {
    NoPalettes none;
    writeBytes(PaletteManager::palettePath(L"A"), "0=ffffff\r\n");
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Edit::EditService>::Holder edit;
    int owner = 0, changed = 0;
    events->objectChanged.add(&owner, [&](std::shared_ptr<Edit::Object>) { ++changed; });
    PaletteManager manager;
    manager.loadPalettes();
    const std::wstring red = L"red";
    manager.updatePaletteColor(*manager.findPalette(L"A")->palette, 1, &red);
    // The count is exactly 1 here, so loading the palettes raised no event of its own.
    EXPECT_EQ(changed, 1);
    manager.renamePalette(L"A", L"B");
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(presetNames(manager), std::vector<std::string>{"red"});
    // The handler refers to a local counter that is destroyed before the event service, so it is
    // taken out first. The address of owner is the key it was added under.
    events->removeHandlers(&owner);
}

TEST(Palette, NamesThatLeaveThePaletteFolderAreRefused) {
    // Separators, a colon, a line break, a bare double dot and an empty name all throw. A single
    // dot inside a name has to pass, because it divides group from name.
    for (const wchar_t* name : {L"..\\escaped", L"sub/x", L"C:\\x", L"..", L"", L"a\nb", L"a:b"})
        EXPECT_THROW(PaletteManager::palettePath(name), std::exception) << System::toUtf8(name);
    EXPECT_NO_THROW(PaletteManager::palettePath(L"group.name"));
}
