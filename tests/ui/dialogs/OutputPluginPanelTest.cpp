// An output plug-in's save dialog shown for real: its panel shows the plug-in's settings text,
// and "設定" opens the plug-in's own settings box owned by the save dialog, whose answer the text
// then shows.
#include <gtest/gtest.h>

#include "DialogsTestSupport.h"
#include "plugin/AviFileSave.h"
#include "plugin/ExternalOutputPlugin.h"
#include "plugin/ImageFileSave.h"
#include "ui/tools/dialogs/ImageSaveSettingDialog.h"

namespace {

using namespace TestSupport;

// A scene of 30 frames at 64 x 48.
class FixedScene : public Plugin::ExportScene {
public:
    Plugin::OutputSceneInfo read() const override {
        Plugin::OutputSceneInfo info;
        info.width = 64, info.height = 48, info.lastFrame = 29;
        return info;
    }
    void storeOutputSettings(const Plugin::OutputSceneInfo&) override {}
    std::shared_ptr<Plugin::OutputFrameSource> makeSource(const Plugin::OutputSceneInfo&) override { return nullptr; }
};

// The dialog a panel button opens over the save dialog (both may carry the writer's name), or null.
HWND waitForNested(HWND saveDialog, const wchar_t* caption) {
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

// Confirms a dialog of the dialog framework as its OK button does.
void confirm(HWND dialog) { SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(6, BN_CLICKED), LPARAM(GetDlgItem(dialog, 6))); }

TEST(OutputPluginPanel, TheSettingButtonReachesThePluginsConfigOwnedByTheSaveDialog) {
    MainWindow main;
    Attended attended;
    Plugin::ExternalOutputPlugin writer(L"plugin-dlls\\writer.kvo2");
    ASSERT_TRUE(writer.kindFlags & Plugin::OutputPlugin::HasSetting);
    FixedScene scene;
    std::wstring texts[2], summary, boxText;
    bool ownedBySaveDialog = false;
    auto file = runDriven(L"#32770", L"Raw BGR (test)", [&] { return writer.createFile(nullptr, scene); },
                          [&](HWND dialog) {
                              HWND panel = writer.panelWindow;
                              texts[0] = windowText(GetDlgItem(panel, 1004));
                              summary = windowText(GetDlgItem(panel, 1003));
                              click(centreOf(GetDlgItem(panel, 1002)));
                              for (int waited = 0; waited < 5000 && boxText.empty(); waited += 20) {
                                  for (HWND box : windowsOf(L"#32770", L"Raw BGR (test)"))
                                      if (box != dialog && IsWindowVisible(box)) {
                                          settle();
                                          boxText = windowText(GetDlgItem(box, 0xFFFF));
                                          ownedBySaveDialog = GetWindow(box, GW_OWNER) == dialog;
                                          key('Y');
                                      }
                                  Sleep(20);
                              }
                              settle();
                              texts[1] = windowText(GetDlgItem(panel, 1004));
                              cancel(dialog);
                          });
    EXPECT_EQ(file, nullptr) << "cancelled";
    EXPECT_EQ(texts[0], L"生のBGR24");
    EXPECT_EQ(boxText, L"下の行から書きますか？");
    EXPECT_TRUE(ownedBySaveDialog);
    EXPECT_EQ(texts[1], L"生のBGR24 (下から)");
    EXPECT_EQ(summary, L"64x48 / 30fps / 44.1khz / 00:01.00");
}

}  // namespace

namespace {

// The writers whose "設定" opens a dialog of the program's own keep it greyed in the save dialog
// (such a dialog over it has faulted in the process): a click opens nothing and changes nothing.
template <class Writer>
void expectSettingButtonGreyed(const wchar_t* caption, const std::wstring& settingText) {
    MainWindow main;
    Attended attended;
    Dialog::installWriterSettingDialogs();
    Writer writer;
    FixedScene scene;
    std::wstring text;
    bool greyed = false;
    HWND opened = nullptr;
    runDriven(L"#32770", caption, [&] { return writer.createFile(nullptr, scene); },
              [&](HWND dialog) {
                  HWND panel = writer.panelWindow;
                  greyed = !IsWindowEnabled(GetDlgItem(panel, 1002));
                  click(centreOf(GetDlgItem(panel, 1002)));
                  settle();
                  for (HWND window : windowsOf(L"#32770", caption))
                      if (window != dialog && IsWindowVisible(window)) opened = window;
                  text = windowText(GetDlgItem(panel, 1004));
                  cancel(dialog);
              });
    Dialog::uninstallWriterSettingDialogs();
    EXPECT_TRUE(greyed) << caption;
    EXPECT_EQ(opened, nullptr) << caption;
    EXPECT_EQ(text, settingText) << caption;
}

TEST(OutputPluginPanel, TheSettingButtonsOfWritersWithDialogsAreGreyed) {
    expectSettingButtonGreyed<Plugin::AviFileSave>(L"AVIファイル出力", L"Video: RGB24bit / Audio: PCM16bit");
    expectSettingButtonGreyed<Plugin::JpgFileSave>(L"JPEGファイル出力", L"JPEG品質:90");
}

}  // namespace
