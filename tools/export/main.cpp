// kelvra2-export PROJECT.kvp2 OUTPUT.avi: exports the displayed scene of a project through the
// program's export path (output service, export caches, video render worker, AVI writer)
// without the editor's windows, and prints one line: frames, seconds, frames per second and
// peak memory. Message boxes are recorded beside the output instead of being shown. The output's
// extension picks the writer: a trusted output plug-in whose filter names it, else the AVI writer.
#include <objbase.h>
#include <ole2.h>
#include <psapi.h>
#include <shellapi.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "app/ServiceLists.h"
#include "core/EventService.h"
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

std::wstring fullPath(const std::wstring& path) {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, buffer, nullptr);
    return n && n < MAX_PATH ? std::wstring(buffer) : path;
}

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
    System::ServiceStack stack;
    System::acquireExportServices(stack);
    // This run scans the readers, writers and filters only: keep the other kinds' entries.
    the<Plugin::ModuleService>().mergeTrustList();
    const double servicesReady = now();
    int result = 0;
    if (!the<Edit::EditService>().loadProject(project, false, true, false)) {
        printError(L"cannot open the project " + project);
        result = 2;
    } else {
        auto& service = the<Plugin::OutputService>();
        double start = now();
        const int writer = writerFor(service, output);
        if (!service.outputFileTo(writer, output)) {
            printError(L"the " + service.writers()[size_t(writer)]->name + L" writer refused " + output);
            result = 3;
        } else {
            std::shared_ptr<Plugin::OutputFile> file = service.runningFile();
            int frames = std::max(0, file->frameCount);
            runExport();
            double seconds = now() - start;
            PROCESS_MEMORY_COUNTERS_EX memory{};
            memory.cb = sizeof memory;
            GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
            if (std::wstring failure = file->failureText(); !failure.empty()) {
                printError(L"the export failed: " + output + L"\n" + failure);
                result = 4;
            } else {
                printf("frames=%d seconds=%.2f fps=%.2f cpu_seconds=%.2f peak_working_set_mb=%.1f "
                       "peak_private_mb=%.1f startup_seconds=%.2f services_seconds=%.2f\n",
                       frames, seconds, seconds > 0 ? frames / seconds : 0.0, cpuSeconds(),
                       memory.PeakWorkingSetSize / 1048576.0, memory.PeakPagefileUsage / 1048576.0, start - processStart,
                       servicesReady - processStart);
                fflush(stdout);
            }
        }
    }
    the<Render::RenderService>().stopWorkers();
    stack.releaseAll();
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
    std::wstring project = fullPath(argv[1]), output = fullPath(argv[2]);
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
    return result;
}
