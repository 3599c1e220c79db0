#include "plugin/OutputTarget.h"

#include <windows.h>

#include <cwctype>
#include <optional>
#include <set>
#include <vector>

#include "core/File.h"
#include "core/FileName.h"
#include "core/Text.h"
#include "effect/EffectBase.h"
#include "effect/EffectItem.h"
#include "media/ModelLoaderObj.h"
#include "media/SvgRenderer.h"
#include "project/Layer.h"
#include "project/Object.h"
#include "project/Project.h"
#include "project/Scene.h"
#include "script/ScriptEffect.h"

namespace Plugin::OutputTarget {
namespace {

std::optional<FileIdentity> identityOf(const std::wstring& path) {
    HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!read) return std::nullopt;
    return FileIdentity{uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow,
                        uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow,
                        uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime};
}

// The system's long-name call builds the long form in a buffer of its own, under Wine one of
// 1,024 characters that a longer result overruns on the stack; a short name (one with '~') may
// grow there into a whole name of up to 255 characters.
constexpr size_t kLongNameBuffer = 1024, kLongestName = 255;

// The long form of a path that exists whole, or empty when it does not.
std::wstring callLongName(const std::wstring& path) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (int tries = 0; tries < 3; ++tries) {
        const DWORD n = GetLongPathNameW(path.c_str(), buffer.data(), DWORD(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return buffer.substr(0, n);
        buffer.resize(n);  // the size it needs, with its NUL
    }
    return {};
}

// The long form of a path: the longest beginning of it that exists in its long form, the rest as
// written. Only short names have another long form (case aside, which callers fold), so a path
// without '~' is its own; beginnings whose long form could outgrow the call's buffer are not
// handed to it.
std::wstring longPath(const std::wstring& path) {
    if (path.find(L'~') == std::wstring::npos) return path;
    std::vector<size_t> ends;  // after each folder past the root, then the whole path
    size_t growth = 0;
    bool shortName = false;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != L'\\' && path[i] != L'/') {
            shortName = shortName || path[i] == L'~';
            continue;
        }
        if (shortName) growth += kLongestName;
        shortName = false;
        if (i + growth >= kLongNameBuffer) break;
        if (i > 2) ends.push_back(i);
    }
    // A beginning of an existing path exists: halve the candidates to the longest that does.
    std::wstring found;
    size_t foundEnd = 0, low = 0, high = ends.size();
    while (low < high) {
        const size_t middle = (low + high) / 2;
        std::wstring converted = callLongName(path.substr(0, ends[middle]));
        if (converted.empty()) {
            high = middle;
        } else {
            found = std::move(converted);
            foundEnd = ends[middle];
            low = middle + 1;
        }
    }
    return found.empty() ? path : found + path.substr(foundEnd);
}

// The full long path in upper case: one text for every way of writing one path.
std::wstring normalized(const std::wstring& path) {
    std::wstring text = longPath(System::File::getFullPath(System::FileName::expanded(path)));
    for (wchar_t& c : text) c = c == L'/' ? L'\\' : wchar_t(std::towupper(c));
    return text;
}

bool equalNoCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether a file name is one of the series: the base, `digits` digits below count, "." and the
// extension.
bool namesImageOf(const std::wstring& name, const std::wstring& base, const OutputFile::Targets& series) {
    const size_t digits = size_t(series.digits), end = base.size() + digits;
    if (name.size() != end + 1 + series.extension.size()) return false;
    if (!equalNoCase(name.substr(0, base.size()), base) || name[end] != L'.' ||
        !equalNoCase(name.substr(end + 1), series.extension))
        return false;
    uint64_t number = 0;
    for (size_t i = base.size(); i < end; ++i) {
        if (name[i] < L'0' || name[i] > L'9') return false;
        number = number * 10 + uint64_t(name[i] - L'0');
    }
    return number < uint64_t(series.count);
}

std::wstring folderOf(const std::wstring& path) { return System::FileName::getDirectoryName(path); }
std::wstring nameOf(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

// Whether the file is an image of the series (its folder compared as a file).
bool inSeries(const std::wstring& path, const OutputFile::Targets& series) {
    const std::wstring file = normalized(path);
    return namesImageOf(nameOf(file), nameOf(series.prefix), series) && sameFile(folderOf(file), folderOf(series.prefix));
}

std::wstring readReason(const ReadFile& read) {
    const std::wstring shown = System::FileName::shownPath(read.path);
    if (read.place.empty()) return L"the output would write over the project being exported: " + shown;
    return L"the output would write over a file the project reads: " + shown + L" (" + read.place + L")";
}

bool isReadOnly(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
           !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The images of the series already on the disk that are read-only: the first one, or empty.
std::wstring readOnlyImage(const OutputFile::Targets& series) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((series.prefix + L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return {};
    std::wstring image;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            namesImageOf(found.cFileName, nameOf(series.prefix), series))
            image = folderOf(series.prefix) + L"\\" + found.cFileName;
    } while (image.empty() && FindNextFileW(find, &found));
    FindClose(find);
    return image;
}

// The whole export must fit beside the room an export always leaves free.
std::wstring diskRefusal(const OutputFile& file, const std::wstring& target) {
    const uint64_t needed = file.expectedBytes();
    if (!needed) return {};
    const std::wstring folder = folderOf(target) + L"\\";
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return {};  // the writer's open reports it
    if (available.QuadPart >= needed && available.QuadPart - needed >= OutputFile::kKeptFreeBytes) return {};
    wchar_t volume[MAX_PATH] = {};
    if (!GetVolumePathNameW(folder.c_str(), volume, MAX_PATH)) wcsncpy(volume, folder.c_str(), MAX_PATH - 1);
    auto megabytes = [](uint64_t bytes) { return std::to_wstring((bytes + (1 << 20) - 1) >> 20) + L" MB"; };
    return L"not enough free space on the disk: the export needs " + megabytes(needed) + L", " +
           std::to_wstring(available.QuadPart >> 20) + L" MB free on " + volume + L" (" +
           megabytes(OutputFile::kKeptFreeBytes) + L" kept free): " + target;
}

}  // namespace

FileKey::FileKey(const std::wstring& path)
    : identity(identityOf(System::FileName::expanded(path))), name(normalized(path)) {}

bool FileKey::operator==(const FileKey& other) const {
    if (identity && other.identity) return *identity == *other.identity;
    return name == other.name;
}

bool sameFile(const std::wstring& a, const std::wstring& b) { return FileKey(a) == FileKey(b); }

std::vector<ReadFile> listProjectFiles(const Edit::Project& project) {
    std::vector<ReadFile> reads;
    if (!project.path.empty()) reads.push_back({project.path, {}});
    std::set<std::wstring> seen;
    for (const auto& scene : project.getSortedSceneList())
        for (int32_t layer = 0; layer <= scene->lastLayer; ++layer)
            for (const auto& object : scene->getLayerObjectList(layer).objects)
                for (const auto& effect : object->effects) {
                    const std::wstring place = Edit::objectPlaceText(scene->id, layer);
                    for (const Effect::EffectItem* item : effect->items) {
                        const wchar_t* named = item->getFilePath();
                        if (!named || !*named || !seen.insert(normalized(named)).second) continue;
                        reads.push_back({named, place});
                        const std::wstring extension = System::FileName::getExtension(named);
                        std::vector<std::wstring> files;
                        if (extension == L"obj") files = Media::ModelLoaderObj::listReadFiles(named);
                        else if (extension == L"svg") files = Media::SvgRenderer::listReadFiles(named);
                        for (const auto& file : files) reads.push_back({file, place + L", read by " + named});
                    }
                    if (const auto* script = dynamic_cast<const Effect::ScriptEffect*>(effect.get()))
                        for (const auto& file : script->listReadFiles())
                            reads.push_back({file, place + L", named by the script of " + effect->name});
                }
    return reads;
}

Conflict findConflict(const std::wstring& path, const std::vector<ReadFile>& reads) {
    const FileKey written(path);
    for (const ReadFile& read : reads)
        if (FileKey(read.path) == written) return {read.place.empty() ? Conflict::kProjectFile : Conflict::kReadFile, read};
    if (isReadOnly(System::FileName::expanded(path))) return {Conflict::kReadOnly, {}};
    return {};
}

std::wstring refusal(const OutputFile& file, const std::vector<ReadFile>& reads) {
    const OutputFile::Targets targets = file.targets();
    if (targets.file.empty()) {
        for (const ReadFile& read : reads)
            if (inSeries(read.path, targets)) return readReason(read);
        if (std::wstring image = readOnlyImage(targets); !image.empty()) return L"the output file is read-only: " + image;
        return diskRefusal(file, targets.prefix);
    }
    for (const std::wstring& target : {targets.file, targets.partial}) {
        if (target.empty()) continue;
        const Conflict conflict = findConflict(target, reads);
        if (conflict.kind == Conflict::kReadOnly) return L"the output file is read-only: " + target;
        if (conflict.kind != Conflict::kNone) return readReason(conflict.read);
    }
    return diskRefusal(file, targets.file);
}

std::wstring saveRefusal(const Edit::Project& project, const std::wstring& path) {
    std::vector<ReadFile> reads = listProjectFiles(project);
    std::erase_if(reads, [](const ReadFile& read) { return read.place.empty(); });  // what a save replaces
    const Conflict conflict = findConflict(path, reads);
    if (conflict.kind == Conflict::kReadFile)
        return L"the project would be saved over a file it reads: " + conflict.read.path + L" (" + conflict.read.place +
               L")";
    if (conflict.kind == Conflict::kReadOnly) return L"the file is read-only: " + System::FileName::expanded(path);
    return {};
}

}  // namespace Plugin::OutputTarget
