// kelvra2-export PROJECT.kvp2 OUTPUT.avi: exports the displayed scene of a project through the
// program's export path (output service, export caches, video render worker, AVI writer)
// without the editor's windows, and prints one line: frames, seconds, frames per second, peak
// memory and the number of images made into GPU buffers. Message boxes are recorded beside the
// output instead of being shown. The output's extension picks the writer: a trusted output
// plug-in whose filter names it, else the AVI writer.
// With KELVRA2_EXPORT_STAGES set, a second line on standard error gives the seconds each service
// took to start and to end; with KELVRA2_EXPORT_MEMORY set, standard error gets one line for each
// service as it has started, and for the project, the export and the end, with the process's
// private bytes and working set then and what the step added.
// Script failures show as the editor's log window shows them: each script report and each
// "script exception" warning on standard error and in the messages file, each distinct line once;
// a project that cannot be read is named with the reason its load gave.
#include <objbase.h>
#include <ole2.h>
#include <psapi.h>
#include <shellapi.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <set>
#include <string>

#include "app/ServiceLists.h"
#include "core/Dialog.h"
#include "core/EventService.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Sync.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "plugin/ModuleService.h"
#include "plugin/OutputPlugin.h"
#include "plugin/OutputService.h"
#include "project/EditService.h"
#include "render/CacheInstance.h"
#include "render/RenderService.h"
#include "window/WindowService.h"

namespace {

double now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) / double(frequency.QuadPart);
}

// An error line on standard error: wide characters on a console, UTF-8 when redirected.
void printError(const std::wstring& text) {
    const std::wstring line = text + L"\n";
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(handle, &mode)) {
        WriteConsoleW(handle, line.c_str(), DWORD(line.size()), &written, nullptr);
        return;
    }
    const std::string utf8 = System::toUtf8(line);
    fwrite(utf8.data(), 1, utf8.size(), stderr);
    fflush(stderr);
}

// Receives the log's lines for the run: a script's own report (the SCRIPT level) and the
// "script exception" warnings of the effects that ran it, and why a project could not be read. A script that fails on every frame
// repeats its lines; each distinct one is shown once and the repeats are counted at the end.
class RunLog {
public:
    RunLog() { System::Log::setWatcher(&RunLog::onLog); }
    ~RunLog() {
        System::Log::setWatcher(nullptr);
        std::lock_guard lock(mutex_);
        if (repeats_ == 0) return;
        const std::wstring line = L"(the script lines above were repeated " + std::to_wstring(repeats_) + L" times)";
        printError(line);
        Dialog::record(L"log", line);
    }
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // Why the project could not be read, as the load logged it.
    static std::wstring loadFailure() {
        std::lock_guard lock(mutex_);
        return loadFailure_;
    }

private:
    static void onLog(const System::Log::Type& type, const char* place, const char* message) {
        if (&type == &System::Log::typeError && strcmp(place, "Edit::EditService::loadProject") == 0) {
            std::lock_guard lock(mutex_);
            loadFailure_ = System::fromAnsi(message);
            return;
        }
        const bool report = &type == &System::Log::typeScript;
        if (!report && !(&type == &System::Log::typeWarn && strstr(message, "script exception:"))) return;
        const std::wstring line = L"[" + System::fromAnsi(type.name) + L"] [" + System::fromAnsi(place) + L"] " +
                                  System::fromAnsi(message);
        std::lock_guard lock(mutex_);
        if (!seen_.insert(line).second) {
            ++repeats_;
            return;
        }
        printError(line);
        Dialog::record(L"log", line);
    }

    static inline std::mutex mutex_;
    static inline std::set<std::wstring> seen_;
    static inline long long repeats_ = 0;
    static inline std::wstring loadFailure_;
};

template <class T>
T& the() {
    return *System::Singleton<T>::instance();
}

// Runs the message loop until the export has ended (event command 12 handled).
void runExport() {
    auto& window = the<Window::WindowService>();
    Sync::Timer poll;
    poll.setInterval(20);
    window.addWaitHandle(poll.handle(), [] {
        if (!the<Plugin::OutputService>().isExporting()) PostQuitMessage(0);
    });
    window.processMessage();
    window.removeWaitHandle(poll.handle());
}

// User and kernel seconds of the whole process so far.
double cpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
    auto seconds = [](const FILETIME& t) { return double(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7; };
    return seconds(kernel) + seconds(user);
}

double processStart = 0.0;

// The process's private bytes and working set, in MB.
struct MemoryNow {
    double privateMb = 0.0, workingSetMb = 0.0;
    static MemoryNow read() {
        PROCESS_MEMORY_COUNTERS_EX memory{};
        memory.cb = sizeof memory;
        GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
        return {memory.PagefileUsage / 1048576.0, memory.WorkingSetSize / 1048576.0};
    }
};

// With KELVRA2_EXPORT_MEMORY set: a line on standard error after each step of the run.
class MemorySteps {
public:
    MemorySteps() {
        const char* wanted = getenv("KELVRA2_EXPORT_MEMORY");
        on_ = wanted && *wanted;
        if (on_) last_ = MemoryNow::read();
        if (on_) print("process", last_);
    }
    bool on() const { return on_; }
    void step(const char* name) {
        if (!on_) return;
        const MemoryNow memory = MemoryNow::read();
        print(name, memory);
        last_ = memory;
    }

private:
    void print(const char* name, const MemoryNow& memory) const {
        fprintf(stderr, "memory: %-32s private_mb=%7.1f (%+6.1f) working_set_mb=%7.1f (%+6.1f)\n", name,
                memory.privateMb, memory.privateMb - last_.privateMb, memory.workingSetMb,
                memory.workingSetMb - last_.workingSetMb);
        fflush(stderr);
    }

    bool on_ = false;
    MemoryNow last_;
};

// The seconds each service of the run took to start and to end, from the service stack's watch:
// an acquire lasts until the next one begins, a release from the last release's end to its own.
class StageTimes {
public:
    explicit StageTimes(MemorySteps& memory) : memory_(memory) {
        const char* wanted = getenv("KELVRA2_EXPORT_STAGES");
        timed_ = wanted && *wanted;
        if (!timed_ && !memory.on()) return;
        System::ServiceStack::observer = [this](const char* name, bool acquiring) {
            const double at = now();
            if (acquiring) {
                closeStart(at);
                starting_ = name;
            } else {
                ends_ += ' ' + std::string(name) + '=' + seconds(at - last_);
            }
            last_ = at;
        };
    }
    ~StageTimes() { System::ServiceStack::observer = nullptr; }
    // The last service started; what follows is the run itself.
    void servicesReady() { closeStart(now()); }
    void releasing() { last_ = now(); }
    void print() const {
        if (!timed_) return;
        fprintf(stderr, "start:%s\nend:%s\n", starts_.c_str(), ends_.c_str());
        fflush(stderr);
    }

private:
    static std::string seconds(double value) {
        char text[32];
        snprintf(text, sizeof text, "%.3f", value);
        return text;
    }
    void closeStart(double at) {
        if (starting_) {
            starts_ += ' ' + std::string(starting_) + '=' + seconds(at - last_);
            memory_.step(starting_);
        }
        starting_ = nullptr;
    }

    MemorySteps& memory_;
    bool timed_ = false;
    const char* starting_ = nullptr;
    double last_ = 0.0;
    std::string starts_, ends_;
};

// The writer whose file filter names the output's extension (output plug-ins included); the AVI
// writer for any other.
int writerFor(const Plugin::OutputService& service, const std::wstring& output) {
    const std::wstring extension = System::FileName::getExtension(output);
    const auto& writers = service.writers();
    for (size_t i = 0; i < writers.size(); ++i)
        for (const auto& accepted : System::FileName::getFilterExtensionList(writers[i]->fileFilter))
            if (accepted == extension) return int(i);
    return 0;
}

int exportProject(const std::wstring& project, const std::wstring& output) {
    MemorySteps memorySteps;
    StageTimes stages(memorySteps);
    RunLog runLog;
    System::ServiceStack stack;
    System::acquireExportServices(stack);
    stages.servicesReady();
    // This run scans the readers, writers and filters only: keep the other kinds' entries.
    the<Plugin::ModuleService>().mergeTrustList();
    const double servicesReady = now();
    int result = 0;
    // A headless export leaves the editor's recent projects as they were: the list is written back
    // only when it changed, and writing it at the end would wait for the whole output to reach the
    // disk.
    auto& edit = the<Edit::EditService>();
    const auto recentProjects = edit.projectHistory.files;
    const bool loaded = edit.loadProject(project, false, true, false);
    edit.projectHistory.files = recentProjects;
    memorySteps.step("project loaded");
    if (!loaded) {
        const std::wstring reason = RunLog::loadFailure();
        printError(L"cannot open the project " + project + (reason.empty() ? L"" : L"\n" + reason));
        result = 2;
    } else {
        auto& service = the<Plugin::OutputService>();
        double start = now();
        const int writer = writerFor(service, output);
        if (std::wstring refusal; !service.outputFileTo(writer, output, &refusal)) {
            printError(L"the " + service.writers()[size_t(writer)]->name + L" writer refused " + output +
                       (refusal.empty() ? L"" : L"\n" + refusal));
            result = 3;
        } else {
            std::shared_ptr<Plugin::OutputFile> file = service.runningFile();
            int frames = std::max(0, file->frameCount);
            runExport();
            double seconds = now() - start;
            memorySteps.step("exported");
            PROCESS_MEMORY_COUNTERS_EX memory{};
            memory.cb = sizeof memory;
            GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
            if (std::wstring failure = file->failureText(); !failure.empty()) {
                printError(L"the export failed: " + output + L"\n" + failure);
                result = 4;
            } else {
                printf("frames=%d seconds=%.2f fps=%.2f cpu_seconds=%.2f peak_working_set_mb=%.1f "
                       "peak_private_mb=%.1f startup_seconds=%.2f services_seconds=%.2f image_uploads=%llu\n",
                       frames, seconds, seconds > 0 ? frames / seconds : 0.0, cpuSeconds(),
                       memory.PeakWorkingSetSize / 1048576.0, memory.PeakPagefileUsage / 1048576.0, start - processStart,
                       servicesReady - processStart,
                       static_cast<unsigned long long>(Cache::CacheInstance::caches().vramCache().uploadCount()));
                fflush(stdout);
            }
        }
    }
    the<Render::RenderService>().stopWorkers();
    stages.releasing();
    stack.releaseAll();
    stages.print();
    return result;
}

}  // namespace

int main() {
    processStart = now();
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 3) {
        printError(L"usage: kelvra2-export PROJECT.kvp2 OUTPUT.avi");
        return 1;
    }
    std::wstring project = System::File::getFullPath(argv[1]), output = System::File::getFullPath(argv[2]);
    LocalFree(argv);
    if (const char* boxes = getenv("KELVRA2_UNATTENDED"); !boxes || !*boxes)
        _putenv(("KELVRA2_UNATTENDED=" + System::toUtf8(output) + ".messages.txt").c_str());

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    OleInitialize(nullptr);
    int result = 1;
    try {
        System::FileName::initializeVariableList();
        result = exportProject(project, output);
    } catch (const std::exception& e) {
        printError(L"export failed: " + System::fromAnsi(e.what()));
    }
    OleUninitialize();
    CoUninitialize();
    // Everything the run writes is closed and its lines are out: the process ends here, without the
    // graphics libraries' teardown at exit. Under Wine the server kills a process whose teardown
    // outlasts about a second after its last thread, and on a loaded machine the caller then read a
    // finished export as killed (exit status 137).
    fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), UINT(result));
    return result;
}
