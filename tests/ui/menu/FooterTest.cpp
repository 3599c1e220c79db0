// The footer status line and the title: templates expanded with the scene's values, unknown
// variables, the modified mark and no expansion for an unchanged frame.
#include <functional>

#include "MenuFixture.h"
#include "project/EditCommand.h"
#include "core/EventService.h"
#include "core/Log.h"
#include "core/Text.h"
#include "ui/tools/StatusComponent.h"

namespace {

using namespace MenuTest;

// Adds to the menu fixture a footer with templates of the test's choice, and readers for the
// window title and the log. Tests change the scene or the project directly and then raise the
// event themselves where nothing else would tell the footer.
struct Footer : Fixture {
    // A footer component of its own over the given templates.
    std::unique_ptr<Component::StatusComponent> make(const char* left, const char* right) {
        auto& format = System::Singleton<Setting::SettingService>::instance()->format();
        auto& l = format.getOrCreateValue("FooterLeft");
        auto& r = format.getOrCreateValue("FooterRight");
        const std::string keptLeft = l.text, keptRight = r.text;
        // The templates live in the shared format settings, so they are swapped in just for the
        // construction of the component and put back right after it. A component made here
        // therefore has to take its templates while it is constructed.
        l.text = left, r.text = right;
        auto footer = std::make_unique<Component::StatusComponent>();
        l.text = keptLeft, r.text = keptRight;
        return footer;
    }
    static Event::EventService& events() { return *System::Singleton<Event::EventService>::instance(); }
    static std::string title() {
        wchar_t text[256] = {};
        GetWindowTextW(hwnd(), text, 256);
        return System::toUtf8(text);
    }
    static std::string viewLines() {
        auto* log = System::Singleton<System::Log>::instance();
        // Held while the lines are walked, so that another thread cannot add to the log in the
        // middle of it.
        std::lock_guard lock(log->mutex());
        std::string all;
        for (const auto& line : log->viewLines()) all += line.text + "\n";
        return all;
    }
};

TEST_F(Footer, EveryVariableExpandsFromTheScene) {
    auto footer = make("{SceneName} {CurrentFrame}/{TotalFrame} {Resolution} {FrameRate} {SamplingRate}",
                       "{CurrentTime} / {TotalTime} [{ProjectName}]");
    // Frames 0 to 299 make 300 in total, and at 30 fps that is the 10 seconds of the right text.
    // The cursor is at frame 0 but shown as 1.
    place(0, 0, 299);
    // Two dots in the name show that only the last extension is dropped: "clip.final" remains.
    edit().project.path = L"C:\\work\\clip.final.kvp2";
    // The path was set without any event, so the footer has to be told before its texts are read.
    events().sceneChanged.notify(0);
    EXPECT_EQ(System::toUtf8(footer->leftText()), "Root 1/300 1920x1080 30fps 44.1khz");
    EXPECT_EQ(System::toUtf8(footer->rightText()), "00:00:00.00 / 00:00:10.00 [clip.final]");
    EXPECT_EQ(System::toUtf8(Window::WindowFooter::leftText()), System::toUtf8(footer->leftText()));

    // 30000 / 1001 is 29.97003 when rounded to five decimals, while a whole rate such as 30 or 48
    // is shown without any decimals.
    scene().videoRate = 30000, scene().videoScale = 1001, scene().audioRate = 48000;
    edit().setCursorFrame(150);
    events().sceneChanged.notify(0);
    EXPECT_EQ(System::toUtf8(footer->leftText()), "Root 151/300 1920x1080 29.97003fps 48khz");
}

TEST_F(Footer, AnUnknownOrWrongCaseNameGivesNothingAndAWarningEmptyBracesStay) {
    // Names are matched with their case, so {projectname} is unknown and expands to nothing
    // between the square brackets. Braces without a name are not a variable and stay as they are.
    auto footer = make("[{projectname}] {SceneName} {}", "");
    events().sceneChanged.notify(0);
    EXPECT_EQ(System::toUtf8(footer->leftText()), "[] Root {}");
    EXPECT_NE(viewLines().find("invalid footer text variable. {projectname}"), std::string::npos);
}

TEST_F(Footer, AnUnchangedFrameIsNotExpandedAgain) {
    auto footer = make("{CurrentFrame}", "");
    events().sceneChanged.notify(0);
    // The count after the first event is the base, since the construction may have expanded the
    // templates too.
    const int expanded = footer->expansions();
    // Notifies the frame the footer already shows, which must cost no expansion; during playback
    // such events can be frequent.
    events().cursorFrameChanged.notify(scene().cursorFrame);
    EXPECT_EQ(footer->expansions(), expanded);
    // The cursor stays where it is, but the total changes, so the next event must expand once
    // more.
    place(0, 0, 99);  // the scene's end moved
    events().objectChanged.notify(nullptr);
    EXPECT_EQ(footer->expansions(), expanded + 1);
    // No event is raised by hand here: moving the cursor has to reach the footer by itself, and
    // frame 20 is shown as 21.
    edit().setCursorFrame(20);
    EXPECT_EQ(System::toUtf8(footer->leftText()), "21");
}

TEST_F(Footer, TheTitleIsTheFileNameWithAMarkWhileModified) {
    auto footer = make("", "");
    edit().project.path = L"C:\\work\\clip.final.kvp2";
    events().sceneChanged.notify(0);
    EXPECT_EQ(title(), "clip.final.kvp2");
    auto object = place(0, 0, 9);  // an edit through the menu marks the project modified
    edit().setFocusObject(object);
    choose(1, L"オブジェクトを削除");
    EXPECT_EQ(title(), "clip.final.kvp2*");
    // Raises only the event and leaves the undo history alone, which shows that the title follows
    // the value passed with it.
    events().modifiedChanged.notify(false);
    EXPECT_EQ(title(), "clip.final.kvp2");
    // Without a file there is no name to show, so the title falls back to the program's own.
    edit().project.path.clear();
    events().sceneChanged.notify(0);
    EXPECT_EQ(title(), "Kelvra Tobrin2");
}

// Every kind of change marks the project modified, an unsaved one included: the title then ends
// in "*" (the program's title for a project without a file).
TEST_F(Footer, EveryKindOfChangeMarksTheTitle) {
    auto footer = make("", "");
    std::shared_ptr<Edit::Object> object;
    // The changes that need an object capture it by reference, so each one works on the object
    // placed for its own round of the loop and not on the empty pointer of this moment.
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"add a figure", [&] { Edit::EditCommand::createObject(L"図形", 0, 0); }},
        {"add a scene", [] { _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"*"); edit().createNewScene(-1); }},
        {"rename a scene", [] { _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"別の名前"); edit().renameScene(0); }},
        {"duplicate a scene", [] { _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"複製"); edit().duplicateScene(0); }},
        {"paste a scene", [] { edit().copyScene(0); edit().pasteScene(-1); }},
        {"delete a scene", [] {
             _putenv_s("KELVRA2_MODAL_ANSWERS", "1");  // OK to the question
             edit().deleteScene(edit().project.getSortedSceneList().back()->id);
         }},
        {"delete an object", [&] { edit().setFocusObject(object); choose(1, L"オブジェクトを削除"); }},
        {"split an object", [&] { edit().setFocusObject(object); Edit::EditCommand::splitObject(5); }},
        {"add a filter", [&] { Edit::EditCommand::setEffect(object, L"ぼかし", nullptr, false); }},
        {"lock a layer", [] { Edit::EditCommand::toggleLayerLock(); }},
        {"undo", [] {
             // The flag is cleared between the creation and the undo, so that only the undo can be
             // what marks the project.
             Edit::EditCommand::createObject(L"図形", 4, 40);
             undo().setModified(false);
             undo().undo();
         }},
        {"redo", [] { undo().redo(); }},
    };
    edit().project.path.clear();
    for (const auto& c : cases) {
        // Back to scene 0 with empty layers, since the cases before may have added, pasted or
        // deleted scenes and left objects behind.
        edit().updateScene(0);
        scene().clearAllLayers();
        object = place(1, 0, 9);
        Edit::EditCommand::createObject(L"図形", 3, 20);  // an undone step for redo
        undo().undo();
        // Has to follow the undo above, which marks the project as modified itself; the title is
        // then checked to be without the mark before the change is made.
        undo().setModified(false);
        events().sceneChanged.notify(0);
        ASSERT_EQ(title(), "Kelvra Tobrin2") << c.name;
        c.change();
        pump();
        EXPECT_TRUE(undo().isModified()) << c.name;
        EXPECT_EQ(title(), "Kelvra Tobrin2*") << c.name;
    }
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"");
    // The same for a project with a file: the mark then follows the file name.
    edit().project.path = L"C:\\work\\clip.kvp2";
    undo().setModified(false);
    events().sceneChanged.notify(0);
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"*");
    edit().createNewScene(-1);
    EXPECT_EQ(title(), "clip.kvp2*");
    edit().project.path.clear();
}

// Pixels of the footer strip as the screen shows it: text pixels in the left half and the right
// quarter, counted against the strip's own colour.
struct FooterPixels {
    int left = 0, right = 0;
};
// Redraws the window and counts the pixels in its lowest 24 rows that differ from the background,
// leaving out 2 rows at the top and bottom edges. Only every second column is read, so the counts
// are about half of the real ones and serve for comparison with low limits.
FooterPixels paintedFooter() {
    RECT client;
    GetClientRect(Fixture::hwnd(), &client);
    for (int i = 0; i < 2; ++i) {  // Wine shows a paint once the next one is presented
        RedrawWindow(Fixture::hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        pump();
    }
    HDC dc = GetDC(Fixture::hwnd());
    const int y0 = client.bottom - 24, y1 = client.bottom;
    // Taken from the middle near the lower edge, where neither text is expected; a left text long
    // enough to reach this point would spoil the comparison.
    const COLORREF background = GetPixel(dc, client.right / 2, client.bottom - 2);
    FooterPixels counted;
    for (int y = y0 + 2; y < y1 - 2; ++y)
        for (int x = 0; x < client.right; x += 2) {
            if (GetPixel(dc, x, y) == background) continue;
            // The area between the half and three quarters of the width is counted on neither
            // side, which keeps the two texts apart.
            if (x < client.right / 2) ++counted.left;
            if (x > client.right * 3 / 4) ++counted.right;
        }
    ReleaseDC(Fixture::hwnd(), dc);
    return counted;
}

TEST_F(Footer, TheFooterShowsItsTextsOnScreen) {
    // A progress text left by something else would be counted as footer text.
    Window::WindowFooter::setProgress(L"");
    auto empty = make("", "");
    events().sceneChanged.notify(0);
    FooterPixels none = paintedFooter();
    // Zero for empty templates proves that the count sees no borders or other drawing, so the
    // pixels found later belong to the texts.
    EXPECT_EQ(none.left, 0);
    EXPECT_EQ(none.right, 0);
    // The empty footer goes before the next one is made, so that two components do not answer the
    // same event.
    empty.reset();
    auto footer = make("{SceneName} {Resolution} {FrameRate}", "{CurrentFrame} / {TotalFrame}");
    events().sceneChanged.notify(0);
    FooterPixels shown = paintedFooter();
    EXPECT_GT(shown.left, 20);
    EXPECT_GT(shown.right, 10);
}

}  // namespace
