/*
 * Lists, reads and unpacks the files of a zip through one of two back ends. openFile must come
 * first: it leaves either rootFolder_, the shell's view of the zip, or archive_, the program's own
 * reader, and the other methods test archive_ before rootFolder_. With neither set they return
 * empty results or do nothing. Both back ends use paths relative to the zip root with backslashes,
 * so the output of getFileList can be passed to copyFile.
 */
#include "core/Zip.h"

#include <shellapi.h>
#include <shlwapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "core/Exception.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Text.h"

using Microsoft::WRL::ComPtr;

namespace System {
namespace {

// Calls back once per item of the folder. The item id belongs to this loop and is freed right
// after the callback, so a callback must not keep it.
void enumFileList(IShellFolder* folder, SHCONTF kinds, const std::function<void(PITEMID_CHILD, const wchar_t*)>& callback) {
    ComPtr<IEnumIDList> items;
    checkHResult(folder->EnumObjects(nullptr, kinds, &items), "folder->EnumObjects", "System::Zip::enumFileList");
    // EnumObjects can succeed without giving an enumerator when there is nothing to list.
    if (!items) return;
    PITEMID_CHILD id = nullptr;
    while (items->Next(1, &id, nullptr) == S_OK) {
        STRRET name{};
        const HRESULT hr = folder->GetDisplayNameOf(id, SHGDN_INFOLDER | SHGDN_FORPARSING, &name);
        if (SUCCEEDED(hr)) {
            wchar_t* text = nullptr;  // the whole name, however long
            if (FAILED(StrRetToStrW(&name, id, &text))) text = nullptr;
            std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(text, &CoTaskMemFree);
            callback(id, text ? text : L"");
        }
        CoTaskMemFree(id);
        // Checked only now, so that the id is already freed when this throws.
        checkHResult(hr, "folder->GetDisplayNameOf", "System::Zip::enumFileList");
    }
}

// The archive's files in the shell's listing order: at each level the sub-folders (in the order
// they first appear) before the files.
void orderedFiles(const ZipArchive& archive, const std::wstring& prefix, std::vector<std::wstring>& list) {
    std::vector<std::wstring> folders, files;
    for (const auto& entry : archive.entries()) {
        if (!entry.name.starts_with(prefix)) continue;
        const std::wstring rest = entry.name.substr(prefix.size());
        const size_t slash = rest.find(L'\\');
        // With prefix "a\" the entry "a\b\c.txt" leaves "b\c.txt", so "b" is noted as a folder;
        // the recursion with "a\b\" then leaves "c.txt", a file of that level.
        if (slash != std::wstring::npos) {
            const std::wstring folder = rest.substr(0, slash);
            // The duplicate check matters: a folder noted twice would be descended twice and its
            // files listed twice.
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
        } else if (entry.folder) {
            if (std::find(folders.begin(), folders.end(), rest) == folders.end()) folders.push_back(rest);
        } else {
            // The full name goes in, not the rest, because callers need the path from the archive
            // root.
            files.push_back(entry.name);
        }
    }
    for (const auto& folder : folders) orderedFiles(archive, prefix + folder + L"\\", list);
    list.insert(list.end(), files.begin(), files.end());
}

}  // namespace

bool Zip::shellHasZipFolders() {
    // The shell's compressed-folder class: where it is registered the shell opens zip files itself.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\{E88DCCE0-B7B3-11d1-A9F0-00AA0060FA31}", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void Zip::openFile(const std::wstring& path) {
    const char* place = "System::Zip::openFile";
    // Dropping the old state first means a failed open cannot leave a previous zip answering the
    // other methods.
    zipFile_.Reset();
    rootFolder_.Reset();
    archive_.reset();
    const bool shellZip = shellHasZipFolders();
    const HRESULT created = SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(&zipFile_));
    // Where the shell handles zips, a failure here is final. Otherwise bound stays E_FAIL and
    // control falls through to the program's own reader.
    if (shellZip) checkHResult(created, "SHCreateItemFromParsingName", place);
    HRESULT bound = E_FAIL;
    if (SUCCEEDED(created)) bound = zipFile_->BindToHandler(nullptr, BHID_SFObject, IID_PPV_ARGS(&rootFolder_));
    if (SUCCEEDED(bound)) return;
    rootFolder_.Reset();
    if (shellZip) {
        zipFile_.Reset();
        throw makeHResultException("zipFile->BindToHandler", place, bound);
    }
    // No zip folder in this shell: the program reads the zip itself.
    archive_ = std::make_unique<ZipArchive>(path);
}

std::vector<std::wstring> Zip::getFileList() {
    std::vector<std::wstring> list;
    if (archive_) orderedFiles(*archive_, L"", list);
    else if (rootFolder_) getShellFileList(rootFolder_.Get(), L"", list);
    return list;
}

// Walks the shell folder depth first, sub-folders before files, the same order orderedFiles gives.
// The prefix grows by one "name\" per level, so each listed path is relative to the zip root.
void Zip::getShellFileList(IShellFolder* folder, const std::wstring& prefix, std::vector<std::wstring>& list) {
    enumFileList(folder, SHCONTF_FOLDERS, [&](PITEMID_CHILD id, const wchar_t* name) {
        // Descending into these entries would recurse without end.
        if (!wcscmp(name, L".") || !wcscmp(name, L"..")) return;
        ComPtr<IShellFolder> child;
        checkHResult(folder->BindToObject(id, nullptr, IID_PPV_ARGS(&child)), "folder->BindToObject",
                     "System::Zip::getFileList");
        getShellFileList(child.Get(), prefix + name + L"\\", list);
    });
    enumFileList(folder, SHCONTF_NONFOLDERS, [&](PITEMID_CHILD, const wchar_t* name) {
        const std::wstring relative = prefix + name;
        // Names the program's reader would refuse are left out here too.
        if (ZipArchive::isSafeName(relative)) list.push_back(relative);
    });
}

// Needs rootFolder_ to be set, which the callers check. The place argument makes an exception name
// the calling method instead of this helper.
ComPtr<IShellItem> Zip::shellItem(const std::wstring& relative, const char* place) {
    PIDLIST_RELATIVE id = nullptr;
    checkHResult(rootFolder_->ParseDisplayName(nullptr, nullptr, const_cast<wchar_t*>(relative.c_str()), nullptr, &id, nullptr),
                 "rootFolder->ParseDisplayName", place);
    ComPtr<IShellItem> item;
    const HRESULT hr = SHCreateItemWithParent(nullptr, rootFolder_.Get(), reinterpret_cast<PCUITEMID_CHILD>(id), IID_PPV_ARGS(&item));
    CoTaskMemFree(id);
    // The result is checked after the id list is freed, so a throw does not leak it.
    checkHResult(hr, "SHCreateItemWithParent", place);
    return item;
}

std::string Zip::getFileText() {
    const char* place = "System::Zip::getFileText";
    if (archive_) {
        const ZipArchive::Entry* entry = archive_->find(L"package.txt");
        // Names the same call that fails in shellItem, so a missing package.txt is reported alike
        // by both back ends.
        if (!entry) throw makeHResultException("rootFolder->ParseDisplayName", place, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
        return archive_->read(*entry);
    }
    if (!rootFolder_) return {};
    ComPtr<IStream> stream;
    checkHResult(shellItem(L"package.txt", place)->BindToHandler(nullptr, BHID_Stream, IID_PPV_ARGS(&stream)),
                 "src->BindToHandler", place);
    STATSTG stat{};
    checkHResult(stream->Stat(&stat, STATFLAG_NONAME), "stream->Stat", place);
    std::string text(size_t(stat.cbSize.LowPart), '\0');
    ULONG read = 0;
    if (!text.empty()) checkHResult(stream->Read(text.data(), ULONG(text.size()), &read), "stream->Read", place);
    // Read may deliver fewer bytes than asked for; the text is cut to what arrived.
    text.resize(read);
    return text;
}

// The destination is joined to each path without a separator, so it must end with a backslash:
// "C:\out\" and "a\b.txt" give "C:\out\a\b.txt", while "C:\out" would give "C:\outa\b.txt".
void Zip::copyFile(const std::vector<std::wstring>& list, const std::wstring& destination) {
    const char* place = "System::Zip::copyFile";
    auto folderOf = [&](const std::wstring& path) {
        std::wstring target = FileName::expanded(destination + path);
        // Cuts after the last backslash and keeps it: "C:\out\a\b.txt" becomes "C:\out\a\".
        target.resize(target.rfind(L'\\') + 1);
        return target;
    };
    if (archive_) {
        // Every entry is read and checked before the first file is written.
        std::vector<std::string> contents;
        for (const auto& path : list) {
            const ZipArchive::Entry* entry = ZipArchive::isSafeName(path) ? archive_->find(path) : nullptr;
            if (!entry) {
                const std::string note = toAnsi(path);
                throw makeException(place, "zip entry refused", note.c_str());
            }
            // Each path either adds one element or throws, so contents[i] belongs to list[i] in
            // the writing loop. All the unpacked data is in memory at once.
            contents.push_back(archive_->read(*entry));
        }
        for (size_t i = 0; i < list.size(); ++i) {
            Log::infoW(place, L"copy : %s -> %s", list[i].c_str(), destination.c_str());
            const std::wstring folder = folderOf(list[i]);
            File::createDirectory(folder);
            File file;
            file.open(FileName::expanded(destination + list[i]), File::Write);
            if (!contents[i].empty()) file.write(contents[i].data(), contents[i].size());
        }
        return;
    }
    if (!rootFolder_) return;
    ComPtr<IFileOperation> operation;
    checkHResult(CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&operation)), "CoCreateInstance", place);
    // The copy runs without prompts or a progress window; questions such as replacing an existing
    // file count as answered with yes.
    checkHResult(operation->SetOperationFlags(FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_SILENT),
                 "fileOperation->SetOperationFlags", place);
    for (const auto& path : list) {
        Log::infoW(place, L"copy : %s -> %s", path.c_str(), destination.c_str());
        ComPtr<IShellItem> source = shellItem(path, place);
        const std::wstring folder = folderOf(path);
        // The folder must exist before the next step, since a shell item cannot be made from a
        // missing path.
        File::createDirectory(folder);
        ComPtr<IShellItem> target;
        checkHResult(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_PPV_ARGS(&target)), "SHCreateItemFromParsingName", place);
        // This only queues the copy; the null name keeps the source's file name.
        checkHResult(operation->CopyItem(source.Get(), target.Get(), nullptr, nullptr), "fileOperation->CopyItem", place);
    }
    // The queued copies run here, so an exception in the loop above leaves no file copied, though
    // folders may already have been created.
    checkHResult(operation->PerformOperations(), "fileOperation->PerformOperations", place);
}

}  // namespace System
