#include "core/EventService.h"

#include <algorithm>

namespace Event {

void EventService::addHandler(int list, const void* owner, std::function<void()> handler) {
    lists_.at(size_t(list)).push_back({owner, std::move(handler)});
}

void EventService::removeHandlers(const void* owner) {
    for (auto& list : lists_) std::erase_if(list, [owner](const Handler& h) { return h.owner == owner; });
}

void EventService::raise(int list) {
    auto handlers = lists_.at(size_t(list));  // a handler may change the list while it runs
    for (auto& h : handlers) h.call();
}

LRESULT EventService::processEventCommandMessage(WPARAM, LPARAM) { return 0; }

}  // namespace Event
