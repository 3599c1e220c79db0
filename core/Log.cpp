/*
 * Turns messages into stamped lines and passes them through one replaceable sink. The level
 * methods format their arguments and call the current sink, which discards the text until a Log is
 * constructed. The constructor then switches the sink to onLog, which gives each message to the
 * Log singleton's write and afterwards to the watcher, if one is set. Under the mutex, write forms
 * the line once and compares the type's severity with three thresholds, for the debugger, the view
 * and the file. The destructor restores the discarding sink before it closes the file.
 */
#include "core/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "core/Exception.h"
#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"

namespace System {

// The second field is compared with the thresholds in write: at ViewLogLevel 2 a VERBOSE line,
// severity 1, stays out of the view, and at FileLogLevel 4 only ERROR of these types reaches the
// file. The colours hold until a Log is constructed, which overwrites all six.
Log::Type Log::typeVerbose{"VERBOSE", 1, 0xCCCCCC};
Log::Type Log::typeInfo{"INFO", 2, 0xFFFFFF};
Log::Type Log::typePlugin{"PLUGIN", 2, 0x7FFF7F};
Log::Type Log::typeScript{"SCRIPT", 2, 0x7FFF7F};
Log::Type Log::typeWarn{"WARN", 3, 0xFFFF7F};
Log::Type Log::typeError{"ERROR", 4, 0xFF7F7F};

namespace {

void emitNarrow(const Log::Type& type, const char* place, const char* format, va_list args) {
    std::string message = formatStringV(format, args);
    Log::sink()(type, place, message.c_str());
}

void emitWide(const Log::Type& type, const char* place, const wchar_t* format, va_list args) {
    std::string message = toAnsi(formatWideV(format, args));
    Log::sink()(type, place, message.c_str());
}

// The next piece of a message that fits in room bytes: up to a line break inside it when there
// is one, else as many whole characters as fit (at least one, so every message ends).
std::string_view nextPiece(std::string_view& rest, size_t room) {
    size_t end = rest.size(), skip = 0;
    if (rest.size() > room) {
        // The search may match at index room itself, which still gives a piece of just room bytes.
        // With room 4, "ab\ncdef" breaks at index 2: the piece is "ab", skip drops the break, and
        // "cdef" is left for the next call.
        end = rest.rfind('\n', room);
        if (end != std::string_view::npos) skip = 1;
        else end = std::max<size_t>(ansiPrefixLength(rest, room), 1);
    }
    std::string_view piece = rest.substr(0, end);
    rest.remove_prefix(std::min(rest.size(), end + skip));
    return piece;
}

}  // namespace

// va_start works only in the function that has the ellipsis, so each level gets a full body and
// shares the rest through a va_list.
#define KV_LOG_NARROW(fn, type)                              \
    void Log::fn(const char* place, const char* format, ...) { \
        va_list args;                                        \
        va_start(args, format);                              \
        emitNarrow(type, place, format, args);               \
        va_end(args);                                        \
    }
#define KV_LOG_WIDE(fn, type)                                   \
    void Log::fn(const char* place, const wchar_t* format, ...) { \
        va_list args;                                           \
        va_start(args, format);                                 \
        emitWide(type, place, format, args);                    \
        va_end(args);                                           \
    }
KV_LOG_NARROW(verbose, typeVerbose)
KV_LOG_NARROW(info, typeInfo)
KV_LOG_NARROW(warn, typeWarn)
KV_LOG_NARROW(error, typeError)
KV_LOG_WIDE(verboseW, typeVerbose)
KV_LOG_WIDE(infoW, typeInfo)
KV_LOG_WIDE(warnW, typeWarn)
KV_LOG_WIDE(errorW, typeError)
#undef KV_LOG_NARROW
#undef KV_LOG_WIDE

void Log::script(const wchar_t* name, const char* format, ...) {
    std::string place = toAnsi(name ? name : L"");
    va_list args;
    va_start(args, format);
    emitNarrow(typeScript, place.c_str(), format, args);
    va_end(args);
}

void Log::scriptW(const wchar_t* name, const wchar_t* format, ...) {
    std::string place = toAnsi(name ? name : L"");
    va_list args;
    va_start(args, format);
    emitWide(typeScript, place.c_str(), format, args);
    va_end(args);
}

void Log::print(const Type& type, const wchar_t* place, const wchar_t* message) {
    sink_(type, toAnsi(place ? place : L"").c_str(), toAnsi(message ? message : L"").c_str());
}

// A message too long for one line goes on over further lines, each with the prefix and
// "(continued)": a line stays within the bound and nothing of the message is lost.
std::string Log::formatLine(const Type& type, const char* place, const char* message) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    // Bounding the place bounds the prefix. The room for a piece is found below by unsigned
    // subtraction from kTextLimit, so prefix, lead and line end together must stay under that
    // limit.
    const std::string where = fitAnsiText(place, kPlaceLimit);
    char stamp[32];
    snprintf(stamp, sizeof stamp, "[%02d/%02d %02d:%02d:%02d] ", t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    const std::string prefix = stamp + ("[" + std::string(type.name) + "] [" + where + "] ");
    std::string_view rest = message;
    if (prefix.size() + rest.size() + 1 <= kTextLimit) return prefix + std::string(rest) + "\n";
    static constexpr std::string_view kContinued = "(continued) ";
    std::string lines;
    for (bool first = true; first || !rest.empty(); first = false) {
        const std::string_view lead = first ? std::string_view() : kContinued;
        const std::string_view piece = nextPiece(rest, kTextLimit - prefix.size() - lead.size() - 1);
        lines.append(prefix).append(lead).append(piece).append("\n");
    }
    return lines;
}

void Log::defaultSink(const Type& type, const char* place, const char* message) {
    (void)formatLine(type, place, message);
}

void Log::onLog(const Type& type, const char* place, const char* message) {
    if (Log* log = Singleton<Log>::instance()) log->write(type, place, message);
    if (Sink watcher = watcher_.load()) watcher(type, place, message);
}

// The sink is switched last, so messages logged while settings and colours are being read do not
// reach onLog. Without the settings service, or where a key holds no valid colour, the type
// becomes white.
Log::Log() {
    loadSettings();
    auto* settings = Singleton<Setting::SettingService>::instance();
    auto colorOf = [&](const char* key) {
        if (!settings) return 0xFFFFFFu;
        return colorToRGB(settings->color().getOrCreateValue(key).toRGBAOr(RGBA{1, 1, 1, 1}));
    };
    typeVerbose.color = colorOf("LogVerbose");
    typeInfo.color = colorOf("LogInfo");
    typePlugin.color = colorOf("LogPlugin");
    typeScript.color = colorOf("LogScript");
    typeWarn.color = colorOf("LogWarn");
    typeError.color = colorOf("LogError");
    sink_ = &Log::onLog;
}

Log::~Log() {
    sink_ = &Log::defaultSink;
    file_.close();
}

// Without the settings service (tests of the log alone) the group takes its defaults.
void Log::loadSettings() {
    config_.add("MaxViewLine", &settings_.maxViewLine, 200)
        .add("MaxFileNum", &settings_.maxFileNum, 5)
        .add("ViewLogLevel", &settings_.viewLogLevel, 2)
        .add("FileLogLevel", &settings_.fileLogLevel, 4)
        .add("DebuggerLogLevel", &settings_.debuggerLogLevel, 0);
    config_.loadUser();
}

void Log::write(const Type& type, const char* place, const char* message) {
    DWORD self = GetCurrentThreadId();
    // Only a thread itself stores its own id here, so the test is reliable without the lock. It
    // has to come first, because locking a std::mutex again on the thread that holds it is
    // undefined.
    if (ownerThread_.load() == self) return;  // logging from inside the logger is dropped
    std::lock_guard lock(mutex_);
    ownerThread_ = self;
    std::string line = formatLine(type, place, message);
    const Settings& s = settings_;
    if (s.debuggerLogLevel > 0 && type.severity >= s.debuggerLogLevel) OutputDebugStringA(line.c_str());
    // A std::exception from the view or the file ends here instead of in the code that logged. If
    // the view step throws, the file step is skipped for this line.
    try {
        if (s.viewLogLevel > 0 && type.severity >= s.viewLogLevel) addViewLine(type, line);
        if (s.fileLogLevel > 0 && type.severity >= s.fileLogLevel) {
            // The first line that passes the file level opens the file, so a run without such a
            // line creates none. Old files are removed after the opening, so that the new file
            // counts towards MaxFileNum.
            if (!file_.isOpen()) {
                std::wstring name = FileName::makeTimeStampName(L"%Log%\\", L"kelvra2", L"log");
                file_.open(name, 2);
                removeOldFiles();
            }
            // The file is UTF-8 throughout; lines are formed in the ANSI code page.
            const std::string utf8 = toUtf8(fromAnsi(line));
            file_.write(utf8.data(), utf8.size());
        }
    } catch (const std::exception&) {
    }
    ownerThread_ = 0;
}

// The caller holds the mutex, as write does. Empty pieces are skipped: "a\r\nb\n" adds "a", then
// "b" in front of it, so the newest is first and trimming at the back drops the oldest. Entries
// keep the type's address, so the type must outlive the ring.
void Log::addViewLine(const Type& type, const std::string& line) {
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find_first_of("\r\n", start);
        if (end == std::string::npos) end = line.size();
        if (end > start) {
            view_.push_front({&type, line.substr(start, end - start)});
            ++viewChanges_;
        }
        start = end + 1;
    }
    while (view_.size() > size_t(std::max(settings_.maxViewLine, 0))) view_.pop_back();
}

void Log::removeOldFiles() {
    auto files = File::findFiles(L"%Log%\\*.log", L"%Log%");
    auto sorted = File::sortFileList(files);
    std::reverse(sorted.begin(), sorted.end());
    // With MaxFileNum 5, indexes 0 to 4 of the reversed list stay and the rest are deleted; a
    // negative setting counts as 0. A file that cannot be deleted is passed over without an error.
    for (size_t i = size_t(std::max(settings_.maxFileNum, 0)); i < sorted.size(); ++i)
        DeleteFileW(sorted[i]->path.c_str());
}

}  // namespace System
