/* A general plug-in: registers menus, a config entry, a filter with a button, project data
   handlers and an edit handle, and edits the first object of layer 1 from a menu, a button and
   a thread of its own. */
#include "plugin_abi.h"
#include <string.h>

#include "general_seen.h"

/* Callbacks leave what they observe in one static record, `seen`, whose address GeneralSeen gives
   out, so results are read after the calls rather than returned. RegisterPlugin must run first: it
   stores the host table and the edit handle that the later edits, enumerations and the restart go
   through. An edit starts either from the host, which calls a registered menu or button callback
   with an edit section, or from call_edit_section on the edit handle, on the calling thread or on
   one started here. The counters and row lists only grow, so a reader has to compare them with
   their earlier state. */
static GENERAL_SEEN seen;
static HOST_APP_TABLE* host;
static EDIT_HANDLE* edit_handle;
/* Shared by param_menu and object_menu, which add the pointed-to value instead of 1: one call
   gives 42, two give 84, and another sum means that the wrong pointer came through. */
static int param_value = 42;

/* Serves the edit menu, the import menu and the late registered menu, so edit_calls is the sum
   over all three. */
static void edit_menu(EDIT_SECTION* edit) {
    seen.edit_calls++;
    seen.width = edit->info->width;
    seen.height = edit->info->height;
    seen.scene_id = edit->info->scene_id;
    /* Asks for 8 bytes, enough for width and height, of a 16-byte array; the last two ints stay
       zero unless more than the requested size is written. */
    edit_handle->get_edit_info((EDIT_INFO*)seen.info8, 8); /* inside the call: no wait for the lock */
    OBJECT_HANDLE object = edit->find_object(0, 0);
    seen.missing_object = edit->find_object(-1, 0) == NULL && edit->find_object(100000, 0) == NULL;
    /* The address of `seen` is a pointer that find_object never returned, so this records the
       answer to an invalid handle. */
    OBJECT_LAYER_FRAME bad = edit->get_object_layer_frame((OBJECT_HANDLE)&seen);
    seen.invalid_layer = bad.layer, seen.invalid_start = bad.start;
    /* Without an object at (0, 0) the item, count and move fields keep their earlier values. */
    if (!object) return;
    const char* before = edit->get_object_item_value(object, L"テスト入力", L"テキスト");
    /* Copied before the item is set, so the old text does not depend on how long the returned
       pointer stays valid. "(null)" keeps a missing value apart from an empty one, and at most 31
       bytes are kept. */
    lstrcpynA(seen.item_before, before ? before : "(null)", 32);
    edit->set_object_item_value(object, L"テスト入力", L"テキスト", "書いた");
    const char* after = edit->get_object_item_value(object, L"テスト入力", L"テキスト");
    lstrcpynA(seen.item_after, after ? after : "(null)", 32);
    seen.count = edit->count_object_effect(object, L"テスト入力");
    seen.moved = edit->move_object(object, 2, 100);
    edit->set_object_name(object, L"名前");
}

static void param_menu(void* param) { seen.param_calls += *(int*)param; }
static void config_menu(HWND hwnd, HINSTANCE module) { (void)hwnd, (void)module; seen.config_calls++; }
/* Adds 10 where config_menu adds 1, so the sum tells which ran: one call of each gives 11, two
   calls of this one give 20. */
static void config_menu2(HWND hwnd, HINSTANCE module) { (void)hwnd, (void)module; seen.config_calls += 10; }
static void fault_menu(EDIT_SECTION* edit) {
    (void)edit;
    /* volatile keeps the compiler from dropping the write, which has to reach the null address at
       run time. */
    volatile int* p = NULL;
    *p = 1;
}

static void button(EDIT_SECTION* edit) {
    seen.button_calls++;
    seen.button_width = edit->info->width;
}
/* Starts with type and name like the item records in plugin_abi.h, and holds the callback where
   those hold a value. */
typedef struct { const wchar_t* type; const wchar_t* name; EDIT_CALLBACK callback; } ITEM_BUTTON;
static ITEM_BUTTON press = {L"button", L"押す", button};
static const void* items[] = {&press, NULL};
/* Succeeds without touching the picture, so the filter has no effect beyond its button. */
static bool proc_video(FILTER_PROC_VIDEO* video) { (void)video; return true; }
static FILTER_PLUGIN_TABLE filter = {1, L"ボタン(汎用テスト)", NULL, L"ボタンのテスト", items, proc_video, NULL};

/* Writes the two entries that load_project reads back under the same keys; change both together. */
static void save_project(PROJECT_FILE* project) {
    static const unsigned char bytes[4] = {10, 11, 12, 13};
    project->set_param_string("key", "値");
    project->set_param_binary("bin", bytes, 4);
}
static void load_project(PROJECT_FILE* project) {
    const char* value = project->get_param_string("key");
    lstrcpynA(seen.loaded, value ? value : "(null)", 32);
    seen.binary_ok = project->get_param_binary("bin", seen.binary, 4);
    unsigned char three[3];
    /* Asks for the four stored bytes with a size of 3, to record the answer when the sizes differ. */
    seen.binary_short = project->get_param_binary("bin", three, 3);
}

/* Counts a call only if the edit information has a positive width, so the number shows both that
   the callback ran and that its section was filled. clear_cache and scene_change count the same
   way. */
static void layer_menu(EDIT_SECTION* edit) { seen.layer_calls += edit->info->width > 0; }
static void object_menu(void* param) { seen.object_calls += *(int*)param; }
static void clear_cache(EDIT_SECTION* edit) { seen.clear_calls += edit->info->width > 0; }
static void scene_change(EDIT_SECTION* edit) { seen.scene_calls += edit->info->width > 0; }

/* Returns NULL whatever the file, so this table never gives out a handle, and its read entries can
   stay NULL. */
static void* input_open(const wchar_t* file) { (void)file; return NULL; }
static bool input_close(void* handle) { (void)handle; return true; }
static bool input_info(void* handle, INPUT_INFO* info) { (void)handle, (void)info; return false; }
/* The file filter is a list of NUL-separated strings; the written \0 at the end and the literal's
   own terminator form the double NUL that closes it. */
static INPUT_PLUGIN_TABLE input = {1, L"汎用入力(テスト)", L"Test (*.gtest)\0*.gtest\0", L"汎用入力", input_open,
                                   input_close, input_info, NULL, NULL, NULL, NULL, NULL};
static void thread_edit(EDIT_SECTION* edit);
/* NULL until GeneralHoldExport sets them; while export_started is NULL, output_run returns false
   right after its edit attempt. */
static HANDLE export_started, export_release;
/* The writer tries an edit from the export worker, then holds the export until released. */
static bool output_run(OUTPUT_INFO* info) {
    (void)info;
    /* Stored before export_started is signalled, so whoever waits for that event can read the
       result. */
    seen.export_edit = edit_handle->call_edit_section(thread_edit) ? 1 : 0;
    if (!export_started) return false;
    SetEvent(export_started);
    /* The wait ends after 20 seconds even without a release, and the export then still returns
       true. */
    WaitForSingleObject(export_release, 20000);
    return true;
}
static OUTPUT_PLUGIN_TABLE output = {1, L"汎用出力(テスト)", L"Test (*.gout)\0*.gout\0", L"汎用出力", output_run, NULL, NULL};

/* Runs from the plug-in's own thread, the export worker and GeneralEditHere, and thread_calls
   counts them together. A successful move takes the object away from (0, 0), so a later call that
   looks there needs another one in its place. The cursor is set even when no object was found. */
static void thread_edit(EDIT_SECTION* edit) {
    seen.thread_calls++;
    OBJECT_HANDLE object = edit->find_object(0, 0);
    if (object) edit->move_object(object, 3, 50);
    edit->set_cursor_layer_frame(3, 50);
}
/* Copies the object at (0, 0) through its alias text to layer 5, frame 20, length 10, then tries
   an alias that names an unknown effect. The last attempt starts at frame 25, inside the copy, so
   it has to come after it. */
static void alias_edit(EDIT_SECTION* edit) {
    OBJECT_HANDLE object = edit->find_object(0, 0);
    const char* alias = object ? edit->get_object_alias(object) : NULL;
    lstrcpynA(seen.alias, alias ? alias : "(null)", 512);
    OBJECT_HANDLE copy = alias ? edit->create_object_from_alias(alias, 5, 20, 10) : NULL;
    /* If no copy was made, this passes NULL and the alias fields hold the answer to that. */
    OBJECT_LAYER_FRAME at = edit->get_object_layer_frame(copy);
    seen.alias_layer = at.layer, seen.alias_start = at.start, seen.alias_end = at.end;
    seen.garbage_created = edit->create_object_from_alias("[Object]\r\n[Object.0]\r\neffect.name=無い効果\r\n", 6, 0, 0) != NULL;
    /* over the copy just made */
    seen.overlap_created = alias && edit->create_object_from_alias(alias, 5, 25, 10) != NULL;
}

typedef struct { int video_track_num, audio_track_num; double total_time; int width, height; } MEDIA_INFO;
/* param: the media file; the object at (0, 0) is selected and named by the test. */
static void tools_edit(void* param, EDIT_SECTION* edit) {
    const wchar_t* media = (const wchar_t*)param;
    seen.tools_param = param != NULL;
    /* Zeroed so that the fields copied below are defined even if the query fails and fills
       nothing. */
    MEDIA_INFO info = {0};
    seen.media_ok = edit->get_media_info(media, &info, sizeof info);
    seen.media_video = info.video_track_num, seen.media_audio = info.audio_track_num;
    seen.media_width = info.width, seen.media_time = info.total_time;
    OBJECT_LAYER_FRAME at = edit->get_object_layer_frame(edit->create_object_from_media_file(media, 4, 0, 30));
    seen.media_layer = at.layer, seen.media_start = at.start, seen.media_end = at.end;
    OBJECT_HANDLE shape = edit->create_object(L"図形", 5, 10, 20);
    at = edit->get_object_layer_frame(shape);
    seen.shape_layer = at.layer, seen.shape_start = at.start, seen.shape_end = at.end;
    seen.unknown_created = edit->create_object(L"無い効果", 6, 0, 10) != NULL;
    edit->set_focus_object(shape);
    seen.focus_same = edit->get_focus_object() == shape;
    seen.selected_num = edit->get_selected_object_num();
    seen.selected_first = edit->get_selected_object(0) == edit->find_object(0, 0);
    /* Valid indexes run from 0 to selected_num - 1; this probes one step beyond each end, and 1
       means that a handle came back for either. */
    seen.selected_past = edit->get_selected_object(seen.selected_num) != NULL || edit->get_selected_object(-1) != NULL;
    const wchar_t* name = edit->get_object_name(edit->find_object(0, 0));
    WideCharToMultiByte(CP_UTF8, 0, name ? name : L"(null)", -1, seen.shape_name, 32, NULL, NULL);
    /* Layer 4 holds the object made from the media file above, so the deletion must follow the
       reads of its position. */
    edit->delete_object(edit->find_object(4, 0));
    seen.deleted = edit->find_object(4, 0) == NULL;
    PROJECT_FILE* project = edit->get_project_file(edit_handle);
    /* Set first, so that the NULL read after clear_params shows a removal and not a key that was
       never there. */
    project->set_param_string("key", "値");
    project->clear_params();
    seen.params_cleared = project->get_param_string("key") == NULL;
}

static DWORD WINAPI thread_main(LPVOID unused) {
    (void)unused;
    seen.thread_result = edit_handle->call_edit_section(thread_edit) ? 1 : 0;
    return 0;
}

EXPORT void RegisterPlugin(HOST_APP_TABLE* table) {
    /* Kept so that GeneralLateRegister can call the table after registration has ended. */
    host = table;
    table->set_plugin_information(L"汎用テスト");
    table->register_edit_menu(L"テスト編集", edit_menu);
    table->register_edit_menu_param(L"テスト引数", &param_value, param_menu);
    table->register_edit_menu(L"テスト落ちる", fault_menu);
    table->register_import_menu(L"テスト読込", edit_menu);
    table->register_config_menu(L"テスト設定", config_menu);
    table->register_config_menu(L"テスト設定2", config_menu2);
    table->register_filter_plugin(&filter);
    table->register_project_save_handler(save_project);
    table->register_project_load_handler(load_project);
    table->register_layer_menu(L"テストレイヤー", layer_menu);
    table->register_object_menu_param(L"テストオブジェクト", &param_value, object_menu);
    table->register_clear_cache_handler(clear_cache);
    table->register_change_scene_handler(scene_change);
    table->register_input_plugin(&input);
    table->register_output_plugin(&output);
    /* edit_menu and output_run use this handle, so the callbacks registered above must not run
       before this line. */
    edit_handle = table->create_edit_handle();
}

EXPORT GENERAL_SEEN* GeneralSeen(void) { return &seen; }
EXPORT void GeneralLateRegister(void) { host->register_edit_menu(L"遅い", edit_menu); }
/* The caller owns the returned handle: wait on it before reading thread_result, then close it. */
EXPORT HANDLE GeneralStartThread(void) { return CreateThread(NULL, 0, thread_main, NULL, 0, NULL); }
static DWORD WINAPI faulting_thread_main(LPVOID unused) {
    (void)unused;
    seen.thread_result = edit_handle->call_edit_section(fault_menu) ? 1 : 0;
    return 0;
}
EXPORT HANDLE GeneralStartFaultingThread(void) {
    /* Set before the thread starts; -1 still there afterwards means that the call never came back
       with 0 or 1. */
    seen.thread_result = -1;
    return CreateThread(NULL, 0, faulting_thread_main, NULL, 0, NULL);
}
EXPORT bool GeneralAliasHere(void) { return edit_handle->call_edit_section(alias_edit); }
typedef struct { int type; const wchar_t* name; const wchar_t* information; } MODULE_INFO;
/* Appends "digit name\n" to a list of rows. */
static void note_row(char* list, int size, int digit, const wchar_t* name) {
    char row[160] = {(char)('0' + digit), ' '};
    /* A name that needs more than 150 bytes with its terminator fails to convert, and its row is
       left out whole. */
    if (!WideCharToMultiByte(CP_UTF8, 0, name, -1, row + 2, 150, NULL, NULL)) return;
    /* The 2 covers the newline and the terminator: a list of 500 and a row of 10 exactly fill 512
       bytes, while a row of 11 is skipped. */
    if (lstrlenA(list) + lstrlenA(row) + 2 > size) return;
    lstrcatA(list, row);
    lstrcatA(list, "\n");
}
static void count_module(void* param, MODULE_INFO* info) {
    (void)param;
    /* The range check guards the ten-element array; types outside it are not counted. */
    if (info->type >= 0 && info->type < 10 && info->name && info->information) seen.module_types[info->type]++;
    if (info->type >= 1 && info->type <= 4 && info->name) note_row(seen.scripts, sizeof seen.scripts, info->type, info->name);
}
static void count_effect(void* param, const wchar_t* name, int type, int flag) {
    (void)param;
    if (name && type >= 0 && type < 4) seen.effect_types[type]++;
    if (name && type == 3) note_row(seen.scene_changes, sizeof seen.scene_changes, flag, name);
}
EXPORT void GeneralEnumerate(void) {
    edit_handle->enum_module_info(NULL, (void*)count_module);
    edit_handle->enum_effect_name(NULL, count_effect);
}
static void fault_effect(void* param, const wchar_t* name, int type, int flag) {
    (void)param, (void)name, (void)type, (void)flag;
    /* Faults inside an enumeration callback, where fault_menu does so inside an edit call. */
    volatile int* p = NULL;
    *p = 1;
}
EXPORT void GeneralEnumerateFault(void) { edit_handle->enum_effect_name(NULL, fault_effect); }
static void select_range(void* param, EDIT_SECTION* edit) {
    const int* pair = (const int*)param;
    edit->set_select_range(pair[0], pair[1]);
}
/* Sets the frame range selection in an edit call; range receives what the next call's edit
   information shows. */
EXPORT bool GeneralSelectRange(int start, int end, int range[2]) {
    int pair[2] = {start, end};
    /* pair lives on this stack frame, so the callback has to finish before the call returns. On
       failure range is left untouched. */
    if (!edit_handle->call_edit_section_param(pair, select_range)) return false;
    EDIT_INFO info;
    edit_handle->get_edit_info(&info, sizeof info);
    range[0] = info.select_range_start, range[1] = info.select_range_end;
    return true;
}
/* Call before the export starts. The events stay the caller's: nothing here closes them. */
EXPORT void GeneralHoldExport(HANDLE started, HANDLE release) { export_started = started, export_release = release; }
EXPORT bool GeneralToolsHere(const wchar_t* media) { return edit_handle->call_edit_section_param((void*)media, tools_edit); }
/* param: three media files. Layer 7 is empty and layer 8 holds an object over frames 130 to 140;
   the object at (0, 0) has two "テストフィルタ" effects and the button filter. */
static void more_tools_edit(void* param, EDIT_SECTION* edit) {
    const wchar_t* const* files = (const wchar_t* const*)param;
    /* The second index is the strict flag: support[i][0] is the loose answer, support[i][1] the
       strict one. */
    for (int i = 0; i < 3; ++i)
        for (int strict = 0; strict < 2; ++strict) seen.support[i][strict] = edit->is_support_media_file(files[i], strict != 0);
    PROJECT_FILE* project = edit->get_project_file(edit_handle);
    const wchar_t* path = project->get_project_file_path();
    lstrcpynW(seen.project_path, path ? path : L"(null)", 260);
    /* the default length: free, cut before the next object, moved behind the object it starts in */
    static const int at[3][2] = {{7, 100}, {8, 100}, {8, 135}};
    for (int i = 0; i < 3; ++i) {
        OBJECT_LAYER_FRAME made = edit->get_object_layer_frame(edit->create_object(L"図形", at[i][0], at[i][1], 0));
        seen.spans[i][0] = made.start, seen.spans[i][1] = made.end;
    }
    OBJECT_HANDLE object = edit->find_object(0, 0);
    seen.second_set = edit->set_object_item_value(object, L"テストフィルタ:1", L"テキスト", "二番目");
    /* With two effects of that name, suffix :1 means the second and :2 names none, so this records
       the answer for a missing effect. */
    seen.third_set = edit->set_object_item_value(object, L"テストフィルタ:2", L"テキスト", "三番目");
    seen.button_set = edit->set_object_item_value(object, L"ボタン(汎用テスト)", L"押す", "1");
    /* Read after the write to :1, to show whether the first effect kept its own text. */
    const char* first = edit->get_object_item_value(object, L"テストフィルタ", L"テキスト");
    lstrcpynA(seen.first_value, first ? first : "(null)", 32);
    const char* second = edit->get_object_item_value(object, L"テストフィルタ:1", L"テキスト");
    lstrcpynA(seen.second_value, second ? second : "(null)", 32);
}
EXPORT bool GeneralMoreToolsHere(const wchar_t* const* files) {
    return edit_handle->call_edit_section_param((void*)files, more_tools_edit);
}
/* Asks the host to start again, as a plug-in does after changing its settings. */
EXPORT void GeneralRestart(void) { edit_handle->restart_host_app(); }
EXPORT bool GeneralEditHere(void) { return edit_handle->call_edit_section(thread_edit); }
