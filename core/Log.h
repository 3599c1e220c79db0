#pragma once
// Levelled log lines through one process-wide sink. While the log service exists, lines reach
// the debugger output, the view ring of the log window and the log file of this run.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "core/Config.h"
#include "core/File.h"

namespace System {

class Log {
public:
    struct Type {
        const char* name;
        int32_t severity;
        uint32_t color;  // 0xRRGGBB
    };
    static Type typeVerbose, typeInfo, typePlugin, typeScript, typeWarn, typeError;

    using Sink = void (*)(const Type& type, const char* place, const char* message);

    struct ViewLine {
        const Type* type;
        std::string text;
    };

    // The "Logger" settings group.
    struct Settings {
        int maxViewLine = 200;
        int maxFileNum = 5;
        int viewLogLevel = 2;
        int fileLogLevel = 4;
        int debuggerLogLevel = 0;
    };

    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    static void verbose(const char* place, const char* format, ...);
    static void info(const char* place, const char* format, ...);
    static void warn(const char* place, const char* format, ...);
    static void error(const char* place, const char* format, ...);
    static void verboseW(const char* place, const wchar_t* format, ...);
    static void infoW(const char* place, const wchar_t* format, ...);
    static void warnW(const char* place, const wchar_t* format, ...);
    static void errorW(const char* place, const wchar_t* format, ...);
    static void script(const wchar_t* name, const char* format, ...);
    static void scriptW(const wchar_t* name, const wchar_t* format, ...);
    static void print(const Type& type, const wchar_t* place, const wchar_t* message);

    // Bytes of a place kept in a line (a script's or plug-in's name can be longer).
    static constexpr size_t kPlaceLimit = 256;

    static std::string formatLine(const Type& type, const char* place, const char* message);
    static void defaultSink(const Type& type, const char* place, const char* message);
    static void onLog(const Type& type, const char* place, const char* message);
    static Sink sink() { return sink_; }
    // A second receiver of every line while the log service exists, at any level (the export tool
    // shows script failures with it); called on the logging thread, never while the log is locked.
    static void setWatcher(Sink watcher) { watcher_ = watcher; }

    void write(const Type& type, const char* place, const char* message);
    void addViewLine(const Type& type, const std::string& line);
    void removeOldFiles();

    // For the log window: lock mutex() while reading or clearing the ring.
    std::mutex& mutex() { return mutex_; }
    std::deque<ViewLine>& viewLines() { return view_; }
    uint32_t viewChangeCount() const { return viewChanges_; }
    Settings& settings() { return settings_; }

private:
    void loadSettings();

    static inline Sink sink_ = &Log::defaultSink;
    static inline std::atomic<Sink> watcher_{nullptr};

    Settings settings_;
    Config config_{"Logger"};  // after settings_: stores them once the log file is closed
    File file_;
    std::deque<ViewLine> view_;
    std::mutex mutex_;
    std::atomic<DWORD> ownerThread_{0};
    uint32_t viewChanges_ = 1;
};

}  // namespace System
