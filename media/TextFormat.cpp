/*
 * Turns font settings into DirectWrite text formats and measures text with them. A style key
 * passes through FontStyle::read to createFromStyle, which asks create for the format; the results
 * of the DirectWrite calls that can fail go through checkHResult. The instance methods reach the
 * format through get(), and getHeight and getTrimmingSign keep their first result in the object.
 * The setting service must exist before a style key is read.
 */
#include "media/TextFormat.h"

#include <cwchar>

#include "core/Exception.h"
#include "core/SettingService.h"
#include "core/SettingValue.h"
#include "core/Singleton.h"
#include "media/Direct2DService.h"

namespace Resource {
namespace {

// The returned reference belongs to the setting service, so it is good only while that service
// lives; reading a style before the service is created throws.
const System::IniFile::SectionRef& fontSection() {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    if (!settings) throw System::makeException("Resource::FontStyle::read", "setting service not created.");
    return settings->font();
}

}  // namespace

FontStyle FontStyle::read(const char* key) {
    const auto& value = fontSection().getOrCreateValue(key);
    auto parts = value.split(",");
    FontStyle style;
    style.size = parts[0].toFloat();
    if (parts.size() >= 2) {
        style.family = parts[1].toString();
    } else {
        // A key with a size alone, such as "12", takes the family from the settings, and the fixed
        // family only when that setting is empty too.
        style.family = Setting::defaultFontFamily.get();
        if (style.family.empty()) style.family = L"Yu Gothic UI";
    }
    return style;
}

TextFormat::TextFormat(Media::ComResource<IDWriteTextFormat>::Generator generator) : format(std::move(generator)) {}

TextFormat::~TextFormat() {
    if (trimmingSign) trimmingSign->Release();
}

// The caller receives the one reference to the format and must release it.
IDWriteTextFormat* TextFormat::create(const std::wstring& family, float size) {
    IDWriteTextFormat* result = nullptr;
    System::checkHResult(Media::Direct2DService::Get().writeFactory()->CreateTextFormat(
                             family.c_str(), nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                             DWRITE_FONT_STRETCH_NORMAL, size, L"", &result),
                         "Direct2DService::Get().writeFactory->CreateTextFormat", "Resource::TextFormat::create");
    result->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    return result;
}

void TextFormat::createFromStyle(const char* key, IDWriteTextFormat** out) {
    FontStyle style = FontStyle::read(key);
    *out = create(style.family, style.size);
}

std::wstring TextFormat::getName() {
    IDWriteTextFormat* object = get();
    // The length DirectWrite reports leaves out the terminating zero, yet the call needs room for
    // it: "Arial" gets a buffer of 6, cut back to 5 below.
    std::wstring name(object->GetFontFamilyNameLength() + 1, L'\0');
    System::checkHResult(object->GetFontFamilyName(name.data(), uint32_t(name.size())), "get()->GetFontFamilyName",
                         "Resource::TextFormat::getName");
    name.resize(name.size() - 1);
    return name;
}

IDWriteInlineObject* TextFormat::getTrimmingSign() {
    if (!trimmingSign)
        System::checkHResult(Media::Direct2DService::Get().writeFactory()->CreateEllipsisTrimmingSign(get(), &trimmingSign),
                             "Direct2DService::Get().writeFactory->CreateEllipsisTrimmingSign",
                             "Resource::TextFormat::getTrimmingSign");
    return trimmingSign;
}

float TextFormat::getHeight() {
    if (lineHeight != 0) return lineHeight;
    IDWriteTextLayout* layout = TextLayout::create(get(), L"");
    DWRITE_TEXT_METRICS metrics{};
    try {
        metrics = TextLayout::getMetrics(layout);
    } catch (...) {
        // The layout is a raw pointer, so it is released on the failing path as well as on the
        // normal one.
        layout->Release();
        throw;
    }
    layout->Release();
    return lineHeight = metrics.height;
}

IDWriteTextLayout* TextLayout::create(IDWriteTextFormat* format, const wchar_t* text, uint32_t length) {
    // Zero stands for "measure it", so a text passed without a length must end in a zero.
    if (length == 0) length = uint32_t(wcslen(text));
    IDWriteTextLayout* layout = nullptr;
    System::checkHResult(
        Media::Direct2DService::Get().writeFactory()->CreateTextLayout(text, length, format, 65536, 65536, &layout),
        "Direct2DService::Get().writeFactory->CreateTextLayout", "Resource::TextLayout::create");
    return layout;
}

DWRITE_TEXT_METRICS TextLayout::getMetrics(IDWriteTextLayout* layout) {
    DWRITE_TEXT_METRICS metrics{};
    System::checkHResult(layout->GetMetrics(&metrics), "get()->GetMetrics", "Resource::TextLayout::getMetrics");
    return metrics;
}

}  // namespace Resource
