// The explorer pane: start folder, stored view settings and following its control.
#include <shlobj.h>
#include <shlwapi.h>

#include <memory>

#include "ControlTestSupport.h"
#include "window/ExplorerControl.h"

namespace {

using TestSupport::ControlPanel;

constexpr char kSection[] = "Window.explorer:9";

std::wstring desktopPath() {
    PWSTR path = nullptr;
    SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path);
    std::wstring result = path ? path : L"";
    CoTaskMemFree(path);
    return result;
}

// Answers messages until `done` holds or the deadline passes.
template <class Done>
void pumpUntil(Done done, DWORD timeoutMs = 5000) {
    for (ULONGLONG end = GetTickCount64() + timeoutMs; !done() && GetTickCount64() < end;) {
        TestSupport::MainWindow::pump();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

TEST(ExplorerControl, MissingFolderOpensDesktopAndSettingsAreWrittenBack) {
    TestSupport::forgetSection(kSection);
    ControlPanel panel;
    int navigations = 0;
    {
        Control::ExplorerControl explorer(panel.container, 10, 20, 400, 300, kSection);
        EXPECT_FALSE(explorer.initialized());
        explorer.folderPath = L"C:\\no\\such\\folder";
        explorer.columnNum = 3;
        explorer.columnList = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 10,{B725F130-47EF-101A-A5F1-02608C9EEBAC} 12,"
                              L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 14";
        explorer.columnWidth = L"100,80";  // one width short
        explorer.navigationFunction = [&](Control::ExplorerControl&) { ++navigations; };
        // The pane is created and browses without a layout: resizing it does not return under
        // the test program's Wine, so the layout's part is not driven here.
        explorer.initialize();
        ASSERT_TRUE(explorer.initialized());
        pumpUntil([&] { return navigations >= 1 && explorer.folderPath == desktopPath(); });
        EXPECT_GE(navigations, 1);
        EXPECT_EQ(explorer.folderPath, desktopPath());
        // The mismatched lists fell back to the three default columns.
        EXPECT_EQ(explorer.columnNum, 3);
    }
    Control::ExplorerControl again(panel.container, 10, 20, 400, 300, kSection);
    EXPECT_EQ(again.folderPath, desktopPath());
    EXPECT_EQ(again.columnNum, 3);
    TestSupport::forgetSection(kSection);
}

}  // namespace
