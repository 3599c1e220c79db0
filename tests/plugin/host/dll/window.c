/* A general plug-in with a window of its own for the tool-window dock and a config command; it
   destroys its window when it is unloaded, as the host never does. */
#include "plugin_abi.h"

typedef struct {
    int config_calls;
    HWND config_owner;
    HINSTANCE config_module;
} WINDOW_SEEN;

static WINDOW_SEEN seen;
static HWND window;

/* A white band across the top of its green background, on the screen and in its printed picture. */
static void paint_band(HWND hwnd, HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    r.bottom = r.top + 8;
    FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
}

static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_PRINTCLIENT) {
        paint_band(hwnd, (HDC)w);
        return 0;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        paint_band(hwnd, BeginPaint(hwnd, &paint));
        EndPaint(hwnd, &paint);
        return 0;
    }
    return DefWindowProcW(hwnd, message, w, l);
}

static void config(HWND hwnd, HINSTANCE module) {
    seen.config_calls++;
    seen.config_owner = hwnd;
    seen.config_module = module;
}
static void config_first(HWND hwnd, HINSTANCE module) { (void)hwnd, (void)module; seen.config_calls += 100; }

EXPORT void RegisterPlugin(HOST_APP_TABLE* host) {
    WNDCLASSW wc = {0};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.hbrBackground = CreateSolidBrush(RGB(0, 200, 0));
    wc.lpszClassName = L"KelvraTestPluginWindow";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, wc.lpszClassName, L"テスト窓", WS_POPUP, 0, 0, 100, 100, NULL, NULL, wc.hInstance, NULL);
    /* The client's "設定" runs the last config command registered. */
    host->register_config_menu(L"窓設定1", config_first);
    host->register_config_menu(L"窓設定2", config);
    host->register_window_client(L"テスト窓", window);
}

EXPORT void UninitializePlugin(void) {
    DestroyWindow(window);
    UnregisterClassW(L"KelvraTestPluginWindow", GetModuleHandleW(NULL));
}

EXPORT WINDOW_SEEN* WindowSeen(void) { return &seen; }
EXPORT HWND WindowHandle(void) { return window; }
