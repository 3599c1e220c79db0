#pragma once
// The program's lifetime: COM and OLE, every service acquired in its fixed order, the message
// loop, and every service released in exactly the reverse order.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace System {

// Holders acquired one by one and released newest first, also when start-up fails midway.
class ServiceStack {
public:
    ServiceStack() = default;
    ~ServiceStack() { releaseAll(); }
    ServiceStack(const ServiceStack&) = delete;
    ServiceStack& operator=(const ServiceStack&) = delete;

    void push(const char* name, const std::function<void()>& acquire, std::function<void()> release);
    template <class T>
    void acquire(const char* name);
    void releaseAll();

    // Watches every acquire (before it happens) and release (after it happened); tests use it
    // to fail a chosen service and to see the release order.
    static inline std::function<void(const char* name, bool acquiring)> observer;

private:
    std::vector<std::pair<const char*, std::function<void()>>> releases_;
};

class Application {
public:
    static constexpr const char* kTitle = "Kelvra Tobrin2";
    static constexpr const char* kVersion = "2.0beta32";
    static constexpr int kBuild = 2003200;

    // The whole run of wWinMain; returns the process exit code (non-zero when start-up failed).
    static int run();

private:
    static void runServices();
    static void reportStartupFailure(const std::exception& e);
};

}  // namespace System

#include "core/Singleton.h"

template <class T>
void System::ServiceStack::acquire(const char* name) {
    push(name, [] { Singleton<T>::acquire(); }, [] { Singleton<T>::release(); });
}
