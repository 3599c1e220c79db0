#pragma once
// The log and configuration handles given to plug-ins. A handle is made per loaded DLL that
// asks for one and lives until the program ends (a DLL may keep the pointer for its whole
// life), kept in one of two program-wide lists that the start-up creates before the plug-in
// services and releases after them.
#include <string>

#include "plugin/PluginRecords.h"

namespace Plugin {

// The data folder text handed to plug-ins through their configuration handles.
extern std::wstring dataFolderText;

class LogHandleList {
public:
    LogHandleList() = default;
    ~LogHandleList();
    LogHandleList(const LogHandleList&) = delete;
    LogHandleList& operator=(const LogHandleList&) = delete;
};

class ConfigHandleList {
public:
    ConfigHandleList();
    ~ConfigHandleList();
    ConfigHandleList(const ConfigHandleList&) = delete;
    ConfigHandleList& operator=(const ConfigHandleList&) = delete;
};

// Handles for the DLL at path; both take the file name after the last backslash.
LOG_HANDLE* createLogHandle(const std::wstring& path);
CONFIG_HANDLE* createConfigHandle(const std::wstring& path);

}  // namespace Plugin
