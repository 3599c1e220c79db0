/*
 * Pairs each acquire with a release and runs the releases last to first.
 */
#include "core/ServiceStack.h"

namespace System {

void ServiceStack::push(const char* name, const std::function<void()>& acquire, std::function<void()> release) {
    if (observer) observer(name, true);
    acquire();
    // Recorded after acquire returns, so a service whose acquire throws is never released.
    releases_.emplace_back(name, std::move(release));
}

void ServiceStack::releaseAll() {
    while (!releases_.empty()) {
        auto [name, release] = std::move(releases_.back());
        releases_.pop_back();
        release();
        if (observer) observer(name, false);
    }
}

}  // namespace System
