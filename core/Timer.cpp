#include "core/Timer.h"

#include <cstdint>
#include <exception>
#include <unordered_map>

#include "core/Exception.h"
#include "core/Hash.h"

namespace System {
namespace {

struct IdHash {
    size_t operator()(UINT_PTR id) const {
        uint8_t bytes[8];
        uint64_t v = id;
        for (uint8_t& b : bytes) b = uint8_t(v), v >>= 8;  // low byte first
        return fnv1a(bytes, sizeof bytes);
    }
};

// The callbacks of every timer of the process, by timer id; user-interface thread only.
std::unordered_map<UINT_PTR, std::function<void()>, IdHash>& callbacks() {
    static std::unordered_map<UINT_PTR, std::function<void()>, IdHash> map;
    return map;
}

}  // namespace

Timer::~Timer() {
    try {
        clear();
    } catch (const std::exception&) {
        // logged when the error was built; a dying owner cannot do more
    }
}

void Timer::set(UINT intervalMs, std::function<void()> callback) {
    UINT_PTR id = SetTimer(nullptr, id_, intervalMs, &Timer::onTimer);
    if (!id) throw makeLastErrorException("SetTimer", "System::Timer::set");
    id_ = id;
    callbacks()[id_] = std::move(callback);
}

void Timer::clear() {
    if (!id_) return;
    if (!KillTimer(nullptr, id_)) throw makeLastErrorException("KillTimer", "System::Timer::clear");
    callbacks().erase(id_);
    id_ = 0;
}

void CALLBACK Timer::onTimer(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = callbacks().find(id);
    if (it == callbacks().end()) return;
    // A copy: the callback may clear or re-set its own timer while it runs.
    std::function<void()> call = it->second;
    call();
}

}  // namespace System
