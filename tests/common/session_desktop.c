/* Holds the desktop of the shared test session for the session's life.
 *
 * Wine starts the desktop's process (explorer.exe /desktop) on demand, from the first program that
 * needs the desktop, and that process inherits the program's error output; it ends only once no
 * program uses the desktop any more. Started from a test, it kept the test's output pipe open while
 * any other program of the session ran, and CTest waited on that pipe long after the test had ended.
 * This program makes the desktop first, with the session's detached output, and keeps it in use
 * until the session's server is stopped. It creates the file named by its argument once the
 * desktop's process is running. */
#include <windows.h>

int main(int argc, char** argv) {
    HWND desktop = GetDesktopWindow();
    DWORD owner = 0;
    /* the desktop window belongs to the desktop's process once that process has made it */
    while (!desktop || !GetWindowThreadProcessId(desktop, &owner) || owner == GetCurrentProcessId()) {
        Sleep(50);
        desktop = GetDesktopWindow();
    }
    if (argc > 1) {
        HANDLE ready = CreateFileA(argv[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (ready == INVALID_HANDLE_VALUE) return 1;
        CloseHandle(ready);
    }
    Sleep(INFINITE);
    return 0;
}
