/* What the general test plug-in saw, read back by the test through "GeneralSeen". */
#pragma once

typedef struct {
    int edit_calls, param_calls, config_calls, button_calls, thread_calls;
    int width, height, scene_id, info8[4];
    int moved, count, invalid_layer, invalid_start, missing_object;
    int thread_result, button_width;
    char item_before[32], item_after[32];
    char loaded[32];
    unsigned char binary[4];
    int binary_ok, binary_short;
    int clear_calls, scene_calls;
    int layer_calls, object_calls;
    char alias[512];
    int alias_layer, alias_start, alias_end, garbage_created;
    int module_types[10], effect_types[4];
    int export_edit;
    int overlap_created;
    /* the tools call: media information, creation, focus, selection, names, deletion, data */
    int tools_param, media_ok, media_video, media_audio, media_width;
    double media_time;
    int media_layer, media_start, media_end, shape_layer, shape_start, shape_end, unknown_created;
    int focus_same, selected_num, selected_first, selected_past, deleted, params_cleared;
    char shape_name[32];
    /* rows of the enumerations in UTF-8: the type 3 effects as "flag name\n", the script files
       (module types 1 to 4) as "type name\n" */
    char scene_changes[512], scripts[1024];
    /* the more tools call: media files taken (each strict and by extension), the project path,
       objects of the default length ({start, end} each), the item set in the second of two
       effects of one name and the item values read back, a button item set */
    int support[3][2];
    wchar_t project_path[260];
    int spans[3][2];
    int second_set, third_set, button_set;
    char first_value[32], second_value[32];
} GENERAL_SEEN;
