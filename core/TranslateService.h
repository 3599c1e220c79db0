#pragma once
// Translation of user-interface texts through the chosen language file ("%Language%\<name>.kvl2"
// and its supplementary files "<name>.<anything>.kvl2"). A text without a translation comes
// back unchanged. Used on the user-interface thread only.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Config.h"
#include "core/Hash.h"
#include "core/IniFile.h"

namespace Translate {

// True only while a language file is loaded; callers test it before they translate.
extern bool active;

// A text shown in a box: its translation in the Message table while a language file is active,
// else the text itself.
const wchar_t* messageText(const wchar_t* text);

class TextTable {
public:
    // The translation, or the text itself when the table has none; null gives null.
    const wchar_t* translate(const wchar_t* text) const;
    const std::wstring& translate(const std::wstring& text) const;
    void fill(const System::IniFile::Section& section);
    void clear() { map_.clear(); }
    size_t size() const { return map_.size(); }

private:
    std::unordered_map<std::wstring, std::wstring, System::Fnv1aHash, std::equal_to<>> map_;
};

class TranslateService {
public:
    TranslateService();
    ~TranslateService();
    TranslateService(const TranslateService&) = delete;
    TranslateService& operator=(const TranslateService&) = delete;

    void loadLanguageFile();
    // section: the table of an effect, plug-in file or other owner, else "Effect", "Message",
    // "Menu", "Dialog" or "Name"; any other section leaves the text unchanged.
    const wchar_t* translate(const wchar_t* text, const wchar_t* section) const;
    // The effect's own table when it holds the text, else the Effect table.
    const wchar_t* translateEffect(const wchar_t* text, const wchar_t* effectName) const;
    std::wstring translateEffectString(const std::wstring& text, const wchar_t* effectName) const;
    // Window titles and menu texts: the Menu table's text while a language file is active,
    // otherwise the text itself. Valid while the text and the table live.
    const wchar_t* translateText(const wchar_t* text) const { return active ? menu_.translate(text) : text; }
    // "Default", then the language names of the files in "%Language%" in listing order.
    std::vector<std::wstring> getLanguageList() const;
    // Copies a language file into "%Language%", switches to it and tells the user.
    void registerLanguageFile(const std::wstring& path);
    // Reloads the language and relabels the user interface.
    void updateLanguage();

    const TextTable& effect() const { return effect_; }
    const TextTable& message() const { return message_; }
    const TextTable& menu() const { return menu_; }
    const TextTable& dialog() const { return dialog_; }
    const TextTable& name() const { return name_; }

    // The "Translate" group's "Language" setting: a language name, empty for none, "*" for the
    // automatic choice at the next load.
    const std::wstring& language() const { return language_; }
    void setLanguage(std::wstring name) { language_ = std::move(name); }

    // Run by updateLanguage after the reload: the menus and setting windows relabel themselves.
    void addRelabelHandler(const void* owner, std::function<void()> handler) {
        relabelHandlers_.emplace_back(owner, std::move(handler));
    }
    void removeRelabelHandlers(const void* owner) {
        std::erase_if(relabelHandlers_, [owner](const auto& entry) { return entry.first == owner; });
    }

    // The user's interface language; replaceable so the automatic choice can be exercised.
    static inline unsigned short (*userUILanguage)() = nullptr;

private:
    TextTable effect_, message_, menu_, dialog_, name_;
    std::unordered_map<std::wstring, TextTable, System::Fnv1aHash, std::equal_to<>> effectTables_;
    std::wstring language_;
    System::Config config_{"Translate"};  // after language_: stores it when the service goes
    std::vector<std::pair<const void*, std::function<void()>>> relabelHandlers_;
};

}  // namespace Translate
