#pragma once
// Program-wide constant tables built before the entry point: choice lists of effect
// parameters, name tables, file-dialog filters, regular expressions, zoom steps and default
// window placements. Each belongs to the code that uses it; they are gathered here so that
// they are built the same way and before anything reads them. A table that is part of one
// effect's own data (text layouts, scene changes with their routines, waveform presets) or of
// one window (preview zoom steps, shortcut key names) lives there alone.
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/Hash.h"
#include "core/IniFile.h"

namespace System::Table {

struct Choice {
    int32_t value;
    const wchar_t* label;
};
template <size_t N>
using ChoiceList = Choice[N];

// Choice lists of effect parameters, (value, label) in menu order.
extern const ChoiceList<13> kBlendMode;
extern const ChoiceList<5> kImageComposite;
extern const ChoiceList<6> kLuminanceKeyMode;
extern const ChoiceList<2> kNoiseCombination;
extern const ChoiceList<6> kNoiseType;
extern const ChoiceList<4> kGradationShape;
extern const ChoiceList<3> kDeinterlaceMode;
extern const ChoiceList<2> kCameraOption;

struct NamedColor {
    RGBA color;
    const char* name;
};
extern const NamedColor kColorNames[8];

// Name of a module kind code (effects and plug-ins); empty outside the table.
const wchar_t* moduleKindName(int32_t kind);

// Blend value of a script blend keyword, or -1 when the keyword is unknown.
int32_t blendKeyword(std::string_view name);

// File-dialog filter lists: NUL-separated (description, patterns) pairs ended by an empty text.
extern const std::wstring kProjectFilter, kSceneFilter, kFigureFilter, kModelFilter, kAllFileFilter;

// Prefix, number and extension of a sequence file.
const std::wregex& numberedFilePattern();

// Timeline zoom levels (display zoom unit, default 10000).
extern const int32_t kTimelineZoomLevels[27];
int32_t stepTimelineZoom(int32_t current, int32_t steps);

// Default placement of a tool window: fractions of the main window's client area.
struct WindowPlacement {
    float left, top, right, bottom;
    int32_t area;
    bool shown;
};
enum class ToolWindow {
    ExplorerFirst, Explorer, SceneList, ObjectList, ObjectSetting, ColorSetting, EditPreview, Timeline,
    TimeSetting, TextSetting, LayerSetting, Log, Other
};
const WindowPlacement& defaultPlacement(ToolWindow window);

}  // namespace System::Table
