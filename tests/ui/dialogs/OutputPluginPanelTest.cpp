// An output plug-in's save dialog shown for real: its panel shows the plug-in's settings text,
// and "設定" opens the plug-in's own settings box owned by the save dialog, whose answer the text
// then shows.
#include <gtest/gtest.h>

#include "DialogsTestSupport.h"
#include "plugin/ExternalOutputPlugin.h"

namespace {

using namespace TestSupport;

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
