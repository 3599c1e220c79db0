// Dialogs of the framework run for real and driven by input: layout, confirmation, extra
// buttons, item validation and the failure path; and the unattended seam they share.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "ControlTestSupport.h"
#include "DialogDriver.h"
#include "WindowTestSupport.h"
#include "core/Dialog.h"
#include "core/SettingService.h"
#include "core/Text.h"
#include "tests/core/ModalRecord.h"
#include "window/DialogItemListView.h"
#include "window/DialogItems.h"
#include "window/ToolTips.h"

namespace {

using namespace TestSupport;

// The result is in screen coordinates and includes caption and frame, so it can be compared with
// the owner's edges directly. Comparing it with client coordinates needs a MapWindowPoints first.
RECT windowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// Left and top of a client rectangle are zero, so right and bottom can be read as width and height
// without caption and frame.
RECT clientRect(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return r;
}


// One row of the table: the first fields shape the dialog, the last three state the outcome.
// expectCentred false means the dialog sits flush in the owner's bottom right corner, and
// enterConfirms decides both the result of create and whether the window outlives the Enter key.
struct LayoutCase {
    const char* name;
    int items;
    bool listView;
    int buttonMode;
    bool expectOk, expectCentred, enterConfirms;
};

class DialogLayout : public ::testing::TestWithParam<LayoutCase> {};

// Everything about the window is gathered while the dialog is open and checked after runDriven
// returns, because by then the window is gone and only the captured locals remain.
TEST_P(DialogLayout, PlacesTheDialogAndConfirmsByTheButtonRules) {
    const LayoutCase& c = GetParam();
    MainWindow main;
    Attended attended;
    // The setting lives in a singleton shared by the whole process, so it is pinned before the
    // dialog is created. Otherwise a value left by an earlier test could decide what Enter does
    // here.
    System::Singleton<Setting::SettingService>::instance()->projectDefaults().enableEnterSubmit = 0;
    Dialog::DialogTemplate dialog(L"layout");
    dialog.buttonMode = c.buttonMode;
    for (int i = 0; i < c.items; ++i) dialog.add<Dialog::DialogItemText>(L"名前", L"x", false);
    // This row has no text items, so an OK button and a centred place can only come from the list
    // view itself.
    if (c.listView) dialog.add<Dialog::DialogItemListView<Row>>(96, false, true)->addColumn(L"a");
    RECT owner = windowRect(main.hwnd());
    // A dialog opened at this point would run over the owner's right and bottom edges, as only 20
    // pixels are left on either side. Being pulled back is what makes those edges meet exactly in
    // the cases that are not centred.
    SetCursorPos(owner.right - 20, owner.bottom - 20);  // near the corner: the dialog is pulled inside
    bool hasOk = false, stillOpenAfterEnter = false;
    RECT placed{};
    bool confirmed = runDriven(L"#32770", L"layout", [&] { return dialog.create(); }, [&](HWND window) {
        // Id 6 is the OK button; the item tests further down submit by clicking the same id.
        hasOk = GetDlgItem(window, 6) != nullptr;
        // The place has to be read before Enter is sent, since in some rows Enter closes the
        // dialog.
        placed = windowRect(window);
        key(VK_RETURN);
        // A destroyed window counts as not visible too, so this is false whether the dialog was
        // hidden or already destroyed.
        stillOpenAfterEnter = IsWindowVisible(window);
        // Where Enter did not confirm, something else must end the dialog. Cancelling also
        // supplies the false that confirmed is compared with.
        if (stillOpenAfterEnter) cancel(window);
    });
    EXPECT_EQ(hasOk, c.expectOk);
    EXPECT_EQ(confirmed, c.enterConfirms);
    EXPECT_EQ(stillOpenAfterEnter, !c.enterConfirms);
    int width = placed.right - placed.left, height = placed.bottom - placed.top;
    if (c.expectCentred) {
        // Integer division drops the half pixel: with an owner from 100 to 900 and a width of 301,
        // the left edge is expected at 100 + 499 / 2 = 349. The dialog has to round the same way
        // to match.
        EXPECT_EQ(placed.left, owner.left + (owner.right - owner.left - width) / 2);
        EXPECT_EQ(placed.top, owner.top + (owner.bottom - owner.top - height) / 2);
    } else {
        // Only the two edges that meet the owner's corner are stated; left and top follow from the
        // dialog's own size.
        EXPECT_EQ(placed.right, owner.right);
        EXPECT_EQ(placed.bottom, owner.bottom);
    }
}

// In mode 0 a single item gets no OK button and Enter confirms it, while two items get the button,
// are centred and ignore Enter. Mode 2 gives two items the behaviour of one, and mode 3 centres a
// single item with neither a button nor Enter. The names become part of the test names, where
// gtest takes no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Modes, DialogLayout,
                         ::testing::Values(LayoutCase{"OneItem", 1, false, 0, false, false, true},
                                           LayoutCase{"TwoItems", 2, false, 0, true, true, false},
                                           LayoutCase{"TwoItemsMode2", 2, false, 2, false, false, true},
                                           LayoutCase{"OneItemMode3", 1, false, 3, false, true, false},
                                           LayoutCase{"ListViewForcesOk", 0, true, 0, true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DialogLayout, MinimumWidthsCaptionAndExtraButtons) {
    MainWindow main;
    Attended attended;
    // Seven characters longer than the 63 the window is expected to show, so the cut is visible in
    // the result.
    std::wstring caption(70, L'C');
    Dialog::DialogTemplate dialog(caption.c_str());
    dialog.message = L"message";
    dialog.add<Dialog::DialogItemText>(nullptr, L"", false);
    // Both extra buttons raise the same counter, so a total of 1 also shows that the click on the
    // first did not set off the second.
    int clicks = 0;
    dialog.addButton(L"one", [&] { ++clicks; });
    dialog.addButton(L"two", [&] { ++clicks; }, 600);  // wider than the row: pulled in
    std::wstring shownCaption;
    RECT client{}, one{}, two{};
    bool openAfterClick = false;
    // The driver looks the window up by its caption, so it must be given the shortened one; the 70
    // characters passed to the dialog would not match.
    bool confirmed = runDriven(L"#32770", std::wstring(63, L'C').c_str(), [&] { return dialog.create(500); },
                               [&](HWND window) {
                                   // The buffer is larger than the full 70 characters, so a
                                   // shorter caption comes from the dialog and not from this read.
                                   wchar_t text[128] = {};
                                   GetWindowTextW(window, text, 128);
                                   shownCaption = text;
                                   client = clientRect(window);
                                   // Extra buttons carry ids counted up from 10000 in the order
                                   // they were added.
                                   one = windowRect(GetDlgItem(window, 10000));
                                   two = windowRect(GetDlgItem(window, 10001));
                                   // A RECT has the layout of two POINTs, so a count of 2 converts
                                   // both corners. A null source window means screen coordinates;
                                   // afterwards the buttons can be measured against the client
                                   // width.
                                   MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&one), 2);
                                   MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&two), 2);
                                   click(centreOf(GetDlgItem(window, 10000)));
                                   // Has to be read before the cancel below, which closes the
                                   // dialog in any case.
                                   openAfterClick = IsWindow(window);
                                   cancel(window);
                               });
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(shownCaption, std::wstring(63, L'C'));
    EXPECT_EQ(client.right, 500);  // the width asked for, above the 300 + 24 the rows need
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(openAfterClick);
    EXPECT_GT(one.left, 12);  // after the message
    EXPECT_EQ(two.right, client.right - 12);
    // The button keeps its width instead of being shrunk. In a client area of 500 its right edge
    // is at 488, which puts its left edge at 488 - 600 = -112, outside the client area.
    EXPECT_EQ(two.right - two.left, 600);

    Dialog::DialogTemplate narrow(L"narrow");
    narrow.add<Dialog::DialogItemText>(nullptr, L"", false);
    RECT narrowClient{};
    // Ten is far below what the rows need, so the request is overruled: the client width becomes
    // the 300 of the row plus 24, that is 324.
    runDriven(L"#32770", L"narrow", [&] { return narrow.create(10); }, [&](HWND window) {
        narrowClient = clientRect(window);
        cancel(window);
    });
    EXPECT_EQ(narrowClient.right, 300 + 24);
}

// One dialog is submitted twice: first with a value out of range, which must leave it open, then
// with the corrected value, which must close it with success.
TEST(DialogItems, AnInvalidValueKeepsTheDialogOpenWithItsMessage) {
    MainWindow main;
    Attended attended;
    Dialog::DialogTemplate dialog(L"integer");
    auto* number = dialog.addItemInteger(L"値", 5, 0, 100);
    // The negative lower bound is what sets this item apart: its field must not have the
    // digits-only style that the 0 to 100 field has.
    auto* negative = dialog.addItemInteger(L"負", 0, -10, 10);
    // The flags start as the opposite of what is expected, so a driver that never ran would fail
    // the checks rather than pass them.
    bool openAfterBadValue = false, numberField = false, negativeField = true;
    std::wstring tip;
    bool confirmed = runDriven(L"#32770", L"integer", [&] { return dialog.create(); }, [&](HWND window) {
        // The style test yields a bit mask, and storing it in a bool turns any set bit into true.
        numberField = GetWindowLongW(number->control, GWL_STYLE) & ES_NUMBER;
        negativeField = GetWindowLongW(negative->control, GWL_STYLE) & ES_NUMBER;
        SetFocus(number->control);
        click(centreOf(number->control));
        // End puts the caret behind the existing 5, wherever the click had set it, so the typed
        // digits are appended and not inserted before it.
        key(VK_END);
        typeText(L"50");  // 550
        // 550 is above the upper bound of 100, so this OK click has to be refused.
        click(centreOf(GetDlgItem(window, 6)));
        openAfterBadValue = IsWindow(window);
        // The refusal is shown as a tool tip, and its text is copied before the field is touched
        // again.
        tip = Window::ToolTips::text();
        // The click on OK went elsewhere, so the field is clicked again before the key. Backspace
        // then takes off the last 0 and leaves 55, which is within 0 to 100.
        click(centreOf(number->control));
        key(VK_BACK);
        click(centreOf(GetDlgItem(window, 6)));
    });
    EXPECT_TRUE(openAfterBadValue);
    EXPECT_EQ(tip, L"値が不正です (0 - 100)");
    EXPECT_TRUE(confirmed);
    // The item belongs to the dialog object and not to its window, so the pointer is still valid
    // after the window has closed.
    EXPECT_EQ(number->value, 55);
    EXPECT_TRUE(numberField);
    EXPECT_FALSE(negativeField);  // a minus sign can be typed
}

// The items' checks through the unattended seam: the hidden dialog gets the scripted text,
// its item's own submit confirms it or records the refusal.
struct ItemCase {
    const char* name;
    int kind;  // 0 required text, 1 optional text, 2 name, 3 folder, 4 integer 0..100, 5 real 0..1
    const wchar_t* input;
    bool accepted;
    // Its meaning depends on accepted: the item's resulting value when true, the refusal message
    // when false.
    const wchar_t* valueOrMessage;
};

class DialogItemChecks : public ::testing::TestWithParam<ItemCase> {};

// No driver is involved here: create takes its input from the environment variable and returns the
// verdict itself. The outcome is then read from the return value, the record and the item.
TEST_P(DialogItemChecks, ConfirmOrRecordTheMessage) {
    const ItemCase& c = GetParam();
    ModalRecord modal(L"dialog-items.txt");
    // Tabs separate the texts for the items in order. The * leaves the first item as it is, and
    // the rest goes to the item under test, so even an empty input replaces that item's text. The
    // * also keeps the value from ever being empty, and _wputenv_s would remove the variable for
    // an empty one.
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", (std::wstring(L"*\t") + c.input).c_str());
    Dialog::DialogTemplate dialog(L"items");
    dialog.add<Dialog::DialogItemText>(L"first", L"keep", false);
    // The kinds add items of different classes, so only the base pointer is kept. The switch on
    // kind after the run finds the way back to the right class.
    Dialog::DialogItem* item = nullptr;
    double real = 0;
    switch (c.kind) {
    case 0: item = dialog.add<Dialog::DialogItemText>(L"t", L"", true); break;
    // Starts with a text, unlike the required one, so the empty result expected for OptionalEmpty
    // shows that the empty input really replaced it.
    case 1: item = dialog.add<Dialog::DialogItemText>(L"t", L"old", false); break;
    case 2: item = dialog.add<Dialog::DialogItemNameText>(L"t", L"", false); break;
    case 3: item = dialog.add<Dialog::DialogItemNameFolderComboBox>(L"t", L""); break;
    case 4: item = dialog.addItemInteger(L"t", 1, 0, 100); break;
    // The accepted number is delivered through this pointer, so real has to outlive create; the
    // item is not asked for it afterwards.
    case 5: item = dialog.addNumber(L"t", 0, 1, &real); break;
    }
    bool confirmed = dialog.create();
    EXPECT_EQ(confirmed, c.accepted);
    std::string boxes = modal.boxes();
    // The record holds the dialog's title and the item texts with tabs between them. Finding keep
    // there shows that the * left the first item untouched, and this must hold for refused input
    // as well.
    EXPECT_NE(boxes.find("items\tkeep\t"), std::string::npos) << boxes;
    if (!c.accepted) {
        // The record is a narrow string, so the expected message is converted to UTF-8 before the
        // search. A refused case ends here because there is no accepted value to compare.
        EXPECT_NE(boxes.find(System::toUtf8(std::wstring(L"refused\t") + c.valueOrMessage)), std::string::npos) << boxes;
        return;
    }
    std::wstring value;
    // These static_casts are unchecked and correct only while each kind matches the class added
    // for it in the switch above. A new kind needs an entry in both places.
    if (c.kind == 4) value = std::to_wstring(static_cast<Dialog::DialogItemInteger*>(item)->value);
    else if (c.kind == 5) value = System::formatText(L"%g", real);
    else if (c.kind == 3) value = static_cast<Dialog::DialogItemComboBox*>(item)->text;
    else value = static_cast<Dialog::DialogItemText*>(item)->text;
    // Numbers are compared as text. The %g format writes no trailing zeros, so 0.25 matches the
    // table's "0.25" and not something like 0.250000.
    EXPECT_EQ(value, c.valueOrMessage);
}

// Numbers are read from the front: 42abc gives 42, while abc has no digits and is refused. The
// overflow row does not fit 32 bits and must not wrap round into the range. NaN compares false
// with both bounds, so a check that only asks whether a value is too small or too large would let
// it pass. In folders a single backslash may stand between two names, but not at either end and
// not doubled.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DialogItemChecks,
    ::testing::Values(ItemCase{"RequiredEmpty", 0, L"", false, L"必須項目です"},
                      ItemCase{"OptionalEmpty", 1, L"", true, L""},
                      ItemCase{"NameWithExtension", 2, L"clip.png", false,
                               L"使用できない文字が含まれています   \\ / :*? \"'<>|%=,."},
                      ItemCase{"NamePlain", 2, L"clip", true, L"clip"},
                      ItemCase{"FolderTwoLevels", 3, L"a\\b", true, L"a\\b"},
                      ItemCase{"FolderLeading", 3, L"\\a", false, L"フォーマットが正しくありません"},
                      ItemCase{"FolderTrailing", 3, L"a\\", false, L"フォーマットが正しくありません"},
                      ItemCase{"FolderDoubled", 3, L"a\\\\b", false, L"フォーマットが正しくありません"},
                      ItemCase{"FolderColon", 3, L"a:b", false,
                               L"使用できない文字が含まれています   / :*? \"'<>|%=,."},
                      ItemCase{"IntegerAbove", 4, L"150", false, L"値が不正です (0 - 100)"},
                      ItemCase{"IntegerTrailingLetters", 4, L"42abc", true, L"42"},
                      ItemCase{"IntegerLetters", 4, L"abc", false, L"値が不正です (0 - 100)"},
                      ItemCase{"IntegerEmpty", 4, L"", false, L"値が不正です (0 - 100)"},
                      ItemCase{"IntegerOverflow", 4, L"99999999999", false, L"値が不正です (0 - 100)"},
                      ItemCase{"RealTrimmed", 5, L" 0.5 ", true, L"0.5"},
                      ItemCase{"RealAbove", 5, L"1.5", false, L"値が不正です (0 - 1)"},
                      ItemCase{"RealNaN", 5, L"nan", false, L"値が不正です (0 - 1)"},
                      ItemCase{"RealTrailingCharacters", 5, L"0.25px", true, L"0.25"},
                      ItemCase{"RealLetters", 5, L"px", false, L"値が不正です (0 - 1)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DialogItems, DropDownWithoutSelectionKeepsItsIndexAndTheStaticMakesRoomForItsIcon) {
    ModalRecord modal(L"dialog-static.txt");
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"*");
    // The measurements are taken from inside the dialog because the two controls exist only while
    // create runs. Their results stay in the object, which outlives the window.
    struct Probe : Dialog::DialogTemplate {
        using DialogTemplate::DialogTemplate;
        // Dereferences text, so that pointer has to be set before create is called.
        void initDialog() override {
            RECT icon = windowRect(text->iconControl), label = windowRect(text->control);
            offset = label.left - icon.left;
            labelHeight = label.bottom - label.top;
        }
        Dialog::DialogItemStatic* text = nullptr;
        int offset = 0, labelHeight = 0;
    } dialog(L"static");
    // The list will hold one choice, so 7 names none of them. Windows reports -1 when nothing is
    // selected, and the test checks that this does not replace the 7.
    auto* list = dialog.addListBox(L"list", 7);  // no such choice: nothing selected
    list->addItem(L"a");
    dialog.text = dialog.addStatic(L"text");
    // A stock icon loaded with a null instance is shared by the system and must not be destroyed.
    // It is set before create so that the layout can take it into account.
    dialog.text->icon = LoadIconW(nullptr, IDI_WARNING);
    EXPECT_TRUE(dialog.create());
    EXPECT_EQ(list->selected, 7);
    // The label begins one icon width plus a gap of 8 to the right of the icon: with an icon size
    // of 32 the offset would be 40.
    EXPECT_EQ(dialog.offset, dialog.text->iconSize + 8);
    EXPECT_GE(dialog.labelHeight, dialog.text->iconSize);
}

// The exception starts inside a window message and has to come out of the dialog's create call.
// Both sources are tried in turn, and each time the main window must be usable again afterwards.
TEST(DialogFailure, AnExceptionOfAButtonOrAnItemHookEndsTheDialogAndIsThrownWithTheLockReleased) {
    MainWindow main;
    Attended attended;
    for (bool fromHook : {false, true}) {
        Dialog::DialogTemplate dialog(L"failing");
        auto* field = dialog.add<Dialog::DialogItemText>(nullptr, L"", false);
        if (fromHook)
            field->messageHook = [](HWND, UINT message, WPARAM, LPARAM) {
                // Throwing on WM_CHAR alone lets the dialog open and the field take its click
                // before the failure happens.
                if (message == WM_CHAR) throw std::runtime_error("hook failed");
                return false;
            };
        // Present in both passes, but clicked only in the one without the hook, so each pass has a
        // single source of failure.
        dialog.addButton(L"fail", [] { throw std::runtime_error("button failed"); });
        bool mainDisabled = false;
        EXPECT_THROW(runDriven(L"#32770", L"failing", [&] { return dialog.create(); },
                               [&](HWND window) {
                                   // Must be read before the failing input, since the main window
                                   // is expected to be enabled again once the dialog has ended.
                                   mainDisabled = !IsWindowEnabled(main.hwnd());
                                   // Neither branch cancels the dialog: the exception alone has to
                                   // end it.
                                   if (fromHook) {
                                       click(centreOf(field->control));
                                       typeText(L"x");
                                   } else {
                                       click(centreOf(GetDlgItem(window, 10000)));
                                   }
                               }),
                     std::runtime_error)
            << "hook " << fromHook;
        EXPECT_TRUE(mainDisabled);
        // Together with the check above this covers both halves of the lock: taken while the
        // dialog is open, given back although create left by an exception.
        EXPECT_TRUE(IsWindowEnabled(main.hwnd()));
    }
}

// A dialog closed by its key leaves no picture of itself: within a frame of its closing the screen
// shows there what the editor showed before it opened. The editor holds a native child window, as
// it does while a media explorer or a plug-in window is shown.
TEST(DialogRepaint, TheAreaUnderAClosedDialogIsRepaintedWithinAFrame) {
    MainWindow main;
    Attended attended;
    // The pictures are taken from the screen, so another window in front of the editor would end
    // up in them.
    SetForegroundWindow(main.hwnd());
    // The destructor also runs when an ASSERT leaves the test early. Being declared after main,
    // the child is destroyed before its parent.
    struct Child {
        HWND window;
        ~Child() { DestroyWindow(window); }
    } child{CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_WHITERECT, 4, 4, 40, 40, main.hwnd(), nullptr,
                            nullptr, nullptr)};
    ASSERT_NE(child.window, nullptr);
    // RDW_UPDATENOW paints before the call returns, and RDW_ALLCHILDREN includes the native child.
    RedrawWindow(main.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    waitForInputHandled();
    // The reference picture must be a settled one, so the whole client area is invalidated and the
    // messages are worked off twice before it is taken.
    for (int pass = 0; pass < 2; ++pass) {
        InvalidateRect(main.hwnd(), nullptr, FALSE);
        pumpUntilQuiet();
    }
    RECT client{};
    GetClientRect(main.hwnd(), &client);
    // The screenshot below is given no window and so needs screen coordinates; this is the client
    // area's top left corner converted to them.
    POINT origin{0, 0};
    ClientToScreen(main.hwnd(), &origin);
    // Taken once and used for all rounds, so anything left behind by an earlier dialog still
    // counts as a difference in a later round.
    const Screenshot before(nullptr, origin.x, origin.y, client.right, client.bottom);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Dialog::DialogTemplate dialog(L"repaint");
        dialog.add<Dialog::DialogItemText>(L"名前", L"シーン" + std::to_wstring(round), false);
        RECT shown{};
        bool confirmed = runDriven(L"#32770", L"repaint", [&] { return dialog.create(); }, [&](HWND window) {
            // Read before Escape, because the closed window can no longer tell where it was.
            shown = windowRect(window);
            key(VK_ESCAPE);
        });
        EXPECT_FALSE(confirmed);
        // One frame of the display's time for the editor to show its picture again.
        const AfterDialog closed(before, shown, origin, client.right, client.bottom);
        // Had the dialog lain beside the editor, there would be nothing to compare, and zero
        // differing pixels would prove nothing.
        ASSERT_TRUE(closed.overEditor) << "the dialog lay over the editor";
        EXPECT_EQ(closed.differing, 0) << "pixels of the dialog's place unlike the editor's picture";
        // The pictures are written only on failure. The one taken afterwards is numbered by round,
        // while the reference is the same each time and may overwrite itself.
        if (closed.differing) {
            closed.after.save(L"data/dialog-repaint-" + std::to_wstring(round) + L".bmp");
            before.save(L"data/dialog-repaint-before.bmp");
        }
    }
}

}  // namespace
