/* Holds a file open as a media player holds what it plays: reading, with read and write sharing
 * but without delete sharing, so the file cannot be renamed over or deleted meanwhile.
 *
 * hold_file.exe PATH prints "held" once the file is open and keeps it open until its standard
 * input ends. */
#include <stdio.h>
#include <windows.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: hold_file PATH\n");
        return 2;
    }
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "hold_file: cannot open %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    printf("held\n");
    fflush(stdout);
    char buffer[256];
    DWORD read = 0;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    while (ReadFile(input, buffer, sizeof buffer, &read, NULL) && read > 0) {
    }
    CloseHandle(file);
    return 0;
}
