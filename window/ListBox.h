#pragma once
// The one popup list of the program, opened by selection controls under (or above) themselves:
// its items run their callables when chosen, the wheel over the opening control moves the
// choice at once, and a click anywhere else or Escape closes it.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace Window {

class ListBox {
public:
    // Creates the list on first use; every call closes it and clears the choice.
    static void initialize();
    static void addItem(const std::wstring& text, std::function<void()> command, bool selected);
    // Opens the list below the window point (x, y + offset), or above y where the screen ends.
    static void show(HWND window, int32_t x, int32_t y, int32_t width, int32_t offset, const void* owner);
    static void hide();
    static void chooseCurrent();
    static void moveSelection(int32_t delta);

    static bool shown();
    static const void* owner();
    static int32_t selectedIndex();
    static HWND window();

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
};

}  // namespace Window
