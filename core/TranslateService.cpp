/*
 * Looks up interface texts in tables filled from the chosen language file and hands back the
 * original text when there is no entry. The constructor loads the setting and then the file;
 * updateLanguage repeats the load and runs the relabel handlers. A load refills every table, so
 * pointers returned earlier by a lookup are no longer valid, which is why the relabelling has to
 * follow it. The global flag active is set once all tables are filled and cleared when no language
 * is chosen or the load fails.
 */
#include "core/TranslateService.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "core/Exception.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/Dialog.h"
#include "core/UserInterface.h"

namespace Translate {

bool active = false;

const wchar_t* messageText(const wchar_t* text) {
    auto* translate = System::Singleton<TranslateService>::instance();
    return active && translate ? translate->message().translate(text) : text;
}

namespace {

constexpr wchar_t kExtension[] = L"kvl2";

// A backslash followed by "n" stands for a line break in keys and values.
std::wstring unescapeLineBreaks(std::wstring text) {
    // The search resumes behind the inserted break: in a\nb the match at index 1 shrinks from two
    // characters to one, and the next search starts at index 2, the b.
    for (size_t p = 0; (p = text.find(L"\\n", p)) != std::wstring::npos; ++p) text.replace(p, 2, L"\n");
    return text;
}

std::wstring languagePath(const std::wstring& name) {
    return System::FileName::expanded(L"%Language%\\" + name + L"." + kExtension);
}

bool userLanguageIsJapanese() {
    LANGID id = TranslateService::userUILanguage ? TranslateService::userUILanguage() : GetUserDefaultUILanguage();
    return PRIMARYLANGID(id) == LANG_JAPANESE;
}

}  // namespace

const wchar_t* TextTable::translate(const wchar_t* text) const {
    // A miss returns the very pointer passed in, not a copy. translateEffect relies on this to
    // tell a miss from a hit.
    if (!text) return nullptr;
    auto it = map_.find(std::wstring_view(text));
    return it == map_.end() ? text : it->second.c_str();
}

// On a miss the result refers to the argument itself, so a temporary passed in must not be
// outlived by the returned reference.
const std::wstring& TextTable::translate(const std::wstring& text) const {
    auto it = map_.find(std::wstring_view(text));
    return it == map_.end() ? text : it->second;
}

void TextTable::fill(const System::IniFile::Section& section) {
    map_.clear();
    map_.reserve(section.size());
    for (const auto& [key, value] : section)
        map_.insert_or_assign(unescapeLineBreaks(System::fromUtf8(key)), unescapeLineBreaks(System::fromUtf8(value.text)));
}

TranslateService::TranslateService() {
    effectTables_.max_load_factor(1.0f);
    effectTables_.rehash(8);
    // The setting is bound to language_ and read before loadLanguageFile runs, because that call
    // picks the file from language_.
    config_.add("Language", &language_, L"*");
    config_.loadUser();
    loadLanguageFile();
}

TranslateService::~TranslateService() = default;

void TranslateService::loadLanguageFile() {
    try {
        // The automatic choice is resolved to a real name here, or to empty for a Japanese
        // interface, whose texts need no table. Entry 0 of the list is Default, so with Default,
        // en, fr the pick is en.
        if (language_ == L"*") {
            language_.clear();
            if (!userLanguageIsJapanese()) {
                std::vector<std::wstring> list = getLanguageList();
                if (list.size() > 1) language_ = list[1];
            }
        }
        if (language_.empty()) {
            active = false;
            return;
        }
        // The main file first; supplementary files only add keys it lacks.
        System::IniFile document;
        document.loadFile(languagePath(language_));
        auto supplements = System::File::findFiles(L"%Language%\\" + language_ + L".*." + kExtension, L"%Language%");
        for (const auto& file : supplements) document.loadFile(file.path, true);

        static constexpr const char* kTables[] = {"Effect", "Message", "Menu", "Dialog", "Name"};
        // Paired by index with kTables: both lists need the same order, or a section would fill
        // the wrong table.
        TextTable* tables[] = {&effect_, &message_, &menu_, &dialog_, &name_};
        for (size_t i = 0; i < std::size(kTables); ++i) tables[i]->fill(document.getSection(kTables[i]).values());
        effectTables_.clear();
        for (const auto& [section, entries] : document.sections())
            if (std::find_if(std::begin(kTables), std::end(kTables), [&](const char* t) { return section == t; }) ==
                std::end(kTables))
                effectTables_[System::fromUtf8(section)].fill(entries);
        active = true;
    } catch (const std::exception&) {
        language_.clear();  // the error line was written when the error was built
        active = false;
    }
}

const wchar_t* TranslateService::translate(const wchar_t* text, const wchar_t* section) const {
    std::wstring_view name = section ? section : L"";
    if (auto it = effectTables_.find(name); it != effectTables_.end()) return it->second.translate(text);
    if (name == L"Effect") return effect_.translate(text);
    if (name == L"Message") return message_.translate(text);
    if (name == L"Menu") return menu_.translate(text);
    if (name == L"Dialog") return dialog_.translate(text);
    if (name == L"Name") return name_.translate(text);
    return text;
}

const wchar_t* TranslateService::translateEffect(const wchar_t* text, const wchar_t* effectName) const {
    if (!text) return nullptr;
    // A table of the effect that lacks the text does not end the search; the shared Effect table
    // is asked next. In translate above, the owner's table has the last word.
    if (auto it = effectTables_.find(std::wstring_view(effectName ? effectName : L"")); it != effectTables_.end()) {
        const wchar_t* own = it->second.translate(text);
        if (own != text) return own;
    }
    return effect_.translate(text);
}

std::wstring TranslateService::translateEffectString(const std::wstring& text, const wchar_t* effectName) const {
    return translateEffect(text.c_str(), effectName);
}

std::vector<std::wstring> TranslateService::getLanguageList() const {
    std::vector<std::wstring> list{L"Default"};
    for (const auto& file : System::File::findFiles(std::wstring(L"%Language%\\*.") + kExtension)) {
        // Cutting at the first dot makes en.kvl2 and en.extra.kvl2 the same language, en, which is
        // listed once.
        std::wstring name = file.path.substr(0, file.path.find(L'.'));
        if (std::find(list.begin() + 1, list.end(), name) == list.end()) list.push_back(name);
    }
    return list;
}

void TranslateService::registerLanguageFile(const std::wstring& path) {
    std::wstring source = System::FileName::expanded(path);
    // Without a backslash the search gives npos, and npos + 1 wraps to 0, so the whole string is
    // the file name.
    std::wstring fileName = source.substr(source.find_last_of(L'\\') + 1);
    std::wstring destination = System::FileName::expanded(L"%Language%\\" + fileName);
    // FALSE lets the copy replace a file of the same name.
    if (!CopyFileW(source.c_str(), destination.c_str(), FALSE))
        throw System::makeLastErrorException("CopyFile", "Translate::TranslateService::registerLanguageFile");
    language_ = fileName.substr(0, fileName.find(L'.'));
    updateLanguage();
    const wchar_t* text = L"言語ファイルを設定しました";
    if (active) text = message_.translate(text);
    HWND owner = System::UserInterface::mainWindow();
    Dialog::messageBox(owner, text, L"Kelvra Tobrin2", MB_OK | MB_ICONINFORMATION | (owner ? 0 : MB_TASKMODAL));
}

void TranslateService::updateLanguage() {
    loadLanguageFile();
    // Runs after a failed load too, so labels fall back to the original texts. A handler must not
    // add or remove handlers, since that would invalidate this loop.
    for (const auto& [owner, relabel] : relabelHandlers_) relabel();
}

}  // namespace Translate
