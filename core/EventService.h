#pragma once
// Change-handler lists and the commands other threads send to the user-interface thread.
// First form: the handler lists; the event worker and the commands arrive with the threads.
#include <windows.h>

#include <array>
#include <functional>
#include <vector>

namespace Event {

class EventService {
public:
    static constexpr int kApplicationBegin = 16;
    static constexpr int kApplicationEnd = 17;
    static constexpr int kHandlerListCount = 20;

    EventService() = default;
    EventService(const EventService&) = delete;
    EventService& operator=(const EventService&) = delete;

    void addHandler(int list, const void* owner, std::function<void()> handler);
    void removeHandlers(const void* owner);
    void raise(int list);
    LRESULT processEventCommandMessage(WPARAM command, LPARAM parameter);

private:
    struct Handler {
        const void* owner;
        std::function<void()> call;
    };
    std::array<std::vector<Handler>, kHandlerListCount> lists_;
};

}  // namespace Event
