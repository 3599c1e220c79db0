/*
 * Asks for a movement's parameter values as one comma-separated line and takes them over only when
 * the whole line is valid. exec passes the text from describe to askLine and the answer to parse,
 * which replaces the values in a single step at its end, so a cancelled, empty or malformed answer
 * leaves them untouched.
 */
#include "project/MovementSettingDialog.h"

#include <cmath>
#include <cwchar>

#include "core/Dialog.h"
#include "core/Text.h"
#include "effect/EffectItem.h"
#include "project/SceneDialog.h"

namespace Dialog {
namespace {

constexpr double kMinimum = -2147483648.0, kMaximum = 2147483647.0;

// "label=value, ..." for the record; the answer is the bare values.
std::wstring describe(const MovementSettingDialog& d) {
    std::wstring text;
    for (size_t i = 0; i < d.values.size(); ++i) {
        const std::wstring& label = d.labels.size() == d.values.size() ? d.labels[i] : std::wstring(L"設定値");
        if (i) text += L",";
        text += label + L"=" + System::fromAnsi(Effect::formatDouble(d.values[i]));
    }
    return text;
}

// One finite value in range per field; false otherwise, leaving the values as they were.
bool parse(const std::wstring& text, std::vector<double>& values) {
    // Numbers go into a separate list first, so a bad third field cannot leave the first two
    // already changed.
    std::vector<double> read;
    const wchar_t* p = text.c_str();
    while (true) {
        wchar_t* end = nullptr;
        const double v = std::wcstod(p, &end);
        // An empty field, as in "1,,2" or after a trailing comma, fails here because wcstod
        // consumes nothing.
        if (end == p || !std::isfinite(v) || v < kMinimum || v > kMaximum) return false;
        read.push_back(v);
        while (*end == L' ') ++end;
        if (*end == 0) break;
        if (*end != L',') return false;
        p = end + 1;
    }
    if (read.size() != values.size()) return false;
    values = std::move(read);
    return true;
}

}  // namespace

bool MovementSettingDialog::exec(const std::wstring& caption) {
    std::wstring answer;
    return askLine(caption.c_str(), describe(*this), answer) && !answer.empty() && parse(answer, values);
}

}  // namespace Dialog
