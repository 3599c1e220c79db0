/*
 * Supplies the base behaviour of parameter items and the number parsing they can share. An item
 * enters its owner's list on construction, and legacy text goes through the normal fromString
 * unless a class overrides that. The parsers differ in strictness: two accept a leading number and
 * throw on failure, one demands a whole integer and reports failure by its result.
 */
#include "effect/EffectItem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "core/Exception.h"
#include "core/Text.h"

namespace Effect {

EffectItem::EffectItem(ItemList& owner, uint8_t type, std::wstring name) : type(type), name(std::move(name)) {
    // The list keeps this address, so the item must stay in place while the list is in use.
    owner.push_back(this);
}

void EffectItem::fromTboParameter(std::string_view text, std::string_view, const wchar_t*, bool) { fromString(text); }

EffectItem::ControlFactory& EffectItem::controlFactory() {
    static ControlFactory factory = nullptr;
    return factory;
}

std::shared_ptr<Component::EffectItemBaseControl> EffectItem::createControl(const std::shared_ptr<EffectBase>& effect,
                                                                            Component::EffectSetting& panel) {
    ControlFactory factory = controlFactory();
    return factory ? factory(*this, effect, panel) : nullptr;
}

// Throws by default, so a class that holds a path has to override it together with getFilePath.
void EffectItem::setFilePath(const std::wstring&) {
    throw System::makeException("Effect::EffectItem::setFilePath", "not implement.");
}

void EffectItem::throwInvalidType() {
    throw System::makeException("Effect::EffectItem::to", "invalid effect item type.");
}

double parseDouble(std::string_view text) {
    // strtod needs a terminated string, which a string_view does not guarantee. "12.5px" gives
    // 12.5; "px" throws.
    std::string buffer(text);
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(buffer.c_str(), &end);
    if (end == buffer.c_str()) throw std::invalid_argument("invalid stod argument");
    if (errno == ERANGE) throw std::out_of_range("stod argument out of range");
    return value;
}

int32_t parseInt(std::string_view text) {
    std::string buffer(text);
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(buffer.c_str(), &end, 10);
    if (end == buffer.c_str()) throw std::invalid_argument("invalid stoi argument");
    // The value is parsed in 64 bits and then checked: 3000000000 parses but throws here. "12.7"
    // gives 12.
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) throw std::out_of_range("stoi argument out of range");
    return int32_t(value);
}

// Leaves value untouched on failure. "12 " succeeds, while "12.5" fails at the point.
bool tryParseWholeInt(std::string_view text, int64_t& value) {
    std::string buffer(text);
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(buffer.c_str(), &end, 10);
    if (end == buffer.c_str() || errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return false;
    value = v;
    return true;
}

// The letters are offset by 10, so 'b' gives 1 + 10 = 11.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string formatDouble(double value) { return System::formatDoubleNarrow(value); }

}  // namespace Effect
