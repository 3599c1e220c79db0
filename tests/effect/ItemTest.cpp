/*
 * Tests each kind of effect item on its own, mainly through the texts it writes and accepts. The
 * common pattern is to construct an item in a list, feed it a text, then compare both its fields
 * and the text it gives back. Unreadable input has no single outcome: depending on the item it
 * throws, is logged, is ignored or falls back to a default, and the tests pin down which. Items
 * that refer to scenes, colour tables or translations depend on shared services or tables, which
 * the tests set up first.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TestEffects.h"
#include "core/LogCapture.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/FileName.h"
#include "core/TranslateService.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "media/FigureList.h"
#include "media/YUVformat.h"
#include "project/EditService.h"
#include "project/Scene.h"

using namespace Effect;

namespace {

// Gives the exception text for comparison; the marker keeps a call that does not throw from
// looking like an expected failure.
std::string failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

}  // namespace

TEST(TextItem, EscapesBackslashesAndLineBreaks) {
    ItemList items;
    EffectItemText t(items, L"text");
    t.text = L"a\\b\nc";
    EXPECT_EQ(t.toString(), "a\\\\b\\nc");
    t.fromString(t.toString());
    EXPECT_EQ(System::toUtf8(t.text), "a\\b\nc");
    const struct { const wchar_t* text; const char* written; } breaks[] = {
        {L"A\r\nB", "A\\nB"}, {L"A\rB", "A\\nB"}, {L"A\n\nB", "A\\n\\nB"}, {L"日本語\\", "日本語\\\\"},
    };
    // Windows, old Mac and Unix line breaks are all written as \n, one per break, so two line
    // feeds stay two.
    for (const auto& c : breaks) {
        t.text = c.text;
        EXPECT_EQ(t.toString(), c.written);
    }
    t.fromString("A\\nB");
    EXPECT_EQ(System::toUtf8(t.text), "A\nB");
    t.fromString("x\\ty\\");  // any other backslash stays
    EXPECT_EQ(System::toUtf8(t.text), "x\\ty\\");
}

TEST(TextItem, LegacyHexAndUndoDiff) {
    ItemList items;
    EffectItemText t(items, L"text");
    // Under the key "text" the value is hex for little-endian 16-bit characters: 4100 is A, 4200
    // is B, and the 0000 that follows ends the text, so the trailing 41 is not read.
    t.fromTboParameter("410042000000000041", "text", L"テキスト", false);
    EXPECT_EQ(System::toUtf8(t.text), "AB");
    // Under another key the same call reads an ordinary escaped text.
    t.fromTboParameter("A\\nB", "other", L"テキスト", false);
    EXPECT_EQ(System::toUtf8(t.text), "A\nB");

    EffectItemText before(items, L"a", L"abcXdef"), after(items, L"b", L"abcYYdef");
    // The diff strips what both texts share, abc in front and def behind, and leaves only the
    // differing middles with the two lengths.
    EffectItemText::makeUndoDiff(before, after);
    EXPECT_EQ(System::toUtf8(before.text), "X");
    EXPECT_EQ(System::toUtf8(after.text), "YY");
    EXPECT_EQ(before.prefix, 3);
    EXPECT_EQ(before.suffix, 3);
    EffectItemText current(items, L"c", L"abcYYdef");
    // Copying a diff patches the target: the first 3 and last 3 characters of abcYYdef are kept
    // and X replaces the middle.
    current.copyFrom(before);
    EXPECT_EQ(System::toUtf8(current.text), "abcXdef");
}

TEST(ColorItem, HexForms) {
    ItemList items;
    EffectItemColor c(items, L"色", 0xff0010, kItemColorOptional);
    EXPECT_EQ(c.toString(), "ff0010");
    c.fromString("FF8000");
    EXPECT_EQ(c.red, 255);
    EXPECT_EQ(c.green, 128);
    EXPECT_EQ(c.blue, 0);
    EXPECT_EQ(c.toString(), "ff8000");
    // An empty text means no colour, whereas the blanks tried further down are an error.
    c.fromString("");
    EXPECT_EQ(c.none, 1);
    EXPECT_EQ(c.toString(), "");
    // 16711680 is 0xff0000.
    c.fromNumber("16711680");
    EXPECT_EQ(c.toString(), "ff0000");
    c.fromNumber("00ff00");  // not a decimal integer: read as hex
    EXPECT_EQ(c.toString(), "00ff00");
    EXPECT_EQ(failureOf([&] { c.fromString("   "); }).rfind("RGB argument is invalid.", 0), 0u);
    EXPECT_EQ(failureOf([&] { c.fromString("12345"); }).rfind("RGB argument is invalid.", 0), 0u);
    EXPECT_EQ(c.toString(), "00ff00");  // a failed read keeps the colour
}

TEST(ColorItem, LegacyForms) {
    ItemList items;
    EffectItemColor c(items, L"色", 0x123456);
    // The value is three 16-bit numbers, four hex digits each, so exactly 12 characters are
    // needed.
    c.fromTboParameter("000000000000", "color_yc", nullptr, false);
    EXPECT_EQ(c.toString(), "000000");
    c.fromTboParameter("00100000000", "color_yc", nullptr, false);  // 11 characters: nothing
    EXPECT_EQ(c.toString(), "000000");
    // The low byte comes first: 0010 is 0x1000, or 4096. Full brightness with both colour parts at
    // zero gives white.
    c.fromTboParameter("0010" "0000" "0000", "color_yc", nullptr, false);  // Y = 4096
    EXPECT_EQ(c.toString(), "ffffff");
    c.fromTboParameter("1", "no_color", nullptr, false);
    EXPECT_EQ(c.none, 1);
    // The last argument selects the decimal reading, where 65280 is 0x00ff00; with false the text
    // is taken as hex.
    c.fromTboParameter("65280", "color", nullptr, true);
    EXPECT_EQ(c.toString(), "00ff00");
    c.fromTboParameter("0000ff", "color", nullptr, false);
    EXPECT_EQ(c.toString(), "0000ff");
}

TEST(DataItem, HexBytes) {
    LogCapture log;
    ItemList items;
    EffectItemData d(items, L"data", 4);
    d.fromString("0a0B0c0D");
    EXPECT_EQ(d.data, (std::vector<uint8_t>{0x0a, 0x0b, 0x0c, 0x0d}));
    EXPECT_EQ(d.toString(), "0a0b0c0d");
    // Bytes are stored pair by pair and reading stops at the bad pair "0x". The first byte is
    // already replaced, while the other three keep their old values; 1c and 1d are not reached.
    d.fromString("1a0x1c1d");
    EXPECT_EQ(d.data, (std::vector<uint8_t>{0x1a, 0x0b, 0x0c, 0x0d}));
    EXPECT_TRUE(log.contains("invalid hex format"));
    // Four bytes need exactly 8 characters, so the first byte is still 1a from the previous read.
    d.fromString("0102030");  // 7 characters: ignored
    EXPECT_EQ(d.data[0], 0x1a);
    EXPECT_EQ(failureOf([&] { EffectItemData(items, L"big", 1025); }).rfind("invalid data size", 0), 0u);
    uint8_t initial[2] = {1, 2};
    EffectItemData two(items, L"two", 2, initial);
    EXPECT_EQ(two.toString(), "0102");
}

TEST(SelectItem, LabelsAndKeys) {
    ItemList items;
    EffectItemSelect s(items, L"モード", 1, abcList());
    EXPECT_EQ(abcList()->getValue(L"A"), 0);  // a repeated label resolves to the lower key
    s.fromString("B");
    EXPECT_EQ(s.value, 1);
    // A label that is not in the list keeps the current choice.
    s.fromString("C");
    EXPECT_EQ(s.value, 1);
    s.value = 2;
    EXPECT_EQ(s.toString(), "A");
    // Writing needs a label for the key, so a key outside the list throws instead of producing a
    // number.
    s.value = 7;
    EXPECT_EQ(failureOf([&] { s.toString(); }).rfind("invalid map<K, T> key", 0), 0u);
    s.fromTboParameter("1", "mode", nullptr, false);
    EXPECT_EQ(s.value, 1);
    // A short number is read as a key; one that is not in the list becomes 0, unlike an unknown
    // label, which changes nothing.
    s.fromTboParameter("9", "mode", nullptr, false);
    EXPECT_EQ(s.value, 0);
    s.fromTboParameter("B", "mode", nullptr, false);
    EXPECT_EQ(s.value, 1);
    s.fromTboParameter("12345", "mode", nullptr, false);  // a label, not in the list
    EXPECT_EQ(s.value, 1);
    auto copy = s.clone();
    // Clones point at the same list, so the choices are not duplicated.
    EXPECT_EQ(static_cast<EffectItemSelect&>(*copy).list, s.list);
}

TEST(CheckAndIntegerItems, Texts) {
    ItemList items;
    EffectItemCheck c(items, L"反転", false);
    // Any non-zero number counts as checked and is written back as 1.
    c.fromString("7");
    EXPECT_EQ(c.toString(), "1");
    c.fromString("0");
    EXPECT_EQ(c.value, 0);
    EXPECT_EQ(failureOf([&] { c.fromString(""); }), "invalid stoi argument");
    EffectItemCheckButton b(items, L"ボタン", true);
    b.copyFrom(*c.clone());  // a clone is a plain check, and copies into its relatives
    EXPECT_EQ(b.value, 0);

    EffectItemInteger i(items, L"数", 3, 0, 10);
    i.fromString("-5");
    EXPECT_EQ(i.value, -5);  // not clamped
    EffectItemLayerRange range(items, L"対象レイヤー数", 1);
    range.fromString("12");
    i.copyFrom(range);
    EXPECT_EQ(i.value, 12);
    // The item was built with a maximum of 10; the value 12 would lie outside it if only the value
    // were copied.
    EXPECT_EQ(i.maximum, 1000);  // the range travels with the value
    EXPECT_EQ(failureOf([&] { i.fromString("x"); }), "invalid stoi argument");
    EXPECT_EQ(failureOf([&] { i.copyFrom(c); }).rfind("invalid effect item type.", 0), 0u);
}

TEST(FileItems, PathsAndChoices) {
    ItemList items;
    EffectItemFigureSelect figure(items, L"図形", L"星型");
    EXPECT_EQ(figure.toString(), "星型");
    figure.fromString("word");  // neither a label nor a file name
    EXPECT_EQ(figure.key, 6);
    // A text that looks like a file name switches to a path, marked by key -1; a known label
    // switches back and clears the path.
    figure.fromString("shape.svg");
    EXPECT_EQ(figure.key, -1);
    EXPECT_EQ(figure.toString(), "shape.svg");
    figure.fromString("円");
    EXPECT_EQ(figure.key, 1);
    EXPECT_TRUE(figure.path.empty());
    // An empty path does not disturb the chosen figure.
    figure.setFilePath(L"");
    EXPECT_EQ(figure.key, 1);
    figure.fromTboParameter("3", "type", nullptr, false);
    EXPECT_EQ(figure.key, 3);
    // Without an initial label the figure starts at key 1.
    EffectItemFigureSelect unnamed(items, L"図形2");
    EXPECT_EQ(unnamed.key, 1);

    // The filter holds embedded nulls between its parts and ends with a double null, as Windows
    // file dialogs expect.
    EffectItemFile file(items, L"ファイル", L"All\0*.*\0\0");
    file.fromString("C:\\media\\a.png");
    EXPECT_EQ(System::toUtf8(file.getFilePath()), "C:\\media\\a.png");
    EffectItemString str(items, L"文字");
    EXPECT_EQ(failureOf([&] { str.setFilePath(L"x"); }).rfind("not implement.", 0), 0u);
    EXPECT_EQ(str.getFilePath(), nullptr);
}

TEST(FileItems, MaskAndMediaRefersToScenes) {
    // Scene names are resolved through this service's project, so it must exist before the items
    // read any.
    System::Singleton<Edit::EditService>::Holder edit;
    edit->project.getOrCreateScene(3)->name = L"Scene3";  // scene 0 is the root scene "Root"
    ItemList items;
    EffectItemMaskSelect mask(items, L"マスク");
    EXPECT_EQ(mask.toString(), "");
    mask.fromString("ハート");
    EXPECT_EQ(mask.key, 7);
    mask.fromString("Scene3");
    EXPECT_EQ(mask.scene, 3);
    EXPECT_EQ(mask.toString(), "Scene3");
    mask.fromString("*buffer");
    // The buffer choice is neither a scene nor a built-in shape, so both fields are -1 and the
    // text itself tells it apart.
    EXPECT_EQ(mask.scene, -1);
    EXPECT_EQ(mask.key, -1);
    EXPECT_EQ(mask.toString(), "*buffer");
    mask.fromString("nothing");
    EXPECT_EQ(mask.toString(), "*buffer");
    mask.setScene(9);  // no such scene
    // An invalid scene number resets the mask to key 0 rather than keeping the earlier buffer
    // choice.
    EXPECT_EQ(mask.scene, -1);
    EXPECT_EQ(mask.key, 0);

    EffectItemMediaFile media(items, L"パターン");
    EXPECT_EQ(media.toString(), "");
    media.fromString("Root");
    EXPECT_EQ(media.scene, 0);
    EXPECT_EQ(media.toString(), "Root");
    // A path replaces the scene, so the scene number goes back to -1.
    media.fromString("clip.avi");
    EXPECT_EQ(media.scene, -1);
    EXPECT_EQ(media.toString(), "clip.avi");
}

TEST(OtherItems, YuvFontAndButton) {
    ItemList items;
    // The table is shared, so it is rebuilt with two known entries to make the numbers below
    // predictable.
    Media::YUVformat::yuv2rgbTable.clear();
    for (const wchar_t* name : {L"BT.601", L"BT.709"}) {
        Media::YUVformat::ColorTable table{};
        table.name = name;
        Media::YUVformat::yuv2rgbTable.push_back(table);
    }
    EffectItemYUV yuv(items, L"YUV");
    // With both values at zero nothing is written; if only the second is set, the name before the
    // comma stays empty.
    EXPECT_EQ(yuv.toString(), "");
    yuv.second = 5;
    EXPECT_EQ(yuv.toString(), ",5");
    yuv.fromString("BT.709,3");
    // Conversion numbers are one above the table index: BT.709 sits at index 1 and gives 2,
    // leaving 0 for automatic.
    EXPECT_EQ(yuv.conversion, 2);
    EXPECT_EQ(yuv.second, 3);
    EXPECT_EQ(yuv.toString(), "BT.709,3");
    // A number beyond the table is written with the automatic label.
    yuv.conversion = 9;
    EXPECT_EQ(yuv.toString(), "自動,3");
    yuv.fromString("unknown,x");
    // An unknown name and a malformed number both fall back to 0 without an exception.
    EXPECT_EQ(yuv.conversion + yuv.second, 0);

    const auto& fonts = EffectItemFontSelect::getFontList();
    // The fonts depend on the machine, so the test takes a name from the list itself and skips
    // this part when there is none.
    if (!fonts->entries().empty()) {
        std::wstring last = *fonts->entries().rbegin()->second;
        EffectItemFontSelect font(items, L"フォント", last.c_str());
        EXPECT_EQ(font.toString(), System::toUtf8(last));
        EXPECT_EQ(failureOf([&] { EffectItemFontSelect(items, L"f", L"no such font 123"); })
                      .rfind("invalid unordered_map<K, T> key", 0), 0u);
    }

    int pressed = 0;
    EffectItemButton button(items, L"押す", [&] { ++pressed; });
    auto copy = button.clone();
    // The clone carries the same callable, whose reference still reaches the local counter.
    static_cast<EffectItemButton&>(*copy).action();
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(button.equals(*copy));
}

TEST(Translation, EffectNamesGroupLabelsAndChoicesFollowTheLanguage) {
    const std::wstring folder = System::FileName::expanded(L"%Language%");
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring file = folder + L"\\tt.kvl2";
    {
        std::ofstream out(file.c_str(), std::ios::binary);
        // Entries are split over two sections on purpose: X is found in the general one, while Y
        // and the first choice are found only under the effect's own name.
        out << "[Effect]\nテスト効果=Test effect\nX=Ex\n[テスト効果]\nY=Why\n高=High\n";
    }
    System::Singleton<Translate::TranslateService>::Holder translate;
    struct Named : EffectBase {
        Named() : EffectBase(L"テスト効果", kKindFilter, kMediaVideo) {}
        std::shared_ptr<EffectBase> create() const override { return nullptr; }
        EffectItemNumber x{items, L"X", 0, 0, 1, 1}, y{items, L"Y", 0, 0, 1, 1};
    } effect;
    // The displayed label is built from the members' names, not from the group's own name XY.
    EffectItemNumberGroup group(effect.items, L"XY", {&effect.x, &effect.y});
    auto list = EffectItemSelect::SharedList::createSharedList();
    list->addItem(0, L"高");
    list->addItem(1, L"低");
    // The context names the language file section in which this list's choices are looked up.
    list->translationContext = L"テスト効果";

    // Shown as written while no language is chosen.
    EXPECT_EQ(System::toUtf8(effect.getDisplayName()), "テスト効果");
    EXPECT_EQ(System::toUtf8(group.getLabelText(L"テスト効果")), "[X,Y]");
    EXPECT_EQ(System::toUtf8(list->getName(0)), "高");

    // The language is chosen first because the load uses it to find the file.
    translate->setLanguage(L"tt");
    translate->loadLanguageFile();
    EXPECT_EQ(System::toUtf8(effect.getDisplayName()), "Test effect");
    EXPECT_EQ(System::toUtf8(group.getLabelText(L"テスト効果")), "[Ex,Why]");
    EXPECT_EQ(System::toUtf8(list->getName(0)), "High");
    EXPECT_EQ(System::toUtf8(list->getName(1)), "低");  // no entry: unchanged
    EXPECT_EQ(System::toUtf8(list->getLabel(0)), "高");  // what files store is never translated

    translate->setLanguage(L"");
    // This switch is global, so it is turned off to keep later tests on untranslated names.
    Translate::active = false;
    DeleteFileW(file.c_str());
}
