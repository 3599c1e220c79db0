#include "core/TranslateService.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "core/Exception.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/Text.h"
#include "window/Dialog.h"
#include "window/WindowService.h"

namespace Translate {

bool active = false;

namespace {

constexpr wchar_t kExtension[] = L"kvl2";

// The "Translate" group's "Language" setting, default "*" (automatic choice at the next load).
// Kept by the service until the typed settings of the user settings file take it over.
std::wstring readLanguageSetting() { return L"*"; }
void storeLanguageSetting(const std::wstring&) {}

// A language file as sections of (key, value) pairs in file order, UTF-8 as read. Lines are
// those of the program's ini files: no trimming, ";" in the first position is a comment,
// "[name]" opens a section, a key ends at the first "=", and the first value of a key is kept
// (so a merged supplementary file only adds what is missing).
class LanguageDocument {
public:
    using Section = std::vector<std::pair<std::string, std::string>>;

    void load(const std::wstring& path) {
        FILE* f = _wfopen(path.c_str(), L"rb");
        if (!f) return;  // a missing file is not an error
        std::string text;
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        fclose(f);
        Section* current = nullptr;
        for (size_t pos = 0; pos < text.size();) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(pos, end - pos);
            pos = end + 1;
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
            if (line.empty() || line[0] == ';') continue;
            if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
                std::string name = line.substr(1, line.size() - 2);
                current = name.empty() ? nullptr : &section(name);
                continue;
            }
            size_t eq = line.find('=');
            if (eq == std::string::npos || !current) continue;
            std::string key = line.substr(0, eq);
            if (std::none_of(current->begin(), current->end(), [&](const auto& kv) { return kv.first == key; }))
                current->emplace_back(std::move(key), line.substr(eq + 1));
        }
    }

    // The section, created empty at the end when missing.
    Section& section(const std::string& name) {
        for (auto& [n, s] : sections_)
            if (n == name) return s;
        return sections_.emplace_back(name, Section{}).second;
    }

    // Takes a section out of the document; empty when missing.
    Section take(const std::string& name) {
        for (auto it = sections_.begin(); it != sections_.end(); ++it)
            if (it->first == name) {
                Section s = std::move(it->second);
                sections_.erase(it);
                return s;
            }
        return {};
    }

    std::vector<std::pair<std::string, Section>>& sections() { return sections_; }

private:
    std::vector<std::pair<std::string, Section>> sections_;
};

// A backslash followed by "n" stands for a line break in keys and values.
std::wstring unescapeLineBreaks(std::wstring text) {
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
    if (!text) return nullptr;
    auto it = map_.find(std::wstring_view(text));
    return it == map_.end() ? text : it->second.c_str();
}

const std::wstring& TextTable::translate(const std::wstring& text) const {
    auto it = map_.find(std::wstring_view(text));
    return it == map_.end() ? text : it->second;
}

void TextTable::fill(const std::vector<std::pair<std::string, std::string>>& section) {
    map_.clear();
    map_.reserve(section.size());
    for (const auto& [key, value] : section)
        map_.insert_or_assign(unescapeLineBreaks(System::fromUtf8(key)), unescapeLineBreaks(System::fromUtf8(value)));
}

TranslateService::TranslateService() : language_(readLanguageSetting()) {
    effectTables_.max_load_factor(1.0f);
    effectTables_.rehash(8);
    loadLanguageFile();
}

TranslateService::~TranslateService() { storeLanguageSetting(language_); }

void TranslateService::loadLanguageFile() {
    try {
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
        LanguageDocument document;
        document.load(languagePath(language_));
        for (const auto& file : System::File::findFiles(L"%Language%\\" + language_ + L".*." + kExtension, L"%Language%"))
            document.load(file.path);

        effect_.fill(document.take("Effect"));
        message_.fill(document.take("Message"));
        menu_.fill(document.take("Menu"));
        dialog_.fill(document.take("Dialog"));
        name_.fill(document.take("Name"));
        effectTables_.clear();
        for (const auto& [section, entries] : document.sections())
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
        std::wstring name = file.path.substr(0, file.path.find(L'.'));
        if (std::find(list.begin() + 1, list.end(), name) == list.end()) list.push_back(name);
    }
    return list;
}

void TranslateService::registerLanguageFile(const std::wstring& path) {
    std::wstring source = System::FileName::expanded(path);
    std::wstring fileName = source.substr(source.find_last_of(L'\\') + 1);
    std::wstring destination = System::FileName::expanded(L"%Language%\\" + fileName);
    if (!CopyFileW(source.c_str(), destination.c_str(), FALSE))
        throw System::makeLastErrorException("CopyFile", "Translate::TranslateService::registerLanguageFile");
    language_ = fileName.substr(0, fileName.find(L'.'));
    updateLanguage();
    const wchar_t* text = L"言語ファイルを設定しました";
    if (active) text = message_.translate(text);
    HWND owner = Window::WindowService::mainWindow();
    Dialog::messageBox(owner, text, L"Kelvra Tobrin2", MB_OK | MB_ICONINFORMATION | (owner ? 0 : MB_TASKMODAL));
}

void TranslateService::updateLanguage() {
    loadLanguageFile();
    for (const auto& relabel : relabelHandlers_) relabel();
}

}  // namespace Translate
