#include "plugin/CommonPluginService.h"

#include "core/Exception.h"

namespace Plugin {
namespace {

void runEntry(const std::vector<CommonPluginService::MenuEntry>& entries, int index, const char* place,
              const char* missing) {
    if (index < 0 || size_t(index) >= entries.size()) throw System::makeException(place, missing);
    if (entries[size_t(index)].run) entries[size_t(index)].run();
}

}  // namespace

void CommonPluginService::importMenuCallback(int index) const {
    runEntry(importMenus_, index, "Plugin::CommonPluginService::importMenuCallback", "not found import menu.");
}

void CommonPluginService::exportMenuCallback(int index) const {
    runEntry(exportMenus_, index, "Plugin::CommonPluginService::exportMenuCallback", "not found export menu.");
}

void CommonPluginService::editMenuCallback(int index) const {
    runEntry(editMenus_, index, "Plugin::CommonPluginService::editMenuCallback", "not found edit menu.");
}

}  // namespace Plugin
