// The input dialogs and the items of the settings dialogs: one table of accepted and refused
// texts through the unattended seam (the items' own checks), and the dialogs driven by keys.
#include <gtest/gtest.h>

#include "DialogsTestSupport.h"
#include "tests/core/ModalRecord.h"
#include "ui/tools/dialogs/InputDialogs.h"
#include "ui/tools/dialogs/SettingItems.h"
#include "window/ToolTips.h"

namespace {

using namespace TestSupport;

// Checks which texts the dialog items accept, which message a refusal gives, and that a refused or
// cancelled dialog leaves the old value. The table test builds a two-item dialog for each case,
// answers it by script and reads the item back through valueOf. The last two tests type into real
// windows and read the tooltip that a refused OK or Enter brings up. This message is shared by the
// table and the palette test, so a change to its wording shows in both.
constexpr const wchar_t* kBadName = L"使用できない文字が含まれています   \\ / :*? \"'<>|%=,.";

// The kind decides both how the test creates the item and how valueOf reads it, so a new kind
// needs a look at both switches.
enum Kind { kNameText, kNameCombo, kFolderCombo, kInteger, kMoveFrame, kSizeRequired, kSizeOptional, kColor };

struct ItemCase {
    const char* name;
    Kind kind;
    const wchar_t* input;
    bool accepted;
    // Read according to accepted: the item's value as text when true, the refusal message when
    // false.
    const wchar_t* valueOrMessage;
};

class ItemTexts : public ::testing::TestWithParam<ItemCase> {};

// The value an item took, as text.
std::wstring valueOf(Kind kind, Dialog::DialogItem* item) {
    // The casts are unchecked, so the kind has to be the one the item was created with. A kind
    // without its own case is read as a text item.
    switch (kind) {
    case kNameCombo:
    case kFolderCombo: return static_cast<Dialog::DialogItemComboBox*>(item)->text;
    case kInteger: return std::to_wstring(static_cast<Dialog::DialogItemInteger*>(item)->value);
    case kSizeRequired:
    case kSizeOptional: {
        auto* size = static_cast<Dialog::DialogItemImageSize*>(item);
        // Gives texts such as 1280x720; an optional size left empty reads as 0.
        return std::to_wstring(size->widthValue) + L"x" + std::to_wstring(size->heightValue);
    }
    case kColor: {
        const System::RGBA& c = static_cast<Dialog::DialogItemColor*>(item)->color;
        // Colour channels run from 0 to 1 and are scaled to 255, while alpha is printed as it is:
        // FF8000 reads 255,128,0,1.
        return System::formatText(L"%g,%g,%g,%g", c.r * 255, c.g * 255, c.b * 255, c.a);
    }
    default: return static_cast<Dialog::DialogItemText*>(item)->text;
    }
}

// Creates the item for the case, runs the dialog on the scripted text and compares the item's
// value, or for a refusal the recorded message and the unchanged value.
TEST_P(ItemTexts, AreTakenOrRefusedWithTheirMessageLeavingTheValue) {
    const ItemCase& c = GetParam();
    ModalRecord modal(L"dialog-item-texts.txt");
    // The * passes over the item named first, so the text reaches the item under test. A tab
    // within the input fills a second field, as in the sizes: 1280, then 720.
    answerTexts((std::wstring(L"*\t") + c.input).c_str());
    Dialog::DialogTemplate dialog(L"items");
    dialog.addText(L"first", L"keep");
    Dialog::DialogItem* item = nullptr;
    switch (c.kind) {
    case kNameText: item = dialog.addItemNameText(L"パレット名", L"old"); break;
    case kNameCombo: item = dialog.addItemNameComboBox(L"old"); break;
    case kFolderCombo: item = dialog.add<Dialog::DialogItemNameFolderComboBox>(L"ラベル", L"old"); break;
    case kInteger: item = dialog.addItemInteger(L"基準角度", 90, 0, 360); break;
    case kMoveFrame: item = dialog.addMoveFrameText(L"カスタムフレーム移動A", L"old"); break;
    case kSizeRequired: item = dialog.addImageSize(L"解像度", 640, 480); break;
    case kSizeOptional:
        item = dialog.addImageSize(L"出力リサイズ", 640, 480);
        // Has to be cleared before create runs the checks; with it set, as in the kSizeRequired
        // cases, an empty field is refused.
        static_cast<Dialog::DialogItemImageSize*>(item)->required = false;
        break;
    case kColor: item = dialog.add<Dialog::DialogItemColor>(L"背景色", System::RGBA{0, 0, 1, 1}); break;
    }
    // Taken through the same conversion as the later reading, so a refused case can compare the
    // two texts directly.
    std::wstring before = valueOf(c.kind, item);
    EXPECT_EQ(dialog.create(), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(valueOf(c.kind, item), c.valueOrMessage);
        return;
    }
    std::string boxes = modal.boxes();
    // The word in front and the line break behind pin down the whole message: a bare 値が不正です does
    // not match one that goes on with a range.
    EXPECT_NE(boxes.find(System::toUtf8(std::wstring(L"refused\t") + c.valueOrMessage + L"\n")), std::string::npos)
        << boxes;
    EXPECT_EQ(valueOf(c.kind, item), before);
}

// Edges come in pairs where a range applies: 360 is taken and 361 refused. Frame moves are kept as
// typed, so 007 stays 007 and is not turned into 7. The first member becomes part of the test's
// name, so it has to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, ItemTexts,
    ::testing::Values(
        ItemCase{"NameWithFullStop", kNameText, L"a.b", false, kBadName},
        ItemCase{"NameWithSpace", kNameText, L"my palette", true, L"my palette"},
        ItemCase{"NameEmpty", kNameText, L"", false, L"必須項目です"},
        ItemCase{"LabelEmpty", kNameCombo, L"", true, L""},
        ItemCase{"LabelWithBackslash", kNameCombo, L"a\\b", false, kBadName},
        ItemCase{"FolderNested", kFolderCombo, L"a\\b", true, L"a\\b"},
        ItemCase{"FolderLeading", kFolderCombo, L"\\a", false, L"フォーマットが正しくありません"},
        ItemCase{"FolderTrailing", kFolderCombo, L"a\\", false, L"フォーマットが正しくありません"},
        ItemCase{"FolderDoubled", kFolderCombo, L"a\\\\b", false, L"フォーマットが正しくありません"},
        ItemCase{"FolderPercent", kFolderCombo, L"a%b", false, L"使用できない文字が含まれています   / :*? \"'<>|%=,."},
        ItemCase{"Angle360", kInteger, L"360", true, L"360"},
        ItemCase{"Angle361", kInteger, L"361", false, L"値が不正です (0 - 360)"},
        ItemCase{"AngleEmpty", kInteger, L"", false, L"値が不正です (0 - 360)"},
        ItemCase{"MoveSeconds", kMoveFrame, L"1.5", true, L"1.5"},
        ItemCase{"MoveFrames", kMoveFrame, L"12f", true, L"12f"},
        ItemCase{"MoveLeadingZeros", kMoveFrame, L"007", true, L"007"},
        ItemCase{"MoveOnlyF", kMoveFrame, L"f", false, L"値が不正です"},
        ItemCase{"MoveFractionFrames", kMoveFrame, L"1.5f", false, L"値が不正です"},
        ItemCase{"MoveNegative", kMoveFrame, L"-3", false, L"値が不正です"},
        ItemCase{"MoveExponent", kMoveFrame, L"1e3", false, L"値が不正です"},
        ItemCase{"MoveTrailingPoint", kMoveFrame, L"7.", false, L"値が不正です"},
        ItemCase{"MoveLeadingPoint", kMoveFrame, L".7", false, L"値が不正です"},
        ItemCase{"MoveEmpty", kMoveFrame, L"", false, L"必須項目です"},
        ItemCase{"SizeTyped", kSizeRequired, L"1280\t720", true, L"1280x720"},
        ItemCase{"SizeZero", kSizeRequired, L"0\t720", false, L"値が不正です (32 - 16384)"},
        ItemCase{"SizeEmptyRequired", kSizeRequired, L"1280\t", false, L"値が不正です (32 - 16384)"},
        ItemCase{"SizeAbove", kSizeRequired, L"16385\t720", false, L"値が不正です (32 - 16384)"},
        ItemCase{"SizeHeightOnlyEmpty", kSizeOptional, L"1280\t", true, L"1280x0"},
        ItemCase{"SizeBothEmpty", kSizeOptional, L"\t", true, L"0x0"},
        ItemCase{"ColorOrange", kColor, L"FF8000", true, L"255,128,0,1"},
        ItemCase{"ColorEmptyIsTransparent", kColor, L"", true, L"0,0,0,0"},
        ItemCase{"ColorFourDigits", kColor, L"ff80", false, L"値が不正です"},
        ItemCase{"ColorEightDigits", kColor, L"ff8000ff", false, L"値が不正です"},
        ItemCase{"ColorNotHex", kColor, L"gg0000", false, L"値が不正です"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two dialogs in turn edit the same name and label. The first is refused and cancelled, so the
// second must still open on the old name; its OK then writes both.
TEST(InputDialogs, APaletteNameIsRefusedInPlaceAndWrittenOnlyAfterOk) {
    MainWindow main;
    Attended attended;
    std::wstring name = L"old", label = L"";
    bool openAfterRefusal = false;
    std::wstring tip;
    std::vector<std::wstring> choices;
    {
        Dialog::InputNameLabelDialog dialog(L"パレットを作成 - 色設定");
        bool confirmed = runDriven(L"#32770", L"パレットを作成 - 色設定",
                                   [&] { return dialog.show(name, label, {L"赤系", L"青系"}); },
                                   [&](HWND window) {
                                       HWND field = GetDlgItem(window, 0);
                                       // Finds the name field by the text it opened with, so this
                                       // has to run before anything is typed. The last match wins,
                                       // and the lookup above only serves if there is none.
                                       for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                                           if (windowText(c) == L"old") field = c;
                                       click(centreOf(field));
                                       // The click can put the caret inside the text; End moves it
                                       // behind, so the field reads old.png and its full stop is
                                       // refused.
                                       key(VK_END);
                                       typeText(L".png");
                                       click(centreOf(GetDlgItem(window, 6)));
                                       // Read between the refused OK and the cancel, the only
                                       // moment that shows the refusal kept the window open.
                                       openAfterRefusal = IsWindow(window);
                                       tip = Window::ToolTips::text();
                                       cancel(window);
                                   });
        EXPECT_FALSE(confirmed);
    }
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(tip, kBadName) << "the tooltip shows the text, a blank and the detail";
    EXPECT_EQ(name, L"old") << "Cancel writes nothing";

    Dialog::InputNameLabelDialog dialog(L"パレット名を変更");
    bool confirmed = runDriven(L"#32770", L"パレット名を変更", [&] { return dialog.show(name, label, {L"赤系", L"青系"}); },
                               [&](HWND window) {
                                   HWND combo = FindWindowExW(window, nullptr, L"ComboBox", nullptr);
                                   for (int i = 0; i < 2; ++i) {
                                       wchar_t text[32] = {};
                                       SendMessageW(combo, CB_GETLBTEXT, i, LPARAM(text));
                                       choices.push_back(text);
                                   }
                                   // No click comes first, so this relies on the name field having
                                   // the focus when the dialog opens. Typing at its end makes old
                                   // into old 2.
                                   key(VK_END);
                                   typeText(L" 2");
                                   // Moves the focus to the label, which is still empty, so the
                                   // typed text becomes the whole label.
                                   click(centreOf(combo));
                                   typeText(L"青系");
                                   click(centreOf(GetDlgItem(window, 6)));
                               });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(name, L"old 2");
    EXPECT_EQ(label, L"青系");
    EXPECT_EQ(choices, (std::vector<std::wstring>{L"赤系", L"青系"}));
}

TEST(InputDialogs, TheIntegerDialogTakesDigitsOnlyWithinItsRange) {
    MainWindow main;
    Attended attended;
    Dialog::InputIntegerDialog dialog(L"基準角度");
    auto* angle = dialog.addItemInteger(L"角度", 90, 0, 360);
    std::wstring afterMinus, tip;
    bool confirmed = runDriven(L"#32770", L"基準角度", [&] { return dialog.create(); }, [&](HWND window) {
        click(centreOf(angle->control));
        key(VK_END);
        // One Backspace more than the two digits of 90 need; on an empty field it does nothing.
        for (int i = 0; i < 3; ++i) key(VK_BACK);
        // The minus is not taken, which leaves 361, one above the range, for the refusal that
        // follows.
        typeText(L"-361");
        afterMinus = windowText(angle->control);
        key(VK_RETURN);  // a one-row dialog has no OK button: Enter confirms it
        tip = Window::ToolTips::text();
        // The field keeps its text and focus after the refusal, so this removes the last digit:
        // 361 becomes 36, which the second Enter confirms.
        key(VK_BACK);
        key(VK_RETURN);
    });
    EXPECT_EQ(afterMinus, L"361") << "a minus sign cannot be typed";
    EXPECT_EQ(tip, L"値が不正です (0 - 360)");
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(angle->value, 36);
}

}  // namespace
