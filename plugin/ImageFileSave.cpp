/*
 * Writes the cursor frame as one PNG or JPEG, or the export range as numbered pictures. Each
 * writer class holds the user's settings and creates a file object that keeps a reference back to
 * it, so the settings are read when save runs and the writer has to outlive the file object. save
 * fetches a frame in the pixel format the encoder needs and passes it on. The numbered series has
 * an extra step: prepare must succeed before save, because it chooses the encoder and builds the
 * name parts.
 */
#include "plugin/ImageFileSave.h"

#include <shlwapi.h>

#include <algorithm>
#include <vector>

#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "media/ImageService.h"
#include "core/Dialog.h"
#include "core/UserInterface.h"

namespace Plugin {
namespace {

using Setting::SettingService;

constexpr const wchar_t* kCaption = L"Kelvra Tobrin2";

// Decimal digits of a frame count; a count below 1 writes nothing and keeps one digit.
int digitsOf(int count) {
    // The count is measured, not the last index: 100 frames give 3 digits, so the last image is
    // numbered 099.
    int digits = 1;
    for (int n = count; n >= 10; n /= 10) ++digits;
    return digits;
}

// The text after the last '.' of the file-name part, as written; empty when there is none.
std::wstring extensionAsWritten(const std::wstring& path) {
    size_t slash = path.rfind(L'\\');
    size_t dot = path.rfind(L'.');
    // A dot before the last backslash belongs to a folder name: "C:\a.b\cat" has no extension.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
    return path.substr(dot + 1);
}

// A popup menu of radio items at the cursor, owned by the window; the index chosen, or -1. An
// unattended run records the items and takes the scripted label instead.
int choosePopupItem(HWND owner, const std::vector<std::wstring>& items, int checked) {
    std::wstring shown, answer;
    for (const auto& item : items) shown += (shown.empty() ? L"" : L"\t") + item;
    // The answer has to equal a label exactly; other text returns -1, like a dismissed menu.
    if (Dialog::scriptedText(L"popupMenu", shown, answer)) {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == answer) return int(i);
        return -1;
    }
    HMENU menu = CreatePopupMenu();
    for (size_t i = 0; i < items.size(); ++i) {
        MENUITEMINFOW info{sizeof info, MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING};
        info.fType = MFT_STRING | MFT_RADIOCHECK;
        info.fState = int(i) == checked ? MFS_CHECKED : 0;
        // TrackPopupMenu returns 0 when the menu is dismissed, so the ids start at 40000 to keep
        // item 0 apart from that: 40001 comes back as index 1.
        info.wID = UINT(40000 + i);
        info.dwTypeData = const_cast<wchar_t*>(items[i].c_str());
        InsertMenuItemW(menu, UINT(i), TRUE, &info);
    }
    POINT at;
    GetCursorPos(&at);
    int chosen = int(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, owner, nullptr));
    DestroyMenu(menu);
    return chosen >= 40000 ? chosen - 40000 : -1;
}

}  // namespace

// ---- PNG ----

PngFileSave::PngFileSave()
    : OutputPlugin(L"PNGファイル出力", makeFilter({L"PNG File (*.png)", L"*.png"}),
                   WritesVideo | HasSetting | StillImage) {}

PngFileSave::~PngFileSave() = default;

void PngFileSave::loadWriterConfig() {
    group_.add("transparent", &settings.transparent, 1);
    group_.loadUser();
}

std::shared_ptr<OutputFile> PngFileSave::createOutputFile(const std::wstring& path, const OutputSceneInfo& scene,
                                                          std::shared_ptr<OutputFrameSource> source) {
    return std::make_shared<PngFileSaveFile>(path, scene, std::move(source), *this);
}

std::wstring PngFileSave::getSettingText() {
    // A value other than 1 counts as opaque, as it does in pixelFormatOf.
    return dialogLabel(settings.transparent == 1 ? L"PNGファイル(透過付き)" : L"PNGファイル(透過無し)");
}

void PngFileSave::showSetting() {
    int chosen = choosePopupItem(settingOwner(), {dialogLabel(L"PNGファイル(透過付き)"), dialogLabel(L"PNGファイル(透過無し)")},
                                 settings.transparent == 1 ? 0 : 1);
    // A dismissed menu leaves the setting alone. The menu order is the reverse of the value: index
    // 0 stands for 1, index 1 for 0.
    if (chosen >= 0) settings.transparent = chosen == 0 ? 1 : 0;
}

// The numbered series uses this as well. The GUID must describe the layout getVideo delivered: 87
// carries premultiplied alpha, and whatever else arrives is encoded as opaque BGR.
void PngFileSave::saveImage(const Media::ImageBuffer& image, const std::wstring& path) {
    const GUID& format = image.format == 87 ? GUID_WICPixelFormat32bppPBGRA : GUID_WICPixelFormat32bppBGR;
    System::Singleton<Media::ImageService>::instance()->saveToFile(path, image.data.pointer, image.width, image.height,
                                                                  image.pitch, format, GUID_ContainerFormatPng);
}

PngFileSaveFile::PngFileSaveFile(const std::wstring& path_, const OutputSceneInfo& scene,
                                 std::shared_ptr<OutputFrameSource> source, PngFileSave& writer)
    : OutputFile(path_, false, scene, std::move(source)), writer_(writer) {}

bool PngFileSaveFile::save() {
    auto image = getVideo(cursorFrame, PngFileSave::pixelFormatOf(writer_.settings.transparent), 0);
    if (!image) return false;
    PngFileSave::saveImage(*image, writePath);
    return true;
}

// ---- JPEG ----

JpgFileSave::JpgFileSave()
    : OutputPlugin(L"JPEGファイル出力", makeFilter({L"JPEG File (*.jpg;*.jpeg)", L"*.jpg;*.jpeg"}),
                   WritesVideo | HasSetting | StillImage) {}

JpgFileSave::~JpgFileSave() = default;

void JpgFileSave::loadWriterConfig() {
    group_.add("quality", &settings.quality, 90);
    group_.loadUser();
}

std::shared_ptr<OutputFile> JpgFileSave::createOutputFile(const std::wstring& path, const OutputSceneInfo& scene,
                                                          std::shared_ptr<OutputFrameSource> source) {
    return std::make_shared<JpgFileSaveFile>(path, scene, std::move(source), *this);
}

std::wstring JpgFileSave::getSettingText() {
    return dialogLabel(L"JPEG品質") + std::wstring(L":") + std::to_wstring(settings.quality);
}

void JpgFileSave::showSetting() {
    // The dialog is an installed callback; while none is set the request does nothing.
    if (auto& dialog = settingDialogs().jpegQuality) dialog(settingOwner(), name.c_str(), settings.quality);
}

JpgFileSaveFile::JpgFileSaveFile(const std::wstring& path_, const OutputSceneInfo& scene,
                                 std::shared_ptr<OutputFrameSource> source, JpgFileSave& writer)
    : OutputFile(path_, false, scene, std::move(source)), writer_(writer) {}

bool JpgFileSaveFile::save() {
    // JPEG has no alpha channel, so the opaque format 88 is fixed here.
    auto image = getVideo(cursorFrame, 88, 0);
    if (!image) return false;
    image->saveToJpegFile(writePath, uint32_t(writer_.settings.quality));
    return true;
}

// ---- numbered images ----

SequentialFileSave::SequentialFileSave()
    : OutputPlugin(L"連番ファイル出力", makeFilter({L"Imaeg File (*.png;*.jpg)", L"*.png;*.jpg"}),
                   WritesVideo | HasSetting) {
    // The series is named in the dialog from nothing; the writer asks about existing images itself.
    proposesPath = false;
    asksOverwrite = false;
}

SequentialFileSave::~SequentialFileSave() = default;

void SequentialFileSave::loadWriterConfig() {
    group_.add("transparent", &settings.transparent, 1).add("quality", &settings.quality, 90);
    group_.loadUser();
}

std::shared_ptr<OutputFile> SequentialFileSave::createOutputFile(const std::wstring& path,
                                                                 const OutputSceneInfo& scene,
                                                                 std::shared_ptr<OutputFrameSource> source) {
    auto file = std::make_shared<SequentialFileSaveFile>(path, scene, std::move(source), *this);
    if (!file->prepare()) return nullptr;
    return file;
}

std::wstring SequentialFileSave::getSettingText() {
    return dialogLabel(L"PNG透明色") + std::wstring(dialogLabel(settings.transparent == 1 ? L"あり" : L"なし")) +
           L" / " + dialogLabel(L"JPEG品質") + L":" + std::to_wstring(settings.quality);
}

void SequentialFileSave::showSetting() {
    if (auto& dialog = settingDialogs().imageSeries)
        dialog(settingOwner(), name.c_str(), settings.transparent, settings.quality);
}

SequentialFileSaveFile::SequentialFileSaveFile(const std::wstring& path_, const OutputSceneInfo& scene,
                                               std::shared_ptr<OutputFrameSource> source, SequentialFileSave& writer)
    : OutputFile(path_, true, scene, std::move(source)), writer_(writer) {}

// Works in three steps: the extension selects the encoder, the frame count and path give the name
// parts, and then existing images are looked for. With "C:\out\cat.png" and 120 frames the format
// is "%03d." and image 5 becomes "C:\out\cat005.png".
bool SequentialFileSaveFile::prepare() {
    std::wstring lowerExtension = System::FileName::getExtension(path);
    if (lowerExtension == L"png") {
        imageKind = Png;
    } else if (lowerExtension == L"jpg") {
        imageKind = Jpeg;
    } else {
        Dialog::messageBox(System::UserInterface::mainWindow(), L"対応していないファイル拡張子です", kCaption,
                           MB_OK | MB_ICONWARNING);
        return false;
    }
    numberFormat = L"%0" + std::to_wstring(digitsOf(frameCount)) + L"d.";
    std::wstring expanded = System::FileName::expanded(path);
    prefix = System::FileName::getDirectoryName(expanded) + L"\\" + System::FileName::getBaseName(expanded);
    extension = extensionAsWritten(expanded);
    // The first name already in use triggers one question for the whole series, and the answer is
    // the result. Cancel is the default button, so pressing Enter by reflex keeps the files. An
    // empty range asks nothing.
    for (int i = 0; i < frameCount; ++i) {
        if (!PathFileExistsW(getImageName(i).c_str())) continue;
        return Dialog::messageBox(System::UserInterface::mainWindow(), L"同名のファイルが存在しています\n上書きしますか？",
                                  kCaption, MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) == IDOK;
    }
    return true;
}

// digits has to come from the same digitsOf call that builds numberFormat, or the reported names
// would differ from those getImageName forms. A negative frame count is reported as 0.
OutputFile::Targets SequentialFileSaveFile::targets() const {
    Targets targets;
    targets.prefix = prefix;
    targets.extension = extension;
    targets.digits = digitsOf(frameCount);
    targets.count = std::max(0, frameCount);
    return targets;
}

std::wstring SequentialFileSaveFile::getImageName(int index) const {
    wchar_t number[32];
    // 32 characters are ample: an int has at most ten digits and a sign, followed by the dot and
    // the terminator.
    swprintf(number, 32, numberFormat.c_str(), index);
    return prefix + number + extension;
}

bool SequentialFileSaveFile::save() {
    // i lives outside the try block so that the handler knows how many images were finished: when
    // the disk-space stop comes at i = 5, images 0 to 4 are deleted.
    int i = 0;
    try {
        // Cancellation is tested before each image; it ends the loop with the finished images kept
        // and the result still true.
        for (; i < frameCount && !isCancelled(); ++i) {
            setProgress(i, frameCount);
            fileName = getImageName(i);
            if (imageKind == Png) {
                // Numbers count from 0 wherever the range begins: with firstFrame 300, scene frame
                // 302 goes into image 2.
                auto image = getVideo(firstFrame + i, PngFileSave::pixelFormatOf(writer_.settings.transparent), 0);
                if (!image) break;  // the images written so far stay
                PngFileSave::saveImage(*image, fileName);
            } else {
                auto image = getVideo(firstFrame + i, 88, 0);
                if (!image) break;
                image->saveToJpegFile(fileName, uint32_t(writer_.settings.quality));
            }
        }
    } catch (...) {
        // Stopped before the disk filled: the images of this export give the room back.
        if (stoppedForDiskSpace())
            for (int written = 0; written < i; ++written) DeleteFileW(getImageName(written).c_str());
        throw;
    }
    return true;
}

}  // namespace Plugin
