/*
 * Holds the program's constant choice lists, colours, dialog filters, zoom levels and default
 * window placements, with small lookups over them. The tables at namespace scope are ready once
 * static initialization is done, while the keyword map, the sequence-file pattern and the
 * placements belong to functions and are set up there. Position carries meaning in several tables:
 * module kinds and tool windows are used directly as indexes, and the zoom search needs ascending
 * levels. Unknown kinds, keywords and zoom values get a fallback, but defaultPlacement relies on a
 * valid enumerator.
 */
#include "core/GlobalTables.h"

#include <algorithm>
#include <iterator>

namespace System::Table {

// The values 0 to 12 are the same numbers that blendKeyword returns for the script keywords, so
// the two tables have to change together.
const ChoiceList<13> kBlendMode = {{0, L"通常"},     {1, L"加算"},     {2, L"減算"},     {3, L"乗算"},
                                   {4, L"スクリーン"}, {5, L"オーバーレイ"}, {6, L"比較(明)"}, {7, L"比較(暗)"},
                                   {8, L"輝度"},     {9, L"色差"},     {10, L"陰影"},    {11, L"明暗"},
                                   {12, L"差分"}};
const ChoiceList<5> kImageComposite = {{0, L"前方から合成"},
                                       {1, L"後方から合成"},
                                       {2, L"色情報を上書き"},
                                       {3, L"輝度をアルファ値として上書き"},
                                       {4, L"輝度をアルファ値として乗算"}};
const ChoiceList<6> kLuminanceKeyMode = {{0, L"暗い部分を透過"},           {1, L"明るい部分を透過"},
                                         {2, L"明暗部分を透過"},           {3, L"明暗部分を透過(補間無し)"},
                                         {4, L"基準部分を透過"},           {5, L"基準部分を透過(補間無し)"}};
const ChoiceList<2> kNoiseCombination = {{0, L"アルファ値と乗算"}, {1, L"明るさと乗算"}};
const ChoiceList<6> kNoiseType = {{0, L"Type1"}, {1, L"Type2"}, {2, L"Type3"},
                                  {3, L"Type4"}, {4, L"Type5"}, {5, L"Type6"}};
const ChoiceList<4> kGradationShape = {{0, L"線形"}, {1, L"円形"}, {2, L"矩形"}, {3, L"凸形"}};
const ChoiceList<3> kDeinterlaceMode = {{0, L"奇数"}, {1, L"偶数"}, {2, L"二重化"}};
// The values 0 and 3 are not the positions 0 and 1, so an entry has to be found by its value and
// not by indexing.
const ChoiceList<2> kCameraOption = {{0, L"標準"}, {3, L"カメラの方を向く"}};

const NamedColor kColorNames[8] = {{{1, 1, 1, 1}, "white"}, {{1, 0, 0, 1}, "red"},   {{1, 1, 0, 1}, "yellow"},
                                   {{0, 1, 0, 1}, "green"}, {{0, 1, 1, 1}, "aqua"},  {{0, 0, 1, 1}, "blue"},
                                   {{1, 0, 1, 1}, "magenta"}, {{0, 0, 0, 1}, "black"}};

// The kind is the index into the table. Kind 0 has an empty name, and a negative kind or one past
// the end gives an empty text too, so the result is never null.
const wchar_t* moduleKindName(int32_t kind) {
    static const wchar_t* const names[] = {L"",           L"フィルタ効果",         L"オブジェクト",   L"カメラ効果",
                                           L"トラックバー", L"スクリプトモジュール", L"入力プラグイン", L"出力プラグイン",
                                           L"フィルタプラグイン", L"汎用プラグイン"};
    return kind >= 0 && kind < int32_t(std::size(names)) ? names[kind] : L"";
}

// The keywords are case-sensitive. Values from 20 up have no entry in kBlendMode, so a result
// cannot be taken as an index or label of that list without a check. The transparent hash lets the
// view be looked up without building a string.
int32_t blendKeyword(std::string_view name) {
    static const std::unordered_map<std::string, int32_t, Fnv1aHash, std::equal_to<>> keywords = {
        {"none", 0},        {"add", 1},         {"sub", 2},         {"mul", 3},          {"screen", 4},
        {"overlay", 5},     {"light", 6},       {"dark", 7},        {"brightness", 8},   {"chroma", 9},
        {"shadow", 10},     {"light_dark", 11}, {"diff", 12},       {"alpha_add", 20},   {"alpha_add2", 21},
        {"alpha_max", 22},  {"alpha_sub", 23}};
    auto found = keywords.find(name);
    return found == keywords.end() ? -1 : found->second;
}

// The length is passed because a string built from the pointer alone would end at the first NUL,
// after the description. The 1 taken off is the literal's implicit NUL; c_str() supplies it again,
// so the written "\0" and that one form the double NUL that ends the list.
#define KV_FILTER(literal) std::wstring(literal, std::size(literal) - 1)
const std::wstring kProjectFilter = KV_FILTER(L"ProjectFile (*.kvp2)\0*.kvp2\0AllFile (*.*)\0*.*\0");
const std::wstring kSceneFilter = KV_FILTER(L"SceneFile (*.scene)\0*.scene\0AllFile (*.*)\0*.*\0");
const std::wstring kFigureFilter = KV_FILTER(L"SvgFile (*.svg)\0*.svg\0AllFile (*.*)\0*.*\0");
const std::wstring kModelFilter = KV_FILTER(L"ObjFile (*.obj)\0*.obj\0");
const std::wstring kAllFileFilter = KV_FILTER(L"AllFile (*.*)\0*.*\0");
#undef KV_FILTER

// The prefix is lazy, so the number gets all its digits: "img_0012.png" gives "img_", "0012" and
// ".png". Only digits directly before the extension count, so "a1b22.png" gives "a1b", "22" and
// ".png". The expression is compiled once, on the first call.
const std::wregex& numberedFilePattern() {
    static const std::wregex pattern(L"^(.*?)([0-9]+)(\\.[^.]+)$");
    return pattern;
}

// Must stay in ascending order, since stepTimelineZoom searches it by halves.
const int32_t kTimelineZoomLevels[27] = {20,   30,   40,   50,    75,    100,   150,   200,   300,
                                         400,  500,  750,  1000,  1500,  2000,  3000,  4000,  5000,
                                         7500, 10000, 15000, 20000, 30000, 40000, 50000, 75000, 100000};

int32_t stepTimelineZoom(int32_t current, int32_t steps) {
    const int32_t* first = std::begin(kTimelineZoomLevels);
    const int32_t* last = std::end(kTimelineZoomLevels);
    int32_t position = int32_t(std::lower_bound(first, last, current) - first);
    // A value between two levels counts as the lower one: 120 finds 150 at position 6, goes back
    // to 100 at 5, and one step up gives 150. A value below 20 becomes position -1, so one step up
    // gives 20. A value above 100000 finds position 27, where nothing may be read; the first test
    // sees to that.
    if (position < int32_t(std::size(kTimelineZoomLevels)) && kTimelineZoomLevels[position] != current) --position;
    position = std::clamp(position + steps, 0, int32_t(std::size(kTimelineZoomLevels)) - 1);
    return kTimelineZoomLevels[position];
}

const WindowPlacement& defaultPlacement(ToolWindow window) {
    static const WindowPlacement placements[] = {
        {0, 0, 0.2f, 0.7f, 0, true},       {0, 0, 0.2f, 0.7f, 0, false},      {0, 0.7f, 0.2f, 1.0f, 0, true},
        {0.8f, 0, 1.0f, 0.3f, 1, true},    {0.8f, 0.3f, 1.0f, 0.7f, 1, true}, {0.8f, 0.7f, 1.0f, 1.0f, 1, false},
        {0.2f, 0, 0.8f, 0.7f, 2, true},    {0.2f, 0.7f, 0.5f, 1.0f, 3, true}, {0.5f, 0.7f, 0.8f, 1.0f, 3, false},
        {0.5f, 0.7f, 0.8f, 1.0f, 3, false}, {0.5f, 0.7f, 0.8f, 1.0f, 3, false}, {0, 0.7f, 1.0f, 1.0f, 4, false},
        {0, 0.7f, 1.0f, 1.0f, 4, false}};
    return placements[size_t(window)];
}

}  // namespace System::Table
