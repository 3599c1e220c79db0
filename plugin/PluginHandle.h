#pragma once
// The log and configuration handles given to plug-ins, one list each.
#include <string>

namespace Plugin {

// The data folder text handed to plug-ins through their configuration handles.
extern std::wstring dataFolderText;

class LogHandleList {
public:
    LogHandleList() = default;
    LogHandleList(const LogHandleList&) = delete;
    LogHandleList& operator=(const LogHandleList&) = delete;
};

class ConfigHandleList {
public:
    ConfigHandleList();
    ConfigHandleList(const ConfigHandleList&) = delete;
    ConfigHandleList& operator=(const ConfigHandleList&) = delete;
};

}  // namespace Plugin
