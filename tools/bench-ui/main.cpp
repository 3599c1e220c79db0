// Times user-interface work on the main window: a keystroke in a multi-line text edit of
// 10,000 characters (insert, layout, scroll, caret and repaint) and a caret move, and prints
// one line with the mean and worst milliseconds of each; then the timeline figures (alone with
// the argument "timeline"); the edit preview's alone with "preview <project file>".
#include <ole2.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/EventService.h"
#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/ResourceService.h"
#include "window/EditControl.h"
#include "window/Shortcut.h"
#include "window/WindowService.h"

void benchTimeline();
void benchPreview(const std::wstring& project, int pictures);

namespace {

double now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

struct Figure {
    double total = 0, worst = 0;
    int count = 0;
    void add(double ms) {
        total += ms;
        worst = std::max(worst, ms);
        ++count;
    }
    double mean() const { return count ? total / count : 0; }
};

// A text of 10,000 characters in lines of 80, Japanese and ASCII mixed.
std::wstring sampleText() {
    std::wstring text;
    const std::wstring words = L"the quick brown fox 日本語のテキスト jumps over 123 ";
    while (text.size() < 10000) {
        std::wstring line;
        while (line.size() < 79) line += words;
        line.resize(79);
        text += line + L'\n';
    }
    text.resize(10000);
    return text;
}

int run(bool timelineOnly, const std::wstring& previewProject, bool previewOnly, int pictures) {
    System::FileName::initializeVariableList();
    System::Singleton<Setting::SettingService>::Holder settings;
    System::Singleton<Media::ImageService>::Holder images;
    System::Singleton<Media::Direct2DService>::Holder d2d;
    System::Singleton<Media::Direct3DService>::Holder d3d;  // the resource service's shaders
    System::Singleton<Resource::ResourceService>::Holder resources;
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Window::Shortcut>::Holder shortcut;
    System::Singleton<Window::WindowMouseService>::Holder mouse;
    System::Singleton<Window::WindowService>::Holder windows;
    HWND main = Window::WindowService::mainWindow();
    ShowWindow(main, SW_SHOW);
    SetWindowPos(main, nullptr, 0, 0, 1000, 700, SWP_NOZORDER);

    if (previewOnly) {
        benchPreview(previewProject, pictures);
        return 0;
    }
    if (!timelineOnly) {
        Window::Rect area{0, 0, 900, 600};
        Window::ControlContainer container(nullptr, 150, area, area);
        Control::EditControl edit(container);
        edit.setRect(0, 0, 900, 600);
        edit.text = sampleText();
        edit.updateText();
        edit.caret = 5000;
        edit.focusWithCaret();

        Figure typing, moving;
        for (int i = 0; i < 50; ++i) {
            double start = now();
            SendMessageW(main, WM_CHAR, L'a' + (i % 26), 0);
            typing.add(now() - start);
            start = now();
            SendMessageW(main, WM_KEYDOWN, i % 2 ? VK_DOWN : VK_UP, 0);
            moving.add(now() - start);
        }
        std::printf("bench-ui keystroke_mean_ms=%.3f keystroke_max_ms=%.3f caret_mean_ms=%.3f caret_max_ms=%.3f chars=%zu\n",
                    typing.mean(), typing.worst, moving.mean(), moving.worst, edit.text.size());
    }
    benchTimeline();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    OleInitialize(nullptr);
    int result = 1;
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        const std::string project = argc > 2 ? argv[2] : "";
        const int pictures = argc > 3 ? std::atoi(argv[3]) : 200;  // preview: the pictures added to the project
        result = run(mode == "timeline", std::wstring(project.begin(), project.end()), mode == "preview", pictures);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-ui: %s\n", e.what());
    }
    OleUninitialize();
    return result;
}
