/*
 * Decides which plug-in and script files may be used and carries out installs and uninstalls in
 * two steps. The trust list is read at construction, and checkTrust compares a file with its entry
 * and asks the user when they do not match. The request methods ask, queue the work and restart
 * the program; the files are changed later, in the destructor, with uninstalls before installs. A
 * package leaves a record of its files, which a later uninstall or update reads to know what to
 * delete. Answers reach the disk only through saveTrustList or mergeTrustList.
 */
#include "plugin/ModuleService.h"

#include <shlwapi.h>

#include <algorithm>
#include <thread>

#include "core/Dialog.h"
#include "core/Exception.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/UserInterface.h"
#include "core/Zip.h"
#include "effect/EffectService.h"
#include "project/EditService.h"

namespace Plugin {
namespace {

constexpr const wchar_t* kTrustFile = L"%AppData%\\module.ini";
constexpr const wchar_t* kInstallTitle = L"プラグイン・スクリプトのインストール";
// The closing backslash makes the prefix test match a whole folder name: "Plugin\a" passes,
// "PluginX\a" does not.
constexpr const wchar_t* kPackageFolders[] = {L"Plugin\\", L"Script\\", L"Language\\", L"Alias\\",
                                              L"Figure\\", L"Transition\\", L"Preset\\", L"Default\\"};

// setQuestions fills each gap with a default, so the questions can be called without testing for
// an empty function.
ModuleService::Questions questions = ModuleService::defaultQuestions();

std::wstring fileNameOf(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The extension is given without its dot, and only the last one is replaced: "abc.kv2pkg.zip" with
// "ini" gives "abc.kv2pkg.ini". A name without a dot gets the extension appended.
std::wstring replaceLastExtension(const std::wstring& name, const wchar_t* extension) {
    const size_t dot = name.rfind(L'.');
    return (dot == std::wstring::npos ? name : name.substr(0, dot)) + L"." + extension;
}

// Size and last write time of a module file; empty when it cannot be read.
std::wstring fingerprintOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return {};
    wchar_t text[64];
    // Size in hex, a dash, then the two halves of the write time padded to eight digits each. A
    // file of 4096 bytes starts with "1000-". The longest text has 33 characters and fits the
    // buffer.
    swprintf(text, 64, L"%llx-%08lx%08lx", (unsigned long long)data.nFileSizeHigh << 32 | data.nFileSizeLow,
             data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
    return text;
}

// The files a package may install: under one of the eight data folders, no "..", sorted.
std::vector<std::wstring> filterPackageFiles(std::vector<std::wstring> files) {
    // A name is dropped for two dots in a row anywhere, so "Script\a..b.txt" goes too. Both the
    // file list of a zip and the list read back from an install record pass through here.
    std::erase_if(files, [](const std::wstring& file) {
        if (file.find(L"..") != std::wstring::npos) return true;
        return std::none_of(std::begin(kPackageFolders), std::end(kPackageFolders),
                            [&](const wchar_t* folder) { return file.starts_with(folder); });
    });
    std::sort(files.begin(), files.end());
    return files;
}

void showFailure(const std::exception& e) {
    System::Log::error("Dialog::showException", "show exception dialog.\n%s", e.what());
    Dialog::showErrorBox(e.what(), Dialog::kExceptionCaption);
}

// The second button, No, is the default, so a hasty Enter declines. Without an owner window the
// box is task modal, so it still blocks the thread's other windows.
bool ask(const std::wstring& text, const wchar_t* caption, HWND owner = nullptr) {
    if (!owner) owner = System::UserInterface::mainWindow();
    const UINT type = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | (owner ? 0 : MB_TASKMODAL);
    return Dialog::messageBox(owner, text.c_str(), caption, type) == IDYES;
}

constexpr const wchar_t* kWarning =
    L"プラグインやスクリプトは有用ですがマルウェア等のプログラムが含まれるリスクがあります\n"
    L"信頼できる開発元から提供されていることを確認して使用してください";

}  // namespace

ModuleService::Questions ModuleService::defaultQuestions() {
    Questions q;
    q.trust = [](const std::wstring& key) {
        return ask(L"下記のプラグインまたはスクリプトのファイルが追加されています\n\n" + key + L"\n\n" + kWarning +
                       L"\n\n※使用しない場合はファイルを削除してください\n\nこのプラグイン・スクリプトを信頼して使用しますか？",
                   L"スクリプト・プラグインの追加");
    };
    q.install = [](const std::wstring& key, bool overwrite) {
        return ask(L"下記のプラグインまたはスクリプトをインストールします\n\n" + key + (overwrite ? L" (上書き)" : L"") +
                       L"\n\n" + kWarning + L"\n\nこのプラグイン・スクリプトを信頼してインストールしますか？",
                   kInstallTitle);
    };
    // The marks come from confirmInstallPackage: 1 is a file that will be overwritten, 2 one that
    // will be deleted, and 0 a new file, listed without a note.
    q.package = [](const std::vector<std::pair<std::wstring, int>>& rows, const std::wstring& text) {
        std::wstring list;
        for (const auto& [path, mark] : rows) list += path + (mark == 1 ? L" (上書き)" : mark == 2 ? L" (削除)" : L"") + L"\n";
        return ask(L"下記のパッケージをインストールします\n\n" + list + (text.empty() ? L"" : L"\n" + text + L"\n") +
                       L"\n" + kWarning + L"\n\nこのパッケージを信頼してインストールしますか？",
                   kInstallTitle);
    };
    q.uninstall = [](HWND owner, const std::vector<std::wstring>& files) {
        std::wstring list;
        for (const auto& file : files) list += file + L"\n";
        return ask(L"下記のファイルを削除します\n\n" + list + L"\nアンインストールしますか？",
                   L"プラグイン・スクリプトのアンインストール", owner);
    };
    return q;
}

// An empty member falls back to the default box, so a caller can replace just some of the
// questions.
void ModuleService::setQuestions(Questions q) {
    const Questions fallback = defaultQuestions();
    if (!q.trust) q.trust = fallback.trust;
    if (!q.install) q.install = fallback.install;
    if (!q.package) q.package = fallback.package;
    if (!q.uninstall) q.uninstall = fallback.uninstall;
    questions = std::move(q);
}

// The list is loaded before the check is handed out, so the first check already sees the stored
// answers.
ModuleService::ModuleService() {
    loadTrustList();
    Effect::EffectService::setTrustCheck(
        [this](const std::wstring& fileName, const std::wstring* folder, int32_t kind) {
            return checkTrust(fileName, folder, kind);
        });
}

// The callback holds this object's address and is withdrawn first. Uninstalls must precede
// installs: the other way round, removing an old package could delete files that had just been
// copied in.
ModuleService::~ModuleService() {
    Effect::EffectService::setTrustCheck(nullptr);
    if (uninstallPending_) executeUninstallPackage();
    if (installPending_) {
        // The copies run on a thread of their own with a fresh apartment for the shell.
        std::thread worker([this] {
            const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
            try {
                // A failed apartment start throws here, so nothing is copied and the user sees
                // why. The catch matters because an exception leaving the thread function would
                // end the program.
                System::checkHResult(hr, "CoInitializeEx", "Plugin::ModuleService::~ModuleService");
                executeInstallPluginScriptFile();
            } catch (const std::exception& e) {
                showFailure(e);
            }
            // Only a successful CoInitializeEx may be balanced by CoUninitialize.
            if (SUCCEEDED(hr)) CoUninitialize();
        });
        // The thread uses this object's request list, so the destructor must wait for it.
        worker.join();
    }
}

// Each new key also goes to order_, so both containers hold the same keys and trust_.at cannot
// fail while order_ is walked. Add entries through here.
ModuleService::TrustEntry& ModuleService::entry(const std::wstring& key) {
    auto [it, added] = trust_.try_emplace(key);
    if (added) order_.push_back(key);
    return it->second;
}

void ModuleService::loadTrustList() {
    trust_.clear();
    order_.clear();
    System::IniFile file;
    if (!file.loadFile(System::FileName::expanded(kTrustFile))) return;
    std::vector<std::string> sections;
    for (const auto& [name, values] : file.sections()) sections.push_back(name);
    // Loading stops at the first section without "trust", so the order decides what is kept. With
    // sections a, b and c where b lacks it, a stays and c is ignored.
    std::sort(sections.begin(), sections.end());
    for (const auto& name : sections) {
        const auto& values = file.sections().at(name);
        const System::IniFile::VALUE* trust = nullptr;
        try {
            trust = &file.getSection(name).getValue("trust");
        } catch (const std::exception&) {
            // A section without "trust" means the file was not written by this list: what was read
            // before it stays, nothing after it is believed. The exception has logged the section.
            return;
        }
        const std::wstring key = System::fromUtf8(name);
        if (trust_.contains(key)) continue;
        TrustEntry& e = entry(key);
        // An empty or non-numeric value counts as 0, which makes checkTrust ask again.
        e.trust = trust->text.empty() ? 0 : trust->toIntOr(0);
        if (auto fp = values.find("fingerprint"); fp != values.end()) e.fingerprint = System::fromUtf8(fp->second.text);
    }
}

// Writes the list anew from the entries met in this run. Entries that were not seen are left out,
// which is how removed files disappear from it, so call it after the files have been checked. If
// each entry was seen and none changed, the file is left alone.
void ModuleService::saveTrustList() {
    const bool unchanged = std::all_of(order_.begin(), order_.end(), [&](const std::wstring& key) {
        const TrustEntry& e = trust_.at(key);
        return e.seen && !e.changed;
    });
    if (unchanged) return;
    try {
        System::IniFile::Save save(System::FileName::expanded(kTrustFile));
        for (const auto& key : order_) {
            const TrustEntry& e = trust_.at(key);
            if (!e.seen) continue;
            save.writeSection(System::toUtf8(key));
            save.writeValue("trust", std::to_string(e.trust));
            // Without this key the entry takes the fingerprint of the file found at its next
            // check.
            if (!e.fingerprint.empty()) save.writeValue("fingerprint", std::wstring_view(e.fingerprint));
        }
        save.commit();
    } catch (const std::exception&) {
        // Logged where it was built; the list is written again at the next chance.
    }
}

// Writes just the changed answers into the file as it now stands. Unlike saveTrustList it keeps
// the sections of files not met in this run, so it can be used before everything has been checked.
void ModuleService::mergeTrustList() {
    std::vector<std::wstring> changed;
    for (const auto& key : order_)
        if (trust_.at(key).changed) changed.push_back(key);
    if (changed.empty()) return;
    try {
        const std::wstring path = System::FileName::expanded(kTrustFile);
        System::IniFile file;
        // The result is ignored on purpose: with no file yet, the merge starts from an empty list.
        file.loadFile(path);
        for (const auto& key : changed) {
            const TrustEntry& e = trust_.at(key);
            const std::string section = System::toUtf8(key);
            file.getOrCreateValue(section, "trust").text = std::to_string(e.trust);
            if (!e.fingerprint.empty()) file.getOrCreateValue(section, "fingerprint").text = System::toUtf8(e.fingerprint);
            else file.getOrCreateSection(section).values().erase("fingerprint");
        }
        // Sections by name, each with its keys by name, so the file reads the same every time.
        std::vector<std::string> names;
        for (const auto& [name, values] : file.sections()) names.push_back(name);
        std::sort(names.begin(), names.end());
        System::IniFile::Save save(path);
        for (const auto& name : names) {
            const auto& values = file.sections().at(name);
            std::vector<std::string> keys;
            for (const auto& [key, value] : values) keys.push_back(key);
            std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
                return a == "trust" || (b != "trust" && a < b);  // "trust" first, as the full save writes it
            });
            save.writeSection(name);
            for (const auto& key : keys) save.writeValue(key, std::string_view(values.at(key).text));
        }
        save.commit();
    } catch (const std::exception&) {
        // Logged where it was built; the answers are asked for again at the next run.
    }
}

// Keys look like "folder\file", or just "file" at the root. In normal mode a matching fingerprint
// passes silently; a new file, a trust of 0 or a different fingerprint leads to the question. In
// install mode the user is asked every time, before the file is in place. Kind 3, a package, is
// refused because confirmInstallPackage handles it, and kinds other than 1 are treated as scripts.
bool ModuleService::checkTrust(const std::wstring& fileName, const std::wstring* folder, int32_t kind, bool installMode) {
    if (kind == 3) throw System::makeException("Plugin::ModuleService::checkTrust", "invalid trust file type");
    const int installKind = kind == 1 ? 1 : 2;
    const std::wstring key = folder && !folder->empty() ? *folder + L"\\" + fileName : fileName;
    std::wstring fingerprint;
    if (!installMode) {
        const wchar_t* root = installKind == 1 ? L"%Plugin%\\" : L"%Script%\\";
        fingerprint = fingerprintOf(System::FileName::expanded(root + key));
        if (auto found = trust_.find(key); found != trust_.end()) {
            TrustEntry& e = found->second;
            e.seen = true;
            // An entry without a fingerprint (written before fingerprints, or just installed)
            // takes the file's own.
            if (e.trust != 0 && e.fingerprint.empty()) {
                e.fingerprint = fingerprint;
                e.changed = true;
                return true;
            }
            // If an entry holds "1000-…" and the file has grown to 4608 bytes, its fingerprint now
            // starts with "1200-", so the code goes on to the question.
            if (e.trust != 0 && e.fingerprint == fingerprint) return true;
        }
        // A refusal stores nothing: a new file gets no entry and a changed one keeps its old
        // fingerprint, so the next check asks again.
        if (!questions.trust(key)) return false;
    } else {
        const std::wstring destination =
            System::FileName::expanded(getInstallPluginScriptPath(installKind, folder ? *folder : std::wstring()) + fileName);
        if (!questions.install(key, PathFileExistsW(destination.c_str()) != FALSE)) return false;
    }
    TrustEntry& e = entry(key);
    e.trust = 1;
    e.seen = e.changed = true;
    // Empty in install mode, as the file has not been copied yet; the first check after the copy
    // fills it in.
    e.fingerprint = fingerprint;
    return true;
}

// Sets the answer without asking. Withdrawing trust keeps the entry with 0, so the next checkTrust
// asks about the file again. The fingerprint is that of the file as it is now.
void ModuleService::setTrust(const std::wstring& fileName, const std::wstring* folder, int32_t kind, bool trusted) {
    const std::wstring key = folder && !folder->empty() ? *folder + L"\\" + fileName : fileName;
    TrustEntry& e = entry(key);
    e.trust = trusted ? 1 : 0;
    e.seen = e.changed = true;
    e.fingerprint = fingerprintOf(System::FileName::expanded((kind == 1 ? L"%Plugin%\\" : L"%Script%\\") + key));
}

bool ModuleService::checkPluginTrust(const std::wstring& path) { return checkTrust(fileNameOf(path), nullptr, 1); }

bool ModuleService::checkModuleTrust(const std::wstring& path, const std::wstring& folder) {
    return checkTrust(fileNameOf(path), &folder, 1);
}

// Looks in the plug-in folder first and then one level of subfolders, not deeper. Each file goes
// through checkTrust, so the call may open question boxes and wait for the user.
std::vector<std::wstring> ModuleService::findTrustedPlugins(const std::wstring& extension) {
    std::vector<std::wstring> found;
    const std::wstring root = System::FileName::expanded(L"%Plugin%");
    auto scan = [&](const std::wstring& folder, const std::wstring* subFolder) {
        const auto files = System::File::findFiles(folder + L"\\*." + extension, folder);
        for (const auto* file : System::File::sortFileList(files))
            if (subFolder ? checkModuleTrust(file->path, *subFolder) : checkPluginTrust(file->path))
                found.push_back(file->path);
    };
    scan(root, nullptr);
    const auto folders = System::File::findFolders(root + L"\\*");
    for (const auto* folder : System::File::sortFileList(folders)) scan(root + L"\\" + folder->path, &folder->path);
    return found;
}

// Returns 1 for a plug-in, 2 for a script, 3 for a package and 0 for anything else. A package is
// known by the end of its whole name, not by its extension: "abc.kv2pkg.zip" gives 3, "abc.zip"
// gives 0.
int ModuleService::getInstallFileType(const std::wstring& fileName) {
    const std::wstring extension = System::FileName::getExtension(fileName);
    for (const wchar_t* e : {L"kvi2", L"kvo2", L"kvf2", L"kvx2"})
        if (extension == e) return 1;
    for (const wchar_t* e : {L"mod2", L"anm2", L"obj2", L"cam2", L"scn2", L"tra2", L"anm", L"obj", L"cam", L"scn", L"tra"})
        if (extension == e) return 2;
    return fileName.size() >= 10 && fileName.ends_with(L"kv2pkg.zip") ? 3 : 0;
}

// The path comes back unexpanded and with a closing backslash, so a file name can be appended
// directly. The folder counts for scripts alone.
std::wstring ModuleService::getInstallPluginScriptPath(int kind, const std::wstring& folder) {
    switch (kind) {
    case 1: return L"%Plugin%\\";
    case 2: return folder.empty() ? L"%Script%\\" : L"%Script%\\" + folder + L"\\";
    case 3: return L"%AppData%\\";
    default: throw System::makeException("Plugin::ModuleService::getInstallPluginScriptPath", "invalid install file type");
    }
}

// Finds the subfolder that already holds a script of this name, so that an update replaces it
// where it is. An empty result sends the script to the root of the script folder.
std::wstring ModuleService::findScriptFolder(const std::wstring& fileName) {
    const std::wstring root = System::FileName::expanded(L"%Script%");
    for (const auto& folder : System::File::findFolders(root + L"\\*"))
        if (PathFileExistsW((root + L"\\" + folder.path + L"\\" + fileName).c_str())) return folder.path;
    return {};
}

// The record is named after the zip: "abc.kv2pkg.zip" is recorded in "abc.kv2pkg.ini". A package
// is therefore recognised by its file name, and a renamed zip counts as a different one.
std::wstring ModuleService::getInstalledFilePath(const std::wstring& zipPath) {
    return System::FileName::expanded(L"%Package%\\" + replaceLastExtension(fileNameOf(zipPath), L"ini"));
}

// Nothing is copied here: accepted files are queued for the destructor. A file the user declines
// is skipped and the others go on.
void ModuleService::requestInstallPluginScriptFile(const std::vector<std::wstring>& paths) {
    for (const auto& path : paths) {
        const std::wstring fileName = fileNameOf(path);
        const int kind = getInstallFileType(fileName);
        if (kind == 0)
            throw System::makeException("Plugin::ModuleService::requestInstallPluginScriptFile", "invalid install file type");
        if (kind == 3) {
            if (!confirmInstallPackage(path)) continue;
            installRequests_.push_back({path, System::FileName::expanded(L"%AppData%\\"), 3});
            installPending_ = true;
            continue;
        }
        const std::wstring folder = kind == 2 ? findScriptFolder(fileName) : std::wstring();
        if (!checkTrust(fileName, &folder, kind, true)) continue;
        installRequests_.push_back(
            {path, System::FileName::expanded(getInstallPluginScriptPath(kind, folder) + fileName), kind});
        installPending_ = true;
    }
    if (installPending_) {
        // Must come before the restart, since the next run reads the answers from the file.
        saveTrustList();
        restart();
    }
}

// Shows the user what the package will do to the disk. If the old record lists Script\a.anm2 and
// Script\b.anm2 and the new zip holds only the first, a is marked 1 and b, if still there, is
// marked 2 because install removes the old package first.
bool ModuleService::confirmInstallPackage(const std::wstring& path) {
    Package package(path);
    if (package.files().empty()) return false;
    const std::wstring appData = System::FileName::expanded(L"%AppData%\\");
    std::vector<std::pair<std::wstring, int>> rows;
    for (const auto& file : package.files())
        rows.emplace_back(file, PathFileExistsW((appData + file).c_str()) ? 1 : 0);
    const std::wstring record = getInstalledFilePath(path);
    if (PathFileExistsW(record.c_str()))
        for (const auto& file : InstalledPackage(record).files)
            if (std::find(package.files().begin(), package.files().end(), file) == package.files().end() &&
                PathFileExistsW((appData + file).c_str()))
                rows.emplace_back(file, 2);
    if (!questions.package(rows, package.text())) return false;
    for (const auto& file : package.files()) {
        const int kind = getInstallFileType(fileNameOf(file));
        // Other files, such as those of a language or preset, need no trust entry.
        if (kind != 1 && kind != 2) continue;
        std::wstring key = file;
        // Both prefixes are seven characters long. Cutting them gives the key checkTrust builds:
        // "Script\Sub\a.anm2" becomes "Sub\a.anm2".
        if (key.starts_with(L"Plugin\\")) key.erase(0, 7);
        else if (key.starts_with(L"Script\\")) key.erase(0, 7);
        TrustEntry& e = entry(key);
        e.trust = 1;
        e.seen = e.changed = true;
        e.fingerprint.clear();  // taken from the installed file at its first load
    }
    return true;
}

// Each package is confirmed separately, and the accepted ones are deleted by the destructor after
// the restart is asked for. A record without usable files is passed over without a question.
void ModuleService::requestUninstall(HWND owner, const std::vector<std::wstring>& recordPaths) {
    for (const auto& path : recordPaths) {
        InstalledPackage package(path);
        if (package.files.empty() || !questions.uninstall(owner, package.files)) continue;
        uninstallRequests_.push_back(std::move(package));
        uninstallPending_ = true;
    }
    if (uninstallPending_) restart();
}

std::vector<ModuleService::InstalledPackage> ModuleService::getInstalledPackageList() const {
    std::vector<InstalledPackage> list;
    const std::wstring folder = System::FileName::expanded(L"%Package%");
    for (const auto& file : System::File::findFiles(folder + L"\\*.ini", folder)) {
        // The 64-bit time is split into the low and high halves FILETIME expects. No conversion to
        // local time is made.
        FILETIME time{DWORD(file.writeTime), DWORD(file.writeTime >> 32)};
        SYSTEMTIME st{};
        FileTimeToSystemTime(&time, &st);
        wchar_t text[32];
        swprintf(text, 32, L"%04d/%02d/%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
        InstalledPackage package(file.path, text);
        if (!package.files.empty()) list.push_back(std::move(package));
    }
    return list;
}

// Each package has its own try block, so a failure is shown and the rest still run.
void ModuleService::executeUninstallPackage() {
    for (const auto& package : uninstallRequests_) {
        try {
            System::Log::infoW("Plugin::ModuleService::executeUninstallPackage", L"uninstall : %s", package.zipName.c_str());
            package.uninstall();
        } catch (const std::exception& e) {
            showFailure(e);
        }
    }
}

void ModuleService::executeInstallPluginScriptFile() {
    for (const auto& request : installRequests_) {
        try {
            System::Log::infoW("Plugin::ModuleService::executeInstallPluginScriptFile", L"install : %s -> %s",
                               request.source.c_str(), request.destination.c_str());
            if (request.kind == 3) {
                Package package(request.source);
                // The Package constructor shows its own errors and does not pass them on, so an
                // empty list is the sign here that there is nothing to install.
                if (package.files().empty()) {
                    const std::string note = System::toAnsi(request.source);
                    throw System::makeException("Plugin::ModuleService::executeInstallPackageFile", "package install failed",
                                                note.c_str());
                }
                package.install(request.destination);
                continue;
            }
            System::File::createDirectory(request.destination.substr(0, request.destination.rfind(L'\\')));
            // FALSE lets the copy overwrite an existing file; the user was told of that when
            // asked.
            if (!CopyFileW(request.source.c_str(), request.destination.c_str(), FALSE))
                throw System::makeLastErrorException("CopyFile", "Plugin::ModuleService::executeInstallPluginScriptFile");
        } catch (const std::exception& e) {
            showFailure(e);
        }
    }
}

// Without an edit service nothing restarts, and the queued work waits until this service is
// destroyed.
void ModuleService::restart() {
    if (auto* edit = System::Singleton<Edit::EditService>::instance()) edit->restartApplication();
}

ModuleService::Package::Package(const std::wstring& path) : path_(path) {
    try {
        zip_ = std::make_unique<System::Zip>();
        zip_->openFile(path);
        auto list = zip_->getFileList();
        // Looked up before the list is moved away and filtered: package.txt lies outside the data
        // folders and would not survive the filter.
        hasText_ = std::find(list.begin(), list.end(), L"package.txt") != list.end();
        files_ = filterPackageFiles(std::move(list));
    } catch (const std::exception& e) {
        files_.clear();
        showFailure(e);
    }
}

// Defined where core/Zip.h is included, because unique_ptr needs the complete type to delete it.
ModuleService::Package::~Package() = default;

// The text is an optional extra for the question, so a failed read gives an empty string and does
// not stop the install.
std::wstring ModuleService::Package::text() {
    if (!hasText_) return {};
    try {
        return System::fromUtf8(zip_->getFileText());
    } catch (const std::exception&) {
        return {};
    }
}

// Replaces an earlier install of the same package and writes the new record. A failure is shown
// here and not passed on, so the caller goes on with its next request.
void ModuleService::Package::install(const std::wstring& destination) {
    if (files_.empty()) return;
    try {
        const std::wstring record = getInstalledFilePath(path_);
        // Has to run before the copy: it deletes the files of the old record, many of which the
        // new package may bring again. It also clears away those the new one no longer has.
        if (PathFileExistsW(record.c_str())) InstalledPackage(record).uninstall();
        zip_->copyFile(files_, destination);
        System::Log::infoW("Plugin::ModuleService::Package::install", L"create : %s", record.c_str());
        System::File::createDirectory(record.substr(0, record.rfind(L'\\')));
        System::IniFile::Save save(record);
        save.writeSection("files");
        // The keys are 0, 1, 2 and so on without gaps, as the InstalledPackage constructor stops
        // reading at the first missing number.
        for (size_t i = 0; i < files_.size(); ++i) save.writeValue(std::to_string(i), std::wstring_view(files_[i]));
        save.commit();
    } catch (const std::exception& e) {
        showFailure(e);
    }
}

ModuleService::InstalledPackage::InstalledPackage(const std::wstring& path, std::wstring time)
    : installTime(std::move(time)), recordPath(path) {
    const std::wstring fileName = fileNameOf(path);
    // The name ends at the first dot while zipName loses only its last extension: "abc.kv2pkg.ini"
    // gives "abc" and "abc.kv2pkg.zip".
    name = fileName.substr(0, fileName.find(L'.'));
    zipName = replaceLastExtension(fileName, L"zip");
    try {
        System::IniFile record;
        if (!record.loadFile(path)) return;
        auto section = record.getSection("files");
        std::vector<std::wstring> list;
        // Reads up to the first missing number: with keys 0, 1 and 3 the last is ignored.
        for (int i = 0;; ++i) {
            const auto& values = section.values();
            auto found = values.find(std::to_string(i));
            if (found == values.end()) break;
            list.push_back(System::fromUtf8(found->second.text));
        }
        // Filtered again because uninstall deletes whatever the list names, and this keeps it to
        // the data folders. A record that cannot be read ends up with no files, which callers
        // treat as no package.
        files = filterPackageFiles(std::move(list));
    } catch (const std::exception&) {
        files.clear();
    }
}

// The results of the deletions are not checked, so a file that is already gone does not stop the
// rest. The record goes last, and folders are left in place.
void ModuleService::InstalledPackage::uninstall() const {
    const std::wstring appData = System::FileName::expanded(L"%AppData%\\");
    const char* place = "Plugin::ModuleService::InstalledPackage::uninstall";
    for (const auto& file : files) {
        const std::wstring path = appData + file;
        System::Log::infoW(place, L"remove : %s", path.c_str());
        DeleteFileW(path.c_str());
    }
    System::Log::infoW(place, L"remove : %s", recordPath.c_str());
    DeleteFileW(recordPath.c_str());
}

}  // namespace Plugin
