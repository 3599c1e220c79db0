/* A plug-in that uses its log and configuration handles while it initialises and keeps what
   the host answered, for the test to read through ProbeResults. */
#include "plugin_abi.h"
#include "probe_results.h"

static PROBE_RESULTS results;

EXPORT void InitializeLogger(LOG_HANDLE* h) {
    h->log(h, L"plugin level line");
    h->info(h, L"info level line");
    h->warn(h, L"warn level line");
    h->error(h, L"error level line");
    h->verbose(h, L"verbose level line %s");
}

EXPORT void InitializeConfig(CONFIG_HANDLE* h) {
    const wchar_t* text = L"翻訳なし";
    results.appData = h->app_data_path;
    results.translateSame = h->translate(h, text) == text;
    results.color = h->get_color_code(h, "ProbeColor");
    results.colorCount = h->get_color_code_index(h, "ProbeColor", -1);
    results.colorPastEnd = h->get_color_code_index(h, "ProbeColor", 3);
    results.layout = h->get_layout_size(h, "ProbeSize");
    FONT_INFO* f = h->get_font_info(h, "DefaultFamily");
    lstrcpynW(results.defaultFont, f->name, 64);
    results.defaultSize = f->size;
    f = h->get_font_info(h, "ProbeFont");
    lstrcpynW(results.font, f->name, 64);
    results.fontSize = f->size;
}

EXPORT bool InitializePlugin(DWORD version) {
    results.version = version;
    return true;
}

EXPORT void UninitializePlugin(void) { results.uninitialized++; }

EXPORT PROBE_RESULTS* ProbeResults(void) { return &results; }
