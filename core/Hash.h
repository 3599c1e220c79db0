#pragma once
// 64-bit FNV-1a, the hash of every string-keyed map of the program.
#include <cstdint>
#include <string>
#include <string_view>

namespace System {

constexpr uint64_t fnv1a(const void* data, size_t size) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) {
        hash ^= static_cast<const unsigned char*>(data)[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

struct Fnv1aHash {
    using is_transparent = void;
    size_t operator()(std::wstring_view s) const { return fnv1a(s.data(), s.size() * sizeof(wchar_t)); }
    size_t operator()(std::string_view s) const { return fnv1a(s.data(), s.size()); }
};

}  // namespace System
