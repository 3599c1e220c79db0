// The File menu's export: the writer's real save dialog driven by clicks and keys, its panel
// (scene summary, the scene's output settings, the writer's settings text and dialog), and the
// files the chosen settings write; export_dialog.sh reads them back with ffprobe and ImageMagick.
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>

#include <string>
#include <vector>

#include "MenuFixture.h"
#include "core/Text.h"
#include "plugin/AviFileSave.h"
#include "plugin/ImageFileSave.h"
#include "plugin/OutputService.h"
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

// Confirms a dialog of the dialog framework with its OK button (a nested modal dialog of the save
// dialog's panel takes its values by messages: clicks there reach the save dialog under Wine).
void confirm(HWND dialog) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(6, BN_CLICKED), LPARAM(GetDlgItem(dialog, 6)));
    settle();
}

void waitForExportEnd() {
    for (int waited = 0; output().isExporting() && waited < 60000; waited += 20) {
        pump();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    pump();
}

// Runs the writer's File menu item with the save dialog driven by drive(save dialog, panel).
void exportWith(const wchar_t* writer, const std::function<void(HWND, HWND)>& drive) {
    Attended attended;
    UINT id = Fixture::find(Fixture::top(0), writer);
    ASSERT_NE(id, 0u);
    runDriven(L"#32770", writer,
              [&] {
                  SendMessageW(Fixture::hwnd(), WM_COMMAND, id, 0);
                  return 0;
              },
              [&](HWND dialog) { drive(dialog, panelOf(dialog)); });
    waitForExportEnd();
}

TEST_F(Fixture, TheAviPanelShowsTheOutputSizeAndTypeItWrites) {
    const int sceneWidth = scene().width;
    const std::wstring path = fullPath(L"menu-export-yuy2.avi");
    std::wstring labels[2], summaries[2], settingTexts[2];
    // The settings dialog itself is driven in the dialog tests; here the type it sets is written.
    auto* avi = static_cast<Plugin::AviFileSave*>(output().writers()[0].get());
    avi->settings.videoType = L"YUY2";
    // The output size as the scene dialog of the panel stores it (driven in the dialog tests).
    scene().outputWidth = 32, scene().outputHeight = 24;
    exportWith(L"AVIファイル出力", [&](HWND dialog, HWND panel) {
        ASSERT_NE(panel, nullptr);
        labels[0] = windowText(GetDlgItem(panel, 1001)), labels[1] = windowText(GetDlgItem(panel, 1002));
        summaries[0] = windowText(GetDlgItem(panel, 1003));
        settingTexts[1] = windowText(GetDlgItem(panel, 1004));
        summaries[1] = windowText(GetDlgItem(panel, 1003));
        saveAs(dialog, path);
    });
    EXPECT_EQ(labels[0], L"シーンの設定");
    EXPECT_EQ(labels[1], L"設定");
    EXPECT_EQ(settingTexts[1], L"Video: YUY2 / Audio: PCM16bit");
    EXPECT_EQ(summaries[1].substr(0, 6), L"32x24 ") << System::toUtf8(summaries[1]);
    EXPECT_EQ(scene().outputWidth, 32);
    EXPECT_EQ(scene().outputHeight, 24);
    EXPECT_EQ(scene().width, sceneWidth) << "the scene keeps its own size";
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    // Back to the defaults for the other exports.
    avi->settings.videoType = L"RGB24bit";
    scene().outputWidth = scene().outputHeight = 0;
}

TEST_F(Fixture, ThePngPanelChoosesTransparencyFromItsMenu) {
    place(1, 0, 10);
    struct Case {
        const wchar_t* file;
        int downs;  // in the menu: 1 with transparency, 2 without
        const wchar_t* text;
    } cases[] = {{L"menu-export-opaque.png", 2, L"PNGファイル(透過無し)"}, {L"menu-export-alpha.png", 1, L"PNGファイル(透過付き)"}};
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
            text = windowText(GetDlgItem(panel, 1004));
            saveAs(dialog, path);
        });
        EXPECT_FALSE(greyed);
        EXPECT_EQ(text, c.text);
        EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << System::toUtf8(path);
    }
}

TEST_F(Fixture, TheJpegPanelShowsTheQualityItWrites) {
    place(1, 0, 10);
    auto* jpg = static_cast<Plugin::JpgFileSave*>(output().writers()[2].get());
    for (const wchar_t* quality : {L"15", L"98"}) {
        jpg->settings.quality = _wtoi(quality);  // as its quality dialog sets it (driven in the dialog tests)
        const std::wstring path = fullPath((L"menu-export-q" + std::wstring(quality) + L".jpg").c_str());
        std::wstring text;
        exportWith(L"JPEGファイル出力", [&](HWND dialog, HWND panel) {
            ASSERT_NE(panel, nullptr);
            text = windowText(GetDlgItem(panel, 1004));
            saveAs(dialog, path);
        });
        EXPECT_EQ(text, L"JPEG品質:" + std::wstring(quality));
        EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    jpg->settings.quality = 90;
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

}  // namespace
