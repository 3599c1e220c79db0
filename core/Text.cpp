#include "core/Text.h"

#include <windows.h>

namespace System {
namespace {

std::string narrow(UINT codePage, std::wstring_view text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring widen(UINT codePage, std::string_view text) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

}  // namespace

std::string toAnsi(std::wstring_view text) { return narrow(CP_ACP, text); }
std::wstring fromAnsi(std::string_view text) { return widen(CP_ACP, text); }
std::string toUtf8(std::wstring_view text) { return narrow(CP_UTF8, text); }
std::wstring fromUtf8(std::string_view text) { return widen(CP_UTF8, text); }

}  // namespace System
