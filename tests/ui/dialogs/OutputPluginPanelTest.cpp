// An output plug-in's save dialog shown for real: its panel shows the plug-in's settings text,
// and "設定" opens the plug-in's own settings box owned by the save dialog, whose answer the text
// then shows.
#include <gtest/gtest.h>

#include "DialogsTestSupport.h"
#include "plugin/AviFileSave.h"
#include "plugin/ExternalOutputPlugin.h"
#include "plugin/ImageFileSave.h"
#include "ui/tools/dialogs/ImageSaveSettingDialog.h"
#include "window/ToolTips.h"

#include <functional>
#include <vector>

namespace {

using namespace TestSupport;

// A scene of 30 frames at 64 x 48.
class FixedScene : public Plugin::ExportScene {
public:
    Plugin::OutputSceneInfo read() const override {
        Plugin::OutputSceneInfo info;
        info.width = 64, info.height = 48, info.lastFrame = 29;
        info.sceneName = L"Root";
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

// The writer's panel once it is filled. The save dialog's thread may answer the driver's probes
// before the panel is made and filled (the dialog's shell view runs messages while the dialog is
// created), so the driver waits for the panel's last label before it reads or clicks the panel.
HWND filledPanel(const Plugin::OutputPlugin& writer) {
    for (int waited = 0; waited < 10000; waited += 20) {
        HWND panel = writer.panelWindow;
        if (panel && IsWindow(panel) && !windowText(GetDlgItem(panel, Plugin::OutputPlugin::SettingButton)).empty()) {
            settle();
            return panel;
        }
        Sleep(20);
    }
    return writer.panelWindow;
}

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
                              HWND panel = filledPanel(writer);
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

// What a panel button's dialog showed over the save dialog, and the panel text after it.
struct NestedRun {
    bool opened = false, ownedBySaveDialog = false, saveDialogDisabled = false, saveDialogEnabledAfter = false;
    bool sceneButtonEnabled = true;
    std::wstring panelText;
};

// Confirms a dialog of the dialog framework as a user does: a click on its OK button, or Enter
// where it has none (a dialog of one field).
void confirmByInput(HWND dialog) {
    if (HWND ok = GetDlgItem(dialog, 6)) click(centreOf(ok));
    else key(VK_RETURN);
}

// Clicks a panel button of the writer's real save dialog; the dialog it opens is filled by real
// input and confirmed; then the save dialog is cancelled.
NestedRun runPanelButton(Plugin::OutputPlugin& writer, Plugin::ExportScene& scene, WORD button,
                         const wchar_t* nestedCaption, const std::function<void(HWND)>& fill) {
    NestedRun run;
    runDriven(L"#32770", writer.name.c_str(), [&] { return writer.createFile(nullptr, scene); },
              [&](HWND dialog) {
                  HWND panel = filledPanel(writer);
                  run.sceneButtonEnabled = IsWindowEnabled(GetDlgItem(panel, Plugin::OutputPlugin::SceneButton));
                  click(centreOf(GetDlgItem(panel, button)));
                  HWND nested = waitForNested(dialog, nestedCaption);
                  if (!nested) return;
                  run.opened = true;
                  run.ownedBySaveDialog = GetWindow(nested, GW_OWNER) == dialog;
                  run.saveDialogDisabled = !IsWindowEnabled(dialog);
                  fill(nested);
                  confirmByInput(nested);
                  for (int waited = 0; IsWindow(nested) && waited < 5000; waited += 20) Sleep(20);
                  settle();
                  run.saveDialogEnabledAfter = IsWindowEnabled(dialog);
                  WORD text = button == Plugin::OutputPlugin::SceneButton ? Plugin::OutputPlugin::SceneText
                                                                          : Plugin::OutputPlugin::SettingText;
                  run.panelText = windowText(GetDlgItem(panel, text));
                  click(centreOf(GetDlgItem(dialog, IDCANCEL)));
              });
    return run;
}

// Opens a drop-down list of a dialog by a click and moves its choice by key presses.
void choose(HWND list, WORD direction, int steps) {
    click(centreOf(list));
    for (int i = 0; i < steps; ++i) key(direction);
    key(VK_RETURN);
}

// Each writer's "設定" opens its dialog over the save dialog, owned by it and keeping it disabled
// while it runs; the values chosen there become the writer's settings and the panel's text.
TEST(OutputPluginPanel, ThePanelButtonsOpenTheirDialogsOverTheSaveDialog) {
    MainWindow main;
    Attended attended;
    Dialog::installWriterSettingDialogs();
    const auto expectOpened = [](const NestedRun& run, const char* name) {
        EXPECT_TRUE(run.opened) << name;
        EXPECT_TRUE(run.ownedBySaveDialog) << name;
        EXPECT_TRUE(run.saveDialogDisabled) << name;
        EXPECT_TRUE(run.saveDialogEnabledAfter) << name;
        EXPECT_TRUE(run.sceneButtonEnabled) << name;
    };
    {
        Plugin::AviFileSave avi;
        FixedScene scene;
        NestedRun run = runPanelButton(avi, scene, Plugin::OutputPlugin::SettingButton, L"AVIファイル出力", [](HWND d) {
            std::vector<HWND> lists = children(d, L"ComboBox");  // video, audio
            choose(lists.at(0), VK_DOWN, 2);
            choose(lists.at(1), VK_DOWN, 1);
        });
        expectOpened(run, "avi");
        EXPECT_EQ(avi.settings.videoType, L"YUY2");
        EXPECT_EQ(avi.settings.audioType, L"PCM(float)32bit");
        EXPECT_EQ(run.panelText, L"Video: YUY2 / Audio: PCM(float)32bit");
    }
    {
        Plugin::JpgFileSave jpeg;
        FixedScene scene;
        NestedRun run = runPanelButton(jpeg, scene, Plugin::OutputPlugin::SettingButton, L"JPEGファイル出力",
                                       [](HWND d) { retype(children(d, L"Edit").at(0), L"35"); });
        expectOpened(run, "jpeg");
        EXPECT_EQ(jpeg.settings.quality, 35);
        EXPECT_EQ(run.panelText, L"JPEG品質:35");
    }
    {
        Plugin::SequentialFileSave series;
        FixedScene scene;
        NestedRun run = runPanelButton(series, scene, Plugin::OutputPlugin::SettingButton, L"連番ファイル出力", [](HWND d) {
            choose(children(d, L"ComboBox").at(0), VK_UP, 1);  // "なし"
            retype(children(d, L"Edit").at(0), L"40");
        });
        expectOpened(run, "numbered");
        EXPECT_EQ(series.settings.transparent, 0);
        EXPECT_EQ(series.settings.quality, 40);
        EXPECT_EQ(run.panelText, L"PNG透明色なし / JPEG品質:40");
    }
    Dialog::uninstallWriterSettingDialogs();
}

}  // namespace

namespace {

// A scene that keeps the output settings the dialog stores, as the project's scene does.
class StoringScene : public FixedScene {
public:
    Plugin::OutputSceneInfo read() const override {
        Plugin::OutputSceneInfo info = FixedScene::read();
        info.outputWidth = stored.outputWidth, info.outputHeight = stored.outputHeight;
        info.outputAudio = stored.outputAudio;
        return info;
    }
    void storeOutputSettings(const Plugin::OutputSceneInfo& scene) override { stored = scene; }
    Plugin::OutputSceneInfo stored = FixedScene::read();
};

// "シーンの設定" opens the scene dialog over the save dialog in its output-only mode: the scene's
// own rows are greyed, an output size below the least one is refused with its message while the
// dialog stays open, and the size typed then is stored and shown in the panel's summary.
TEST(OutputPluginPanel, TheSceneButtonSetsTheOutputSizeOverTheSaveDialog) {
    MainWindow main;
    Attended attended;
    Plugin::AviFileSave avi;
    StoringScene scene;
    bool resolutionEnabled = true, outputEnabled = false, openAfterRefusal = false;
    std::wstring refusal;
    NestedRun run = runPanelButton(avi, scene, Plugin::OutputPlugin::SceneButton, L"シーンの設定", [&](HWND d) {
        std::vector<HWND> edits = children(d, L"Edit");  // name, size, rate, audio rate, colour, output size
        resolutionEnabled = IsWindowEnabled(edits.at(1));
        outputEnabled = IsWindowEnabled(edits.at(6));
        retype(edits.at(6), L"48");
        retype(edits.at(7), L"24");
        click(centreOf(GetDlgItem(d, 6)));
        openAfterRefusal = IsWindow(d) && IsWindowVisible(d);
        refusal = Window::ToolTips::text();
        retype(edits.at(7), L"32");
    });
    EXPECT_TRUE(run.opened);
    EXPECT_TRUE(run.ownedBySaveDialog);
    EXPECT_TRUE(run.saveDialogDisabled);
    EXPECT_TRUE(run.saveDialogEnabledAfter);
    EXPECT_FALSE(resolutionEnabled) << "output-only mode";
    EXPECT_TRUE(outputEnabled);
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_NE(refusal.find(L"値が不正です"), std::wstring::npos) << System::toUtf8(refusal);
    EXPECT_EQ(scene.stored.outputWidth, 48);
    EXPECT_EQ(scene.stored.outputHeight, 32);
    EXPECT_EQ(run.panelText, L"48x32 / 30fps / 44.1khz / 00:01.00");
}

}  // namespace
