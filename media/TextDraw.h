#pragma once
// Lays out and draws the text of text objects and script text functions. Every character is
// placed from the font's own metrics (no DirectWrite layout), so that it can be outlined,
// shadowed, coloured, timed and cut out one by one. "<" opens control tags of colour, font, size,
// position, speed, wait and clear. A measuring pass (no target) gives the block size, margins,
// line records and character count; a drawing pass then draws into a GPU buffer under the
// Direct2D lock, whole or as an atlas of one box per character.
#include <d2d1_1.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "media/FontFace.h"
#include "media/SvgPathFill.h"

namespace Media {

class GlyphImageTable;
class RenderTargetDirect3D;
class ResourceBuffer;

class TextDraw {
public:
    struct Params {
        std::wstring text;
        std::wstring family;  // empty: the style's default family
        float size = 40;
        float outlineRatio = 0;  // outline width = ratio x size
        float shadowFactor = 0;  // 0: no shadow; else the shadow's alpha factor
        bool round = true;
        bool bold = false, italic = false, vertical = false;
        float alignment = 0;  // 0 start, 0.5 centre, 1 end of each line in the block
        float characterSpacing = 0, lineSpacing = 0;
        double time = 0;   // seconds into the object
        double speed = 0;  // characters per second; 0 shows all at once
        D2D1_COLOR_F textColor{1, 1, 1, 1};
        D2D1_COLOR_F decorationColor{0, 0, 0, 1};
    };
    struct Line {
        float size, baseline, start, length;
    };
    struct CharacterRecord {
        int32_t index;
        float time;
        int32_t boxX, boxY, boxWidth, boxHeight;
        float centerX, centerY, z;
    };
    using CharacterCallback =
        std::function<void(std::unique_ptr<ResourceBuffer> buffer, int32_t index, float time, float x, float y, float z)>;
    // Finds a named colour of the program (the preset colours); set by the effect layer.
    using ColorLookup = std::function<bool(const std::wstring& name, D2D1_COLOR_F& color)>;
    static void setColorLookup(ColorLookup lookup);
    // The text of a tag after its "<", up to and with the first ">".
    struct TagText {
        const wchar_t* first;
        const wchar_t* last;
    };

    explicit TextDraw(Params params);
    ~TextDraw();
    TextDraw(const TextDraw&) = delete;
    TextDraw& operator=(const TextDraw&) = delete;

    // One pass; without a target it measures, with one it draws the visible characters.
    void layoutText(RenderTargetDirect3D* target);
    // The drawing pass into destination, after the measuring pass.
    void draw(ResourceBuffer& destination);
    // Cuts the atlas drawn in individual mode into one buffer per character.
    void createCharacterBuffers(ResourceBuffer& atlas, CharacterCallback callback);

    // Steps of a pass, for callers that walk the lines themselves.
    void resetLayout();
    void beginLine();
    bool layoutLine();
    void pushLine();
    // Ends a line: moves the pen to the next line and grows the block by it.
    void nextLine();
    void flushStrikeLine();

    // Results of the measuring pass.
    float extentX = 0, extentY = 0;
    float marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    int32_t characterIndex = 0;
    double displayTime = 0;
    float atlasWidth = 0, atlasHeight = 0;
    bool individual = false;
    bool measured = false;
    std::vector<Line> lines;
    std::vector<CharacterRecord> characters;

private:
    void setFont(const std::wstring& family, float size, float outlineWidth, bool bold, bool italic, bool strike);
    void setColors(const D2D1_COLOR_F& text, const D2D1_COLOR_F& decoration);
    void growLineForFace();
    void placeGlyph(uint32_t codePoint);
    // The current face when it has the character, else a face of a font that has it.
    const Resource::FontFace& glyphFaceFor(uint32_t codePoint);
    void placeBox();
    void drawCharacter();
    void advance();
    void drawGlyph(float x, float y);
    bool drawColorGlyph(float x, float y);
    // The colour pictures the face keeps in its tables, read once per face.
    const GlyphImageTable& glyphImagesOf(IDWriteFontFace* face);
    void addStrikeSegment(float cross, float start, float end);
    // Adds the current outline glyph at its origin to the pending run, drawing the run first
    // when the glyph cannot join it.
    void batchGlyph(float ox, float oy, float inkStart, float inkEnd);
    // Draws the pending run of outline glyphs as one geometry.
    void flushGlyphs();
    bool parseTag();
    bool parseTagColor(const std::wstring& value, D2D1_COLOR_F& color) const;
    bool tagColor(const TagText& tag, size_t& length);
    bool tagFont(const TagText& tag, size_t& length);
    bool tagSize(const TagText& tag, size_t& length);
    bool tagPosition(const TagText& tag, size_t& length);
    bool tagSpeed(const TagText& tag, size_t& length);
    bool tagWait(const TagText& tag, size_t& length);
    bool tagClear(const TagText& tag, size_t& length);
    void addWait(const std::wstring& value);
    float& penAlong() { return params_.vertical ? penY_ : penX_; }
    bool hasRecord() const { return size_t(lineIndex_) < lines.size(); }

    Params params_;
    bool strikeThrough_ = false;  // the object's own style flag (tags choose for the current font)
    std::wstring family_;

    Resource::FontFace face_;
    Resource::FontGlyph glyph_;
    // The face of the current glyph: face_, or the fallback face for a character face_ lacks.
    const Resource::FontFace* glyphFace_ = &face_;
    Resource::FontFace fallbackFace_;
    IDWriteFont* fallbackFont_ = nullptr;  // owned by the font registry
    bool bold_ = false, italic_ = false;
    float currentSize_ = 0, outlineWidth_ = 0, shadowOffset_ = 0, margin_ = 1, shadowMargin_ = 1;
    ID2D1StrokeStyle* strokeStyle_ = nullptr;
    D2D1_COLOR_F textColor_{}, decorationColor_{};
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> textBrush_, decorationBrush_;
    RenderTargetDirect3D* target_ = nullptr;

    // Outline glyphs of one face and size waiting to be drawn as one geometry. Their painted
    // spans along the line never overlap (but for glyphs too small to see it), so one stroke and
    // one fill of the whole run paint what a stroke and a fill per glyph would.
    struct GlyphRun {
        Microsoft::WRL::ComPtr<IDWriteFontFace> face;
        float size = 0, originX = 0, originY = 0;
        float reachStart = 0, reachEnd = 0;  // painted span along the line
        std::vector<uint16_t> indices;
        std::vector<DWRITE_GLYPH_OFFSET> offsets;
    } run_;
    // Bounds the geometry of one run: the platform's fill costs more than linearly in its size.
    static constexpr size_t kGlyphRunLength = 512;
    static constexpr float kTinyGlyphSize = 2;  // pixels a line at most: glyphs joined however they overlap
    // Outlines of tiny glyphs, flattened, by face, size and glyph: asked of the face once a pass,
    // as each costs a fraction of a millisecond.
    std::map<std::tuple<IDWriteFontFace*, float, uint16_t>, SvgPathFill::Polygons> tinyOutlines_;
    void fillTinyRun(const GlyphRun& run, ID2D1Brush* brush, float x, float y);
    // Each holds its face: the keys stay valid while the text lives.
    std::map<IDWriteFontFace*, std::unique_ptr<GlyphImageTable>> glyphImages_;

    struct StrikeLine {
        float cross = 0, thickness = 0, start = 0, end = 0;
        bool pending = false;
    } strike_;

    Line line_{};
    size_t cursor_ = 0;
    float penX_ = 0, penY_ = 0, penZ_ = 0;
    double secondsPerCharacter_ = 0;
    int32_t sinceWait_ = 0, lineIndex_ = 0, inLine_ = 0, firstVisible_ = 0;
    std::wstring fontName_;
    // Where the next ">" at or after the cursor is (npos: none is left); a longer span is no tag.
    size_t tagClose_ = 0;
    static constexpr size_t kMaxTagLength = 1024;
    float atlasX_ = 0, atlasY_ = 0, rowTallest_ = 0;
    float boxX_ = 0, boxY_ = 0, boxW_ = 0, boxH_ = 0;
};

}  // namespace Media
