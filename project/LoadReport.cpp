/*
 * Collects what a load could not take and tells the user in one message. The check functions
 * append a line to a Problems list and do not throw for what they find, so a load can go on.
 * report then either passes the list to the innermost Held of the current thread or, with none
 * active, logs the entries and posts the box. Held objects form a stack through previous_, so
 * nested loads add to the outer one's list and a single box appears at the end.
 */
#include "project/LoadReport.h"

#include <windows.h>

#include <algorithm>
#include <set>
#include <unordered_map>

#include "core/Dialog.h"
#include "core/Exception.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "effect/EffectBase.h"
#include "effect/EffectItem.h"
#include "effect/EffectItemInteger.h"
#include "project/Layer.h"
#include "project/Object.h"
#include "project/Scene.h"

namespace Edit::LoadReport {
namespace {

// Kept per thread, so a load on one thread does not gather the problems of another.
thread_local Held* held = nullptr;

// Created on first use, so the check can be installed at any point of start-up. While it is empty,
// mediaProblem only tests that the path exists and is not a folder.
MediaCheck& mediaCheck() {
    static MediaCheck check;
    return check;
}

// The reason a named file cannot serve as media, or empty when it can.
std::wstring mediaProblem(const std::wstring& path, bool sound) {
    const DWORD attributes = GetFileAttributesW(System::FileName::expanded(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return L"file not found.";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return L"the path is a folder.";
    std::wstring reason;
    if (mediaCheck() && !mediaCheck()(path, sound, reason)) {
        reason = reason.substr(0, reason.find(L'\n'));  // the reason's first line: the box lists many
        // An empty result would read as success, so a failure without a reason gets a general
        // text.
        return reason.empty() ? L"can not open file." : reason;
    }
    return {};
}

// The index of a section number written as the readers write it ("%d"), or -1.
long long sectionIndex(std::string_view text) {
    // A number with leading zeros is refused because the readers ask for "7" and would not find
    // "07". Ten digits at most keep the value far inside 64 bits.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return -1;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

// The readers count up from 0 and stop at the first gap, so anything numbered after it is lost.
// With [0], [1] and [3] the count is 2, and [3] is reported with [2] as the missing section. Names
// that do not follow the numbering are left alone.
void checkSections(const System::IniFile& file, bool projectFile, Problems& problems) {
    // How many sections prefix0, prefix1, ... the readers take in a row.
    std::unordered_map<std::string, long long> counts;
    auto readCount = [&](const std::string& prefix) {
        // Each prefix is counted once and remembered, since many sections share the same one.
        auto [it, added] = counts.try_emplace(prefix, 0);
        if (added)
            while (file.hasSection(prefix + std::to_string(it->second))) ++it->second;
        return it->second;
    };
    std::vector<std::pair<std::string, std::string>> unread;  // section, first missing section
    for (const auto& [name, values] : file.sections()) {
        std::string prefix;
        std::string_view number = name;
        if (const size_t dot = name.find('.'); dot != std::string::npos) {
            const std::string head = name.substr(0, dot);
            number = std::string_view(name).substr(dot + 1);
            if (!isDigits(number)) continue;
            if (isDigits(head)) {
                const long long object = sectionIndex(head);
                if (object < 0 || object >= readCount("")) continue;  // the object itself is named
            } else if (head != "layer" && !(projectFile && (head == "scene" || head == "plugin"))) {
                // Scene and plugin numbers are looked at only in a project file; other words
                // before the dot belong to no numbered series.
                continue;
            }
            prefix = head + ".";
        } else if (!isDigits(name)) {
            continue;
        }
        const long long count = readCount(prefix);
        const long long index = sectionIndex(number);
        // An index of -1, from leading zeros or too many digits, falls through and is reported as
        // well.
        if (index >= 0 && index < count) continue;
        unread.emplace_back(name, prefix + std::to_string(count));
    }
    // In file order as near as the names give it: shorter numbers first.
    std::sort(unread.begin(), unread.end(), [](const auto& a, const auto& b) {
        return a.first.size() != b.first.size() ? a.first.size() < b.first.size() : a.first < b.first;
    });
    for (const auto& [name, missing] : unread) {
        System::Log::warn("Edit::LoadReport::checkSections", "section not read. [%s] (no [%s] before it)", name.c_str(),
                          missing.c_str());
        problems.push_back(L"[" + System::fromUtf8(name) + L"]: not read, the numbering stops at the missing [" +
                           System::fromUtf8(missing) + L"]");
    }
    for (const auto& cut : file.cutValues()) {
        System::Log::warn("Edit::LoadReport::checkSections", "value cut at a NUL byte. [%s] %s (line %d)",
                          cut.section.c_str(), cut.key.c_str(), int(cut.line));
        problems.push_back(L"[" + System::fromUtf8(cut.section) + L"] " + System::fromUtf8(cut.key) + L" (line " +
                           std::to_wstring(cut.line) + L"): a NUL byte in the value; read up to it");
    }
    for (const auto& repeated : file.repeatedSections())
        problems.push_back(L"[" + System::fromUtf8(repeated.name) + L"] (line " + std::to_wstring(repeated.line) +
                           L"): repeated; its keys were merged into the first [" + System::fromUtf8(repeated.name) +
                           L"], whose values were kept");
}

void setMediaCheck(MediaCheck check) { mediaCheck() = std::move(check); }

// Looks only at the first effect of each object. It relies on lastLayer, so the object lists must
// have been refreshed after loading.
void checkMediaFiles(const Scene& scene, Problems& problems) {
    std::set<std::pair<std::wstring, bool>> seen;
    for (int32_t layer = 0; layer <= scene.lastLayer; ++layer) {
        for (const auto& object : scene.getLayerObjectList(layer).objects) {
            if (object->effects.empty()) continue;
            // A sound object reads the file's sound: a movie file with sound alone serves it.
            const bool sound = object->effects[0]->media == Effect::kMediaAudio;
            for (const Effect::EffectItem* item : object->effects[0]->items) {
                if (item->type != Effect::kItemFile) continue;
                const std::wstring path = item->getFilePath();
                // Inserting tests and records in one step, so a file used by many objects is tried
                // and reported once. The sound flag is part of the key because the same file can
                // serve one use and fail the other.
                if (path.empty() || !seen.insert({path, sound}).second) continue;
                const std::wstring problem = mediaProblem(path, sound);
                if (problem.empty()) continue;
                System::Log::warnW("Edit::LoadReport::checkMediaFiles", L"media file cannot be opened : %s\n%s",
                                   path.c_str(), problem.c_str());
                problems.push_back(System::FileName::shownPath(path) + L": " + problem);
            }
        }
    }
}

// Only reports: the item keeps its number. The scenes must all be known to sceneExists before the
// call, or references to later ones would be listed as missing.
void checkSceneNumbers(const Scene& scene, const std::function<bool(int32_t id)>& sceneExists, Problems& problems) {
    for (int32_t layer = 0; layer <= scene.lastLayer; ++layer)
        for (const auto& object : scene.getLayerObjectList(layer).objects)
            for (const auto& effect : object->effects)
                for (const Effect::EffectItem* item : effect->items) {
                    if (item->type != Effect::kItemScene) continue;
                    const int32_t id = item->to<Effect::EffectItemInteger>().value;
                    // 0 is accepted without a lookup.
                    if (id == 0 || sceneExists(id)) continue;
                    System::Log::warn("Edit::LoadReport::checkSceneNumbers", "not found scene. scene=%d layer=%d value=%d",
                                      scene.id, layer, id);
                    problems.push_back(objectPlaceText(scene.id, layer) + L": " + item->name + L"=" +
                                       std::to_wstring(id) + L": no such scene.");
                }
}

// Accepts 1..limit. Otherwise the target keeps the value it had, so the caller must set a usable
// default beforehand.
void readSceneNumber(const System::IniFile::SectionRef& in, const Scene& scene, const char* key, int32_t limit,
                     int32_t& target, Problems& problems, const char* place) {
    const int32_t v = in.getValue(key).toInt();
    if (v >= 1 && v <= limit) {
        target = v;
        return;
    }
    System::Log::warn(place, "invalid scene value. scene=%d %s=%d", scene.id, key, v);
    problems.push_back(L"scene " + std::to_wstring(scene.id) + L": " + System::fromUtf8(key) + L"=" + std::to_wstring(v));
}

void checkScenePixels(const Scene& scene, const char* keys, int32_t& width, int32_t& height, int32_t fallbackWidth,
                      int32_t fallbackHeight, Problems& problems, const char* place) {
    // Multiplied in 64 bits: 50000 x 50000 is 2500000000, which does not fit in 32.
    if (int64_t(width) * height <= Scene::kMaxPixels) return;
    System::Log::warn(place, "scene too large. scene=%d %s=%dx%d (largest %lld pixels)", scene.id, keys, width, height,
                      static_cast<long long>(Scene::kMaxPixels));
    problems.push_back(L"scene " + std::to_wstring(scene.id) + L": " + System::fromUtf8(keys) + L"=" +
                       std::to_wstring(width) + L"x" + std::to_wstring(height) + L" (largest " +
                       std::to_wstring(Scene::kMaxPixels) + L" pixels)");
    // Replaced as a pair, and only after the messages above have used the refused values.
    width = fallbackWidth, height = fallbackHeight;
}

Held::Held() : previous_(held) { held = this; }

Held::~Held() {
    // After report() this object is no longer the innermost, and the test keeps the destructor
    // from removing an outer one. Problems that were not reported are dropped.
    if (held == this) held = previous_;
}

void Held::report() {
    // Must come before the call below: while this object is still the innermost, report would add
    // the list to itself and show nothing.
    if (held == this) held = previous_;
    LoadReport::report(problems);
    problems.clear();
}

void report(const Problems& problems) {
    // A load without problems shows no box, so callers can call this unconditionally.
    if (problems.empty()) return;
    if (held) {
        held->problems.insert(held->problems.end(), problems.begin(), problems.end());
        return;
    }
    // The log gets each entry, while the box may leave some out.
    for (size_t i = 0; i < problems.size(); ++i)
        System::Log::errorW("Edit::LoadReport::report", L"not loaded %d/%d : %s", int(i + 1), int(problems.size()),
                            problems[i].c_str());
    // Passed as an argument and not as the format, since paths may contain percent signs.
    Dialog::postError(L"%s", reportText(problems).c_str());
}

// Each entry is added whole or not at all, and listing stops at the first that does not fit.
std::wstring reportText(const Problems& problems) {
    const wchar_t* heading = L"一部のオブジェクトの読み込みに失敗しました";
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    // Without an active translation the built-in heading is used.
    if (Translate::active && translate) heading = translate->translate(heading, L"Message");
    std::wstring shown = std::wstring(heading) + L"\n";
    // The entries that fit the box whole, then how many more the log holds.
    auto tail = [](size_t left) { return left ? L"\n…ほか " + std::to_wstring(left) + L" 件" : std::wstring(); };
    size_t listed = 0;
    for (; listed < problems.size() && listed < kShownEntries; ++listed) {
        const std::wstring line = L"\n" + problems[listed];
        // Room is kept for the closing line that would be needed if this entry were the last one
        // shown, so the count of the rest still fits under the limit. With nothing left over that
        // line is empty and takes no room.
        if (shown.size() + line.size() + tail(problems.size() - listed - 1).size() > System::kTextLimit) break;
        shown += line;
    }
    return shown + tail(problems.size() - listed);
}

}  // namespace Edit::LoadReport
