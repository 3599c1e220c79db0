/*
 * Reads named lists of numbers from text files and registers each one under a unique key. A load
 * empties the map, then sends the built-in file and the sorted user files through one registration
 * routine, which reads the entries, chooses their keys and constructs a preset from each value
 * text. The files of a load share the map and the order counter, so their sequence decides both
 * the default order and which of two equal keys survives.
 */
#include "effect/MovementParams.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "core/Exception.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Text.h"
#include "core/Dialog.h"

namespace Effect {
namespace {

// Narrow text because e.what() is narrow; the duplicate-key message passes its own wide copy.
constexpr const char* kRegisterFailed = "Failed to register movement params. [%s]\n\n%s";

// Empty text gives an empty list. Otherwise one bad field rejects the whole list: 0.5,x,1 throws
// at x and the 0.5 already read is discarded.
std::vector<double> parseValues(const std::string& text) {
    std::vector<double> values;
    if (text.empty()) return values;
    for (const std::string& field : System::splitComma(text)) {
        double v = 0;
        if (!System::parseDouble(field, v))
            throw System::makeException("Effect::MovementParamsDefine::MovementParamsDefine", "invalid number.",
                                        field.c_str());
        values.push_back(v);
    }
    return values;
}

template <class Map>
std::vector<MovementParamsDefine*> sortedByOrder(const Map& map) {
    std::vector<MovementParamsDefine*> list;
    // The list points at the map's own elements, so a change made through it changes the preset
    // itself; the cast is needed because the map arrives const.
    for (auto& [key, define] : map) list.push_back(const_cast<MovementParamsDefine*>(&define));
    std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->order < b->order; });
    return list;
}

}  // namespace

MovementParamsDefine::MovementParamsDefine(std::wstring key, int32_t order, const std::string& valueText)
    : MovementParamsDefine(std::move(key), order, parseValues(valueText)) {}

// The base is initialised before the members, so it still sees the intact key; moving it into name
// is the last use.
MovementParamsDefine::MovementParamsDefine(std::wstring key, int32_t order, std::vector<double> parsed)
    : MenuDefineBase("Params", key, order, L"", true), values(std::move(parsed)), name(std::move(key)) {}

std::vector<std::pair<std::string, std::string>> MovementParamsDefine::readParamsFile(const std::wstring& path) {
    std::vector<std::pair<std::string, std::string>> entries;
    // Binary mode can leave the CR of a CR LF ending in the line, so it is stripped below;
    // otherwise it would end up in the value text.
    std::ifstream in(System::FileName::expanded(path).c_str(), std::ios::binary);
    std::string line;
    while (in && std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        auto parts = System::splitString(line, '=');
        // A line that does not split into exactly two parts is skipped silently and does not count
        // towards the number of entries that later decides the key.
        if (parts.size() == 2) entries.emplace_back(std::move(parts[0]), std::move(parts[1]));
    }
    return entries;
}

void MovementParamsDefine::saveMovementParamsFile(const std::wstring& path, const std::vector<double>& values) {
    System::Log::infoW("Effect::MovementParamsDefine::saveMovementParamsFile", L"save movement params file : %s",
                       path.c_str());
    std::string text = "params=";
    for (size_t i = 0; i < values.size(); ++i) {
        char number[64];
        // Six decimals are kept, so 0.1234567 is stored as 0.123457, and 0.5 is 0.500000 until it
        // is trimmed.
        snprintf(number, sizeof number, "%f", values[i]);
        std::string field = number;
        System::trimDecimalZero(field);
        if (i) text += ',';
        text += field;
    }
    text += "\r\n";
    System::File file;
    file.open(System::FileName::expanded(path), System::File::Write);
    file.write(text.data(), text.size());
}

void MovementParamsManager::loadMovementParams() {
    // This destroys the presets, so pointers obtained from getParamsList or find must not be kept
    // across a load.
    params_.clear();
    // Going first gives the built-in presets the lower orders of this load and lets them win a key
    // clash with a user file.
    registerMovementParams(L"%AppInstall%\\preset.params", true);
    const auto files = System::File::findFiles(L"%Default%\\*.params", L"%Default%");
    for (const auto* entry : System::File::sortFileList(files)) registerMovementParams(entry->path, false);
}

void MovementParamsManager::registerMovementParams(const std::wstring& path, bool builtIn) {
    std::wstring expanded = System::FileName::expanded(path);
    try {
        std::wstring stem = System::FileName::getBaseName(expanded);
        const auto entries = MovementParamsDefine::readParamsFile(expanded);
        for (const auto& [entryName, valueText] : entries) {
            std::wstring key = stem;
            // A single entry takes the file's base name as its key and its own name is ignored,
            // which suits the files saveMovementParamsFile writes. With entries a and b, a user's
            // Ease.params gives a@Ease and b@Ease, while the built-in file gives plain a and b.
            if (entries.size() != 1) {
                key = System::fromUtf8(entryName);
                if (!builtIn) key += L"@" + stem;
            }
            // Taken before the duplicate check, so a refused entry still uses up a number.
            const int32_t order = order_++;
            if (params_.count(key)) {
                Dialog::showError(L"Failed to register movement params. [%s]\n\n%s", key.c_str(),
                                  L"Duplicate params with the same key exist.");
                continue;
            }
            // The value text is parsed during this construction. A bad number throws from here:
            // entries registered earlier stay, the rest of this file is skipped, and the load goes
            // on with the next file.
            params_.try_emplace(key, key, order, valueText);
            System::Log::infoW("Effect::MovementParamsManager::registerMovementParams",
                               L"register movement params [%s]", key.c_str());
        }
    } catch (const std::exception& e) {
        Dialog::showError(kRegisterFailed, System::toAnsi(expanded).c_str(), e.what());
    }
}

std::vector<MovementParamsDefine*> MovementParamsManager::getParamsList() const { return sortedByOrder(params_); }

std::vector<std::wstring> MovementParamsManager::getLabelList() const {
    std::vector<std::wstring> labels;
    for (auto* define : getParamsList())
        if (!define->label.empty() && std::find(labels.begin(), labels.end(), define->label) == labels.end())
            labels.push_back(define->label);
    return labels;
}

const MovementParamsDefine* MovementParamsManager::find(const std::wstring& key) const {
    auto it = params_.find(key);
    return it == params_.end() ? nullptr : &it->second;
}

}  // namespace Effect
