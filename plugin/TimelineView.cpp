/*
 * Holds the currently registered timeline view in an atomic pointer, null at first.
 */
#include "plugin/TimelineView.h"

#include <atomic>

namespace Plugin {
namespace {
std::atomic<TimelineView*> registered{nullptr};
}

void setTimelineView(TimelineView* view) { registered = view; }
TimelineView* timelineView() { return registered; }

}  // namespace Plugin
