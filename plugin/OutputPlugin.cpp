/*
 * Carries a writer from loading its settings to the file object of one export. createFile drives
 * the save dialog: while it is open, dialogScene_ points at the caller's scene, the proc methods
 * lay out and refresh a panel of two rows, and its buttons lead to the scene's output settings or
 * to the writer's own dialog. Changes to the output settings are stored in the scene, which is
 * read again once the dialog closes. The proposed path and the summary are worked out from an
 * OutputSceneInfo together with the filter and the kind flags.
 */
#include "plugin/OutputPlugin.h"

#include <commdlg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/Exception.h"
#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/Text.h"
#include "core/Dialog.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "effect/EffectItem.h"
#include "project/FrameRate.h"
#include "project/SceneDialog.h"

namespace Plugin {
namespace {

// A child's rectangle in its parent's client coordinates.
RECT childRect(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    // A null source window means screen coordinates. The RECT is passed as two POINTs, so both
    // corners are converted in one call.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

// Members are initialised in declaration order, name before settingsSection, so the section is
// built from the member; name_ has been moved from by then. A writer named "X" gets "Output.X".
OutputPlugin::OutputPlugin(std::wstring name_, std::wstring fileFilter_, uint32_t kindFlags_)
    : FileDialogTemplate(MAKEINTRESOURCEW(146)), name(std::move(name_)), fileFilter(std::move(fileFilter_)),
      kindFlags(kindFlags_), settingsSection("Output." + System::toUtf8(name)) {}

const wchar_t* OutputPlugin::dialogLabel(const wchar_t* text) {
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    return Translate::active && translate ? translate->dialog().translate(text) : text;
}

OutputPlugin::SettingDialogs& OutputPlugin::settingDialogs() {
    // Built on the first call and shared by all writers, so dialogs installed through the returned
    // reference are seen by each of them.
    static SettingDialogs dialogs;
    return dialogs;
}

OutputPlugin::~OutputPlugin() = default;

void OutputPlugin::loadConfig(int registrationIndex) {
    orderGroup_.add("order", &order, registrationIndex);
    orderGroup_.loadUser();
    // A virtual call that has to reach the derived writer, which is why loading is a separate step
    // after construction and not part of the constructor.
    loadWriterConfig();
}

// A writer that sets HasSetting has to override this. Without the flag procInit disables the
// button that leads here.
void OutputPlugin::showSetting() { throw System::makeException("Plugin::OutputPlugin::showSetting", "not implement."); }

std::wstring OutputPlugin::makeFilter(std::initializer_list<const wchar_t*> texts) {
    std::wstring filter;
    for (const wchar_t* text : texts) {
        filter += text;
        filter += L'\0';
    }
    // The extra NUL ends the whole list: the texts "A" and "*.a" become "A\0*.a\0\0".
    return filter + L'\0';
}

std::wstring OutputPlugin::getSettingText() { return name; }

std::shared_ptr<OutputFile> OutputPlugin::createFile(HWND, ExportScene& scene) {
    std::wstring path = proposesPath ? getDefaultOutputPath(scene.read()) : std::wstring();
    // Clears dialogScene_ on every way out of createFile, exceptions included, because the scene
    // belongs to the caller and the pointer must not outlive the call.
    struct Showing {
        ExportScene*& current;
        ~Showing() { current = nullptr; }
    } showing{dialogScene_ = &scene};
    for (;;) {
        if (!Dialog::selectSaveFile(path, fileFilter, name.c_str(), this, proposesPath,
                                    asksOverwrite ? OFN_OVERWRITEPROMPT : 0))
            return {};
        // Read after the dialog: its scene settings apply to this export.
        OutputSceneInfo info = scene.read();
        // The same info goes to the source and to the file, so both work with one size. An empty
        // result goes round the loop and opens the dialog again.
        if (auto file = createOutputFile(path, info, scene.makeSource(info))) return file;
    }
}

HWND OutputPlugin::settingOwner() const {
    // The stored handle can outlast its window, so it is checked before it becomes an owner;
    // otherwise the thread's active window is used.
    if (panelWindow && IsWindow(panelWindow)) return panelWindow;
    return GetActiveWindow();
}

void OutputPlugin::setPanelText(WORD id, const std::wstring& text) {
    if (panelWindow) SetDlgItemTextW(panelWindow, id, text.c_str());
}

void OutputPlugin::procInit() {
    for (WORD id : {SceneButton, SettingButton, SceneText, SettingText})
        SendDlgItemMessageW(panelWindow, id, WM_SETFONT, WPARAM(okFont), TRUE);
    setPanelText(SceneText, dialogScene_ ? getSceneSummaryText(dialogScene_->read()) : std::wstring());
    setPanelText(SceneButton, dialogLabel(L"シーンの設定"));
    setPanelText(SettingText, getSettingText());
    setPanelText(SettingButton, dialogLabel(L"設定"));
    EnableWindow(GetDlgItem(panelWindow, SettingButton), (kindFlags & HasSetting) != 0);
    // Rows as tall as the OK button, buttons of its size; the panel ends 16 pixels below them.
    RECT ok{};
    GetWindowRect(okButton, &ok);
    const int okWidth = ok.right - ok.left, okHeight = ok.bottom - ok.top;
    for (WORD id : {SceneButton, SettingButton, SceneText, SettingText}) {
        HWND control = GetDlgItem(panelWindow, id);
        RECT r = childRect(control);
        bool button = id == SceneButton || id == SettingButton;
        // Only sizes change here. Texts keep their width for now, as procSize fits them to the
        // button column.
        SetWindowPos(control, nullptr, 0, 0, button ? okWidth : r.right - r.left, okHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT panel{};
    GetClientRect(panelWindow, &panel);
    // Read after the resizing above. With the second row at 40 and an OK button 24 high, the panel
    // becomes 40 + 24 + 16 = 80 pixels high.
    RECT second = childRect(GetDlgItem(panelWindow, SettingButton));
    SetWindowPos(panelWindow, nullptr, 0, 0, panel.right, second.top + okHeight + 16,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    procSize();
}

void OutputPlugin::procSize() {
    if (!panelWindow || !okButton) return;
    RECT ok = childRect(okButton);  // in the file dialog's coordinates
    // The OK button and the panel's controls have different parents, so its rectangle is brought
    // into panel coordinates before its left edge serves as the button column.
    MapWindowPoints(dialogWindow, panelWindow, reinterpret_cast<POINT*>(&ok), 2);
    for (auto [buttonId, textId] : {std::pair{SceneButton, SceneText}, std::pair{SettingButton, SettingText}}) {
        HWND button = GetDlgItem(panelWindow, buttonId);
        RECT b = childRect(button);
        SetWindowPos(button, nullptr, ok.left, b.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        HWND text = GetDlgItem(panelWindow, textId);
        RECT t = childRect(text);
        // The text ends 10 pixels before the buttons: a column at 400 and a text starting at 12
        // give a width of 378. A very narrow dialog gives 0, not a negative width.
        SetWindowPos(text, nullptr, 0, 0, std::max(0L, ok.left - 10 - t.left), t.bottom - t.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void OutputPlugin::procCommand(WORD id) {
    if (id == SceneButton) {
        showOutputFormatSetting();
    } else if (id == SettingButton) {
        showSetting();
        setPanelText(SettingText, getSettingText());
    }
}

void OutputPlugin::showOutputFormatSetting() {
    // Set only while createFile runs, so a call at another time does nothing.
    if (!dialogScene_) return;
    OutputSceneInfo scene = dialogScene_->read();
    // Copies: only the output settings come back, the rest is shown disabled.
    std::wstring sceneName = scene.sceneName;
    int32_t width = scene.width, height = scene.height, rate = scene.rate, scale = scene.scale;
    int32_t audioRate = scene.audioRate, outputWidth = scene.outputWidth, outputHeight = scene.outputHeight;
    System::RGBA background = scene.background;
    bool audio = scene.outputAudio;
    Dialog::SceneDialog dialog(L"シーンの設定");
    if (dialog.exec(&sceneName, &width, &height, &rate, &scale, &audioRate, &background, &outputWidth, &outputHeight,
                    &audio, true, settingOwner())) {
        scene.outputWidth = outputWidth;
        scene.outputHeight = outputHeight;
        scene.outputAudio = audio;
        dialogScene_->storeOutputSettings(scene);
        System::Log::info("Plugin::OutputPlugin::showOutputFormatSetting", "update scnene output setting");
    }
    setPanelText(SceneText, getSceneSummaryText(dialogScene_->read()));
}

std::wstring OutputPlugin::getDefaultOutputPath(const OutputSceneInfo& scene) const {
    if (scene.outputFile.empty()) return System::FileName::getDirectoryName(scene.projectPath) + L"\\";
    std::wstring first = System::FileName::getFilterExtension(fileFilter, 0);
    // The last file name is kept as it is unless the filter has a first extension and
    // findFilterIndex answers 0.
    if (first.empty() || System::FileName::findFilterIndex(fileFilter, scene.outputFile) != 0) return scene.outputFile;
    std::wstring path = scene.outputFile;
    size_t slash = path.rfind(L'\\');
    size_t dot = path.rfind(L'.');
    // A dot counts as the start of an extension only after the last backslash. With "png" as the
    // first extension, "C:\v1.2\clip" becomes "C:\v1.2\clip.png" and keeps its folder, while
    // "C:\a\clip.avi" becomes "C:\a\clip.png".
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) path.resize(dot);
    return path + L"." + first;
}

std::wstring OutputPlugin::getSceneSummaryText(const OutputSceneInfo& scene) const {
    if (!(kindFlags & (WritesVideo | WritesAudio))) return {};
    // An output size of 0 stands for the scene's own size, separately for width and height;
    // OutputService::makeSource applies the same rule.
    int width = scene.outputWidth ? scene.outputWidth : scene.width;
    int height = scene.outputHeight ? scene.outputHeight : scene.height;
    std::wstring text;
    if (kindFlags & WritesVideo) text += std::to_wstring(width) + L"x" + std::to_wstring(height);
    if (kindFlags & StillImage) return text;
    text += L" / ";
    // The rate by its preset name: 30000/1001 reads "29.97", not its exact quotient.
    if (kindFlags & WritesVideo) {
        const double rate = scene.scale > 0 ? Edit::getFrameRateValue(scene.rate, scene.scale) : 0.0;
        text += System::fromAnsi(Effect::formatDouble(rate)) + L"fps / ";
    }
    if ((kindFlags & WritesAudio) && scene.outputAudio)
        text += System::fromAnsi(Effect::formatDouble(scene.audioRate / 1000.0)) + L"khz / ";
    int first = 0, last = scene.lastFrame;
    bool selected = scene.selectionStart >= 0 && scene.selectionEnd >= 0;
    if (selected) {
        // The upper bound is raised to at least 0 because std::clamp needs its low bound not to
        // exceed the high one, and lastFrame may be negative.
        first = std::clamp(scene.selectionStart, 0, std::max(0, scene.lastFrame));
        last = std::clamp(scene.selectionEnd, 0, std::max(0, scene.lastFrame));
    }
    // Both ends count, hence the + 1: frames 0 to 299 at rate 30 and scale 1 are 300 frames, or 10
    // seconds. A rate of 0 gives a duration of 0 instead of a division by zero.
    double seconds = scene.rate > 0 ? double(last - first + 1) * scene.scale / scene.rate : 0.0;
    // The magnitude is cut to hundredths and the sign is printed apart. 10 seconds give 1000 and
    // "00:10.00"; 3725.5 seconds give 372550 and "62:05.50", as minutes are not carried into
    // hours.
    int64_t hundredths = std::llabs(int64_t(std::fabs(seconds) * 100.0));
    wchar_t duration[64];
    swprintf(duration, 64, L"%ls%02d:%02d.%02d", seconds < 0 ? L"-" : L"", int(hundredths / 6000),
             int(hundredths / 100 % 60), int(hundredths % 100));
    text += duration;
    if (selected) text += L"(選択範囲)";
    return text;
}

}  // namespace Plugin
