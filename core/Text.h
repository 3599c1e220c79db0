#pragma once
// Text encodings shared by the whole program: UTF-16 for the user interface and paths,
// the system ANSI code page for exception and log texts, UTF-8 for file contents.
#include <string>
#include <string_view>

namespace System {

std::string toAnsi(std::wstring_view text);
std::wstring fromAnsi(std::string_view text);
std::string toUtf8(std::wstring_view text);
std::wstring fromUtf8(std::string_view text);

}  // namespace System
