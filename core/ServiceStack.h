#pragma once
// The services of a program run, acquired one by one and released newest first, also when
// start-up fails midway.
#include <functional>
#include <utility>
#include <vector>

#include "core/Singleton.h"

namespace System {

class ServiceStack {
public:
    ServiceStack() = default;
    ~ServiceStack() { releaseAll(); }
    ServiceStack(const ServiceStack&) = delete;
    ServiceStack& operator=(const ServiceStack&) = delete;

    void push(const char* name, const std::function<void()>& acquire, std::function<void()> release);
    template <class T>
    void acquire(const char* name) {
        push(name, [] { Singleton<T>::acquire(); }, [] { Singleton<T>::release(); });
    }
    void releaseAll();

    // Watches every acquire (before it happens) and release (after it happened); tests use it
    // to fail a chosen service and to see the release order.
    static inline std::function<void(const char* name, bool acquiring)> observer;

private:
    std::vector<std::pair<const char*, std::function<void()>>> releases_;
};

}  // namespace System
