#include "media/RGB8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace Media {
namespace {

// The digits between the first and the last character that is not a blank (code 32 only).
std::string trimBlanks(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) throw std::runtime_error("RGB argument is invalid.");
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Wide colour texts hold only ASCII digits; other characters become a byte no digit matches.
std::string narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c < 128 ? char(c) : '?';
    return out;
}

// A pair read like the standard base-16 conversion: sign and leading space accepted, stops at
// the first non-digit, throws std::invalid_argument when no digit starts it.
int readPair(const std::string& digits, size_t at) { return std::stoi(digits.substr(at, 2), nullptr, 16); }

}  // namespace

std::string RGB8::toString(const RGB8& color) {
    char text[8];
    snprintf(text, sizeof text, "%02x%02x%02x", color.r, color.g, color.b);
    return text;
}

void RGB8::parseHex(const std::string& text, RGB8& color) {
    std::string digits = trimBlanks(text);
    if (digits.size() != 6) return;
    int r = readPair(digits, 0), g = readPair(digits, 2), b = readPair(digits, 4);
    color = {uint8_t(r), uint8_t(g), uint8_t(b)};
}

void RGB8::parseHex(const std::wstring& text, RGB8& color) { parseHex(narrow(text), color); }

System::RGBA RGB8::parse(const std::string& text) {
    std::string digits = trimBlanks(text);
    if (digits.size() != 6 && digits.size() != 8) throw std::runtime_error("RGB argument is invalid.");
    float channel[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < digits.size(); i += 2) channel[i / 2] = float(readPair(digits, i)) / 255.0f;
    return {channel[0], channel[1], channel[2], channel[3]};
}

System::RGBA RGB8::parse(const std::wstring& text) { return parse(narrow(text)); }

RGB8 RGB8::fromFloat(float r, float g, float b) {
    auto channel = [](float c) { return uint8_t(std::clamp(std::lround(c * 255.0f), 0L, 255L)); };
    return {channel(r), channel(g), channel(b)};
}

HSV RGB8::toHSV(float r, float g, float b) {
    float max, d, e;
    if (r >= g && r >= b) {
        max = r, d = r - std::min(g, b), e = (g - b) / d;
    } else if (g >= b) {
        max = g, d = g - std::min(r, b), e = (b - r) / d + 2;
    } else {
        max = b, d = b - std::min(r, g), e = (r - g) / d + 4;
    }
    float hue = d > 0 ? std::fmod(e / 6, 1.0f) : 0;
    if (hue < 0) hue += 1;
    return {hue, max > 0 ? d / max : 0, max};
}

System::RGBA RGB8::fromHSV(const HSV& hsv) {
    float a = std::fmod(hsv.h, 1.0f) * 6;
    if (a < 0) a += 6;
    int sector = int(a);
    float v = hsv.v, m = (1 - hsv.s) * v, c = v - m;
    switch (sector) {
        case 0: return {v, m + c * a, m, 1};
        case 1: return {m + c * (2 - a), v, m, 1};
        case 2: return {m, v, m + c * (a - 2), 1};
        case 3: return {m, m + c * (4 - a), v, 1};
        case 4: return {m + c * (a - 4), m, v, 1};
        default: return {v, m, m + c * (6 - a), 1};
    }
}

}  // namespace Media
