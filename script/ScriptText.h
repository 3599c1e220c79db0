#pragma once
// How parameter values are written into the Lua text put in front of a script: string literals
// that cannot end early or inject code, and the literal of each item kind.
#include <string>

namespace Effect {
class EffectItem;
}

namespace Plugin {

// Where the value sandbox function is kept in each state's registry.
inline constexpr const char* kSandboxKey = "kelvra2.value";
// Instructions a parameter value may take before it is stopped.
inline constexpr int kSandboxInstructionLimit = 1000000;

// A double-quoted literal of the text: backslashes doubled, line breaks as \n, quotes escaped.
std::string quoteLuaString(const std::string& text);
// A string value written by a header: kept as written (its escapes keep their meaning) unless it
// holds a bare double quote, a line break, a NUL or a trailing backslash; then quoted as text.
std::string quoteStringValue(const std::string& text);
// The literal of a file, folder, figure, font, colour or choice item.
std::string itemValueText(const Effect::EffectItem& item);

}  // namespace Plugin
