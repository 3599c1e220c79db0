#include <windows.h>

#include "core/Application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return System::Application::run(); }
