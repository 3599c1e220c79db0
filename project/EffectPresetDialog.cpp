/*
 * Writes the preset settings as one tab-separated line, lets the user edit it through askLine and
 * reads the answer back into the same object. describe and parse have to agree on the field order:
 * name, folder, scope, then the names of the items left out. A cancelled or empty answer returns
 * before parse, so it changes nothing.
 */
#include "project/EffectPresetDialog.h"

#include <algorithm>

#include "core/Singleton.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "project/SceneDialog.h"
#include "core/Dialog.h"

namespace Dialog {
namespace {

std::wstring describe(const EffectPresetDialog& d) {
    std::wstring text = d.name + L"\t" + d.folder + L"\t" + (d.all ? L"all" : L"self");
    for (const auto& target : d.targets.targets)
        for (const auto& item : target.items)
            if (!item.include) text += L"\t" + item.name;
    return text;
}

// Fields after the scope are the items left out, of whichever effect has them.
void parse(const std::wstring& text, EffectPresetDialog& d) {
    std::vector<std::wstring> fields = System::splitWideString(text, L'\t');
    d.name = fields.size() > 0 ? fields[0] : L"";
    d.folder = fields.size() > 1 ? fields[1] : L"";
    // Without a third field the scope stays as it was; any text other than "all" means the effect
    // alone.
    if (fields.size() > 2) d.all = fields[2] == L"all";
    if (fields.size() < 4) return;  // no items listed: the marks stay as shown
    // A fourth field "X" clears the mark of the items named X in each target and sets it on the
    // others.
    for (auto& target : d.targets.targets)
        for (auto& item : target.items)
            item.include = std::find(fields.begin() + 3, fields.end(), item.name) == fields.end();
}

}  // namespace

bool EffectPresetDialog::show() {
    const wchar_t* title = L"プリセットを作成";
    const wchar_t* effect = effectName_.c_str();
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    if (Translate::active && translate) {
        title = translate->dialog().translate(title);
        effect = translate->effect().translate(effect);
    }
    const std::wstring caption = std::wstring(title) + L" - " + effect;
    std::wstring answer;
    if (!askLine(caption.c_str(), describe(*this), answer) || answer.empty()) return false;
    parse(answer, *this);
    return !name.empty();
}

}  // namespace Dialog
