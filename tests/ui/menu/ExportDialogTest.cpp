// The File menu's export: the writer's real save dialog driven by clicks and keys, its panel
// (scene summary, the scene's output settings, the writer's settings text and dialog), and the
// files the chosen settings write; export_dialog.sh reads them back with ffprobe and ImageMagick.
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "core/FileName.h"
#include "core/Text.h"
#include "plugin/AviFileSave.h"
#include "plugin/ImageFileSave.h"
#include "plugin/OutputService.h"
#include "effect/EffectBase.h"
#include "effect/EffectItem.h"
#include "project/EditCommand.h"
#include "project/UpdateSection.h"
#include "window/NotifyIcon.h"
#include "window/WindowService.h"
#include "tests/ui/dialogs/DialogsTestSupport.h"

namespace {

using namespace MenuTest;
using namespace TestSupport;

Plugin::OutputService& output() { return *System::Singleton<Plugin::OutputService>::instance(); }

// The writer's panel: the child dialog of the save dialog that holds the summary text.
HWND panelOf(HWND dialog) {
    for (HWND child = nullptr; (child = FindWindowExW(dialog, child, L"#32770", nullptr));)
        if (GetDlgItem(child, 1003)) return child;
    return nullptr;
}

// A shown dialog of the caption other than the save dialog itself (the writers' settings dialogs
// take the writer's name, as the save dialog does).
HWND waitForOther(HWND saveDialog, const wchar_t* caption) {
    for (int waited = 0; waited < 5000; waited += 20) {
        for (HWND window : windowsOf(L"#32770", caption))
            if (window != saveDialog && IsWindowVisible(window)) {
                settle();
                return window;
            }
        Sleep(20);
    }
    return nullptr;
}

HWND waitForPopupMenu() {
    for (int waited = 0; waited < 5000; waited += 20) {
        for (HWND window : windowsOf(L"#32768", nullptr))
            if (IsWindowVisible(window)) {
                settle();
                return window;
            }
        Sleep(20);
    }
    return nullptr;
}

// Types the full path into the file name field and presses the dialog's OK button.
void saveAs(HWND dialog, const std::wstring& path) {
    HWND name = GetDlgItem(dialog, cmb13);
    if (!name) name = GetDlgItem(dialog, edt1);
    click(centreOf(name));
    SendMessageW(name, WM_SETTEXT, 0, LPARAM(L""));
    typeText(path);
    click(centreOf(GetDlgItem(dialog, IDOK)));
}

std::wstring fullPath(const wchar_t* name) {
    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW(name, MAX_PATH, full, nullptr);
    DeleteFileW(full);
    return full;
}

// Clicks a button of the writer's panel and fills the dialog it opens over the save dialog by
// real input, then confirms it as a user does; false when no dialog came or it stayed open.
bool usePanelButton(HWND saveDialog, HWND panel, WORD button, const wchar_t* caption, const std::function<void(HWND)>& fill) {
    click(centreOf(GetDlgItem(panel, button)));
    HWND nested = waitForOther(saveDialog, caption);
    if (!nested) return false;
    fill(nested);
    if (HWND ok = GetDlgItem(nested, 6)) click(centreOf(ok));
    else key(VK_RETURN);  // a dialog of one field has no OK button
    for (int waited = 0; IsWindow(nested) && waited < 5000; waited += 20) Sleep(20);
    settle();
    return !IsWindow(nested);
}

// Opens a drop-down list by a click and moves its choice by key presses.
void pickFromList(HWND list, WORD direction, int steps) {
    click(centreOf(list));
    for (int i = 0; i < steps; ++i) key(direction);
    key(VK_RETURN);
}

void waitForExportEnd() {
    for (int waited = 0; output().isExporting() && waited < 60000; waited += 20) {
        pump();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    pump();
}

// Runs the writer's File menu item with the save dialog driven by drive(save dialog, panel);
// answers the footer's progress text as the export started.
std::wstring exportWith(const wchar_t* writer, const std::function<void(HWND, HWND)>& drive) {
    Attended attended;
    UINT id = Fixture::find(Fixture::top(0), writer);
    EXPECT_NE(id, 0u);
    if (!id) return {};
    std::wstring progress;
    runDriven(L"#32770", writer,
              [&] {
                  SendMessageW(Fixture::hwnd(), WM_COMMAND, id, 0);
                  // The export has just started: it sets the footer before the menu command returns.
                  progress = Window::WindowFooter::progressText();
                  return 0;
              },
              [&](HWND dialog) { drive(dialog, panelOf(dialog)); });
    waitForExportEnd();
    return progress;
}

// The AVI writer's "設定" chooses YUY2 and "シーンの設定" the output size, both by real input over
// the save dialog: the file has both (read by ffprobe), the output size is stored in the scene
// (which marks the project modified) while the scene keeps its own size, the export shows its progress in the footer while it runs
// and the completion balloon after it.
TEST_F(Fixture, TheAviPanelSetsTheTypeAndOutputSizeItWrites) {
    const int sceneWidth = scene().width, sceneHeight = scene().height;
    const std::wstring path = fullPath(L"menu-export-yuy2.avi");
    std::wstring labels[2], summary, settingText;
    bool typeSet = false, sizeSet = false;
    scene().outputWidth = 0, scene().outputHeight = 0;
    scene().outputFile = path;  // the export's own file is no change then
    undo().setModified(false);
    Window::NotifyIcon::remove();
    std::wstring progress = exportWith(L"AVIファイル出力", [&](HWND dialog, HWND panel) {
        ASSERT_NE(panel, nullptr);
        labels[0] = windowText(GetDlgItem(panel, 1001)), labels[1] = windowText(GetDlgItem(panel, 1002));
        typeSet = usePanelButton(dialog, panel, 1002, L"AVIファイル出力",
                                 [](HWND d) { pickFromList(children(d, L"ComboBox").at(0), VK_DOWN, 2); });
        sizeSet = usePanelButton(dialog, panel, 1001, L"シーンの設定", [](HWND d) {
            std::vector<HWND> edits = children(d, L"Edit");  // the output size is the last pair
            retype(edits.at(edits.size() - 2), L"48");
            retype(edits.at(edits.size() - 1), L"32");
        });
        settingText = windowText(GetDlgItem(panel, 1004));
        summary = windowText(GetDlgItem(panel, 1003));
        saveAs(dialog, path);
    });
    EXPECT_EQ(labels[0], L"シーンの設定");
    EXPECT_EQ(labels[1], L"設定");
    EXPECT_TRUE(typeSet);
    EXPECT_TRUE(sizeSet);
    EXPECT_EQ(settingText, L"Video: YUY2 / Audio: PCM16bit");
    EXPECT_EQ(summary.substr(0, 6), L"48x32 ") << System::toUtf8(summary);
    EXPECT_EQ(scene().outputWidth, 48) << "stored in the scene";
    EXPECT_EQ(scene().outputHeight, 32);
    EXPECT_EQ(scene().width, sceneWidth) << "the scene keeps its own size";
    EXPECT_EQ(scene().height, sceneHeight);
    EXPECT_TRUE(undo().isModified()) << "the output size is a change of the project";
    EXPECT_TRUE(progress.starts_with(L"ファイル出力中 ")) << System::toUtf8(progress);
    EXPECT_TRUE(Window::WindowFooter::progressText().empty());
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(Window::NotifyIcon::shown()) << "the completion balloon";
    Window::NotifyIcon::remove();
    // Back to the default type and size for the other exports.
    static_cast<Plugin::AviFileSave*>(output().writers()[0].get())->settings.videoType = L"RGB24bit";
    scene().outputWidth = 0, scene().outputHeight = 0;
}

TEST_F(Fixture, ThePngPanelChoosesTransparencyFromItsMenu) {
    place(1, 0, 10);
    struct Case {
        const wchar_t* file;
        int downs;  // in the menu: 1 with transparency, 2 without
        const wchar_t* text;
    } cases[] = {{L"menu-export-opaque.png", 2, L"PNGファイル(透過無し)"}, {L"menu-export-alpha.png", 1, L"PNGファイル(透過付き)"}};
    Window::NotifyIcon::remove();
    for (const Case& c : cases) {
        const std::wstring path = fullPath(c.file);
        std::wstring text;
        bool greyed = true;
        exportWith(L"PNGファイル出力", [&](HWND dialog, HWND panel) {
            ASSERT_NE(panel, nullptr);
            greyed = !IsWindowEnabled(GetDlgItem(panel, 1002));
            click(centreOf(GetDlgItem(panel, 1002)));
            if (waitForPopupMenu()) {
                for (int i = 0; i < c.downs; ++i) key(VK_DOWN);
                key(VK_RETURN);
            }
            // The panel shows the choice once the dialog's thread has handled the menu's command.
            const ULONGLONG end = GetTickCount64() + 5000;
            while ((text = windowText(GetDlgItem(panel, 1004))) != c.text && GetTickCount64() < end) Sleep(20);
            saveAs(dialog, path);
        });
        EXPECT_FALSE(greyed);
        EXPECT_EQ(text, c.text);
        EXPECT_FALSE(Window::NotifyIcon::shown()) << "a still image gives no completion balloon";
        EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << System::toUtf8(path);
    }
}

// The quality typed into the JPEG writer's dialog is the one the writer is given.
TEST_F(Fixture, TheJpegPanelSetsTheQualityItWrites) {
    place(1, 0, 10);
    auto* jpg = static_cast<Plugin::JpgFileSave*>(output().writers()[2].get());
    for (const wchar_t* quality : {L"15", L"98"}) {
        const std::wstring path = fullPath((L"menu-export-q" + std::wstring(quality) + L".jpg").c_str());
        std::wstring text;
        exportWith(L"JPEGファイル出力", [&](HWND dialog, HWND panel) {
            ASSERT_NE(panel, nullptr);
            usePanelButton(dialog, panel, 1002, L"JPEGファイル出力",
                           [&](HWND d) { retype(children(d, L"Edit").at(0), quality); });
            text = windowText(GetDlgItem(panel, 1004));
            saveAs(dialog, path);
        });
        EXPECT_EQ(text, L"JPEG品質:" + std::wstring(quality));
        EXPECT_EQ(jpg->settings.quality, _wtoi(quality));
        EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    jpg->settings.quality = 90;
}

// The numbered writer's "設定" turns the transparency off: its PNG series has no alpha.
TEST_F(Fixture, TheNumberedPanelSetsTheTransparencyItWrites) {
    place(1, 0, 10);
    auto* series = static_cast<Plugin::SequentialFileSave*>(output().writers()[3].get());
    // A series of an earlier run would be asked about before it is written over.
    WIN32_FIND_DATAW found;
    if (HANDLE find = FindFirstFileW(L"menu-series*.png", &found); find != INVALID_HANDLE_VALUE) {
        do DeleteFileW(found.cFileName);
        while (FindNextFileW(find, &found));
        FindClose(find);
    }
    std::wstring text;
    exportWith(L"連番ファイル出力", [&](HWND dialog, HWND panel) {
        ASSERT_NE(panel, nullptr);
        usePanelButton(dialog, panel, 1002, L"連番ファイル出力",
                       [](HWND d) { pickFromList(children(d, L"ComboBox").at(0), VK_UP, 1); });  // "なし"
        text = windowText(GetDlgItem(panel, 1004));
        saveAs(dialog, fullPath(L"menu-series.png"));
    });
    EXPECT_EQ(text, L"PNG透明色なし / JPEG品質:90");
    EXPECT_EQ(series->settings.transparent, 0);
    series->settings.transparent = 1;
}

// The numbered writer's dialog starts without a name and leaves existing files to the writer;
// a name it cannot write is refused with its message and the dialog comes again.
TEST_F(Fixture, TheNumberedWriterStartsEmptyAndRefusesAnUnknownExtension) {
    std::wstring startName = L"?", box;
    bool again = false;
    exportWith(L"連番ファイル出力", [&](HWND dialog, HWND) {
        startName = windowText(GetDlgItem(dialog, cmb13) ? GetDlgItem(dialog, cmb13) : GetDlgItem(dialog, edt1));
        saveAs(dialog, fullPath(L"menu-series.jpeg"));
        if (HWND message = waitForOther(dialog, L"Kelvra Tobrin2")) {
            box = windowText(GetDlgItem(message, 0xFFFF));
            key(VK_RETURN);
        }
        again = waitForOther(nullptr, L"連番ファイル出力") != nullptr;
    });
    EXPECT_EQ(startName, L"");
    EXPECT_EQ(box, L"対応していないファイル拡張子です");
    EXPECT_TRUE(again);
    EXPECT_FALSE(output().isExporting());
}

std::string fileBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Saving the PNG over the picture the scene draws: the save dialog's own question is answered
// yes, then the export refuses with a box naming the picture and why; the picture keeps its bytes
// and no export starts.
TEST_F(Fixture, TheExportRefusesToWriteOverAPictureTheProjectDraws) {
    const std::wstring picture = fullPath(L"menu-guard.png");
    ASSERT_TRUE(CopyFileW(System::FileName::expanded(L"%AppData%\\menu\\red.png").c_str(), picture.c_str(), FALSE));
    const std::string before = fileBytes(picture);
    Edit::EditCommand::createObject(L"画像ファイル", 0, 0, [&picture](const auto& object, Edit::UpdateSection&) {
        for (const auto& item : object->effects.front()->items)
            if (item->getFilePath()) {
                item->setFilePath(picture);
                break;
            }
    });
    std::wstring box;
    bool asked = false;
    exportWith(L"PNGファイル出力", [&](HWND dialog, HWND) {
        saveAs(dialog, picture);
        // The save dialog asks before it names a file that exists.
        if (HWND question = waitForOther(dialog, L"PNGファイル出力")) {
            asked = true;
            click(centreOf(GetDlgItem(question, IDYES)));
        }
        if (HWND message = waitForOther(dialog, L"Kelvra Tobrin2")) {
            box = windowText(GetDlgItem(message, 0xFFFF));
            key(VK_RETURN);
        }
    });
    EXPECT_TRUE(asked);
    EXPECT_NE(box.find(L"ファイル出力に失敗しました"), std::wstring::npos) << System::toUtf8(box);
    EXPECT_NE(box.find(L"the output would write over a file the project reads: " + picture), std::wstring::npos)
        << System::toUtf8(box);
    EXPECT_FALSE(output().isExporting());
    EXPECT_EQ(fileBytes(picture), before) << "the picture keeps its bytes";
}

}  // namespace
