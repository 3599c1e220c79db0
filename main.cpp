/*
 * Windows entry point; the application's run supplies the process exit code.
 */
#include <windows.h>

#include "app/Application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return System::Application::run(); }
