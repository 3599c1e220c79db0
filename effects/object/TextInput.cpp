/*
 * Turns a text item into a picture, or into one picture per character. inputVideo has makeTextDraw
 * expand the script blocks and gather the style, lets the layout fix the sizes, then returns one
 * image, scrolled if wanted, or hands over to drawCharacters, which filters and outputs the pieces
 * itself. The same layout run without a context measures how long the text takes to appear, which
 * onItemEvent uses to fit the object's length. The cached display name is shared state and is
 * touched only under mutex_.
 */
#include "effects/object/TextInput.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "core/Dialog.h"
#include "core/Exception.h"
#include "core/File.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "effect/EffectService.h"
#include "effect/Palette.h"
#include "media/ResourceBuffer.h"
#include "media/TextDraw.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "render/RenderObject.h"
#include "script/ScriptPluginInstance.h"

namespace Effect {
namespace {

// Text laid out larger than the largest picture (tags may place it anywhere) cannot be drawn:
// the object is left out of the frame, and the size is named.
void checkPictureSize(double width, double height) {
    // Callers check the sizes as doubles before casting them, because converting a value out of
    // range to an integer is undefined. NaN fails the comparison too and ends in the exception.
    if (width <= Media::kMaxBufferSize && height <= Media::kMaxBufferSize) return;
    throw System::makeFormatException("Effect::TextInput::inputVideo", "the text does not fit in a picture",
                                      L"%.0fx%.0f (largest %u)", width, height, unsigned(Media::kMaxBufferSize));
}

// The item ids are the row indices, so a select's value can index its table directly.
std::shared_ptr<EffectItemSelect::SharedList> makeList(const wchar_t* const* labels, size_t count) {
    auto list = EffectItemSelect::SharedList::createSharedList();
    for (size_t i = 0; i < count; ++i) list->addItem(int32_t(i), labels[i]);
    return list;
}

// The row count comes from the array type, so a new table row shows up in the list by itself. The
// clamps in makeTextDraw and inputVideo spell out the last index (6 and 17) and have to be raised
// with it.
template <class Row, size_t N>
std::shared_ptr<EffectItemSelect::SharedList> listOf(const Row (&rows)[N]) {
    const wchar_t* labels[N];
    for (size_t i = 0; i < N; ++i) labels[i] = rows[i].label;
    return makeList(labels, N);
}

D2D1_COLOR_F colorOf(const EffectItemColor& item, const Render::RenderObject* context) {
    auto c = item.getColorF(context);
    return {c[0], c[1], c[2], c[3]};
}

// Without a context, as in the measuring pass, the item's first value stands in for the value at
// the current time.
double numberOf(const EffectItemNumber& item, const Render::RenderObject* context) {
    return context ? item.getValue(*context) : item.valueAt(0);
}

// Named colours of text tags come from the preset colours of the palettes.
void registerPresetColors() {
    // The constructor calls this for each instance, but the lookup needs setting only once.
    static std::once_flag once;
    std::call_once(once, [] {
        Media::TextDraw::setColorLookup([](const std::wstring& name, D2D1_COLOR_F& color) {
            // The service is fetched at each lookup instead of being captured, so the callback
            // holds no pointer that could go stale. Returning false reports the name as unknown.
            auto* effects = System::Singleton<EffectService>::instance();
            const PresetColorDefine* preset = effects ? effects->palettes().findPresetColor(name) : nullptr;
            if (!preset) return false;
            color = {preset->color.r, preset->color.g, preset->color.b, 1};
            return true;
        });
    });
}

// A missing scene or rate gives 0, which scroll takes as "do not scroll". At 30000/1001, 60 frames
// are 60 * 1001 / 30000 = 2.002 seconds.
double secondsOf(double frames, const Edit::Scene* scene) {
    if (!scene || scene->videoRate <= 0) return 0;
    return frames * scene->videoScale / scene->videoRate;
}

}  // namespace

// The row order is part of the meaning: reordering changes which style an existing item value
// selects.
const TextInput::Decoration TextInput::kDecorations[7] = {
    {L"標準文字", 0, 0, true},          {L"影付き文字", 0, 1.0f, true},     {L"影付き文字(薄)", 0, 0.5f, true},
    {L"縁取り文字", 0.15f, 0, true},    {L"縁取り文字(細)", 0.075f, 0, true}, {L"縁取り文字(太)", 0.225f, 0, true},
    {L"縁取り文字(角)", 0.075f, 0, false},
};

// The pivots are fractions of the picture measured from its centre: -0.5 on a 200 pixel wide text
// puts the centre point at -100, its left edge. The third number places the lines within the
// block, 0 for the start and 1 for the end.
const TextInput::Alignment TextInput::kAlignments[18] = {
    {L"左寄せ[上]", -0.5f, -0.5f, 0, false},    {L"中央揃え[上]", 0, -0.5f, 0.5f, false},
    {L"右寄せ[上]", 0.5f, -0.5f, 1, false},     {L"左寄せ[中]", -0.5f, 0, 0, false},
    {L"中央揃え[中]", 0, 0, 0.5f, false},       {L"右寄せ[中]", 0.5f, 0, 1, false},
    {L"左寄せ[下]", -0.5f, 0.5f, 0, false},     {L"中央揃え[下]", 0, 0.5f, 0.5f, false},
    {L"右寄せ[下]", 0.5f, 0.5f, 1, false},      {L"縦書 上寄[右]", 0.5f, -0.5f, 0, true},
    {L"縦書 中央[右]", 0.5f, 0, 0.5f, true},    {L"縦書 下寄[右]", 0.5f, 0.5f, 1, true},
    {L"縦書 上寄[中]", 0, -0.5f, 0, true},      {L"縦書 中央[中]", 0, 0, 0.5f, true},
    {L"縦書 下寄[中]", 0, 0.5f, 1, true},       {L"縦書 上寄[左]", -0.5f, -0.5f, 0, true},
    {L"縦書 中央[左]", -0.5f, 0, 0.5f, true},   {L"縦書 下寄[左]", -0.5f, 0.5f, 1, true},
};

TextInput::TextInput()
    : ScriptEffect(kName, kKindInput, kMediaVideo),
      decoration(items, L"文字装飾", 0, listOf(kDecorations)),
      alignment(items, L"文字揃え", 0, listOf(kAlignments)) {
    // Decoration, alignment, "B" and "I" share one row.
    decoration.layout[0] = 0.0f, decoration.layout[1] = 0.4f;
    alignment.layout[0] = 0.4f, alignment.layout[1] = 0.8f;
    speed.notify = text.notify = individual.notify = fitLength.notify = 1;
    registerPresetColors();
    // Brings the hide flags in line with the initial value of `individual` right away.
    updateItemState();
}

bool TextInput::isSupportedFile(const std::wstring& path) const {
    size_t dot = path.find_last_of(L'.');
    // The last dot has to belong to the file name: in "a.b\readme" a separator follows it, so the
    // path has no extension.
    if (dot == std::wstring::npos || path.find_first_of(L"\\/", dot) != std::wstring::npos) return false;
    std::wstring extension = path.substr(dot + 1);
    for (auto& c : extension) c = wchar_t(towlower(c));
    return extension == L"txt";
}

// Only drawCharacters reads alongPath and only the single picture scrolls, so one of the two items
// is without effect in either mode and is hidden.
void TextInput::updateItemState() {
    alongPath.hide = individual.value ? 0 : 1;
    autoScroll.hide = individual.value ? 1 : 0;
}

// Returns false when the file cannot be opened or read, and `out` is then left as it was.
bool TextInput::loadTextFile(const std::wstring& path, std::wstring& out) {
    std::string bytes;
    try {
        System::File file;
        file.open(path, System::File::Read);
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file.handle(), &size)) return false;
        bytes.resize(size_t(size.QuadPart));
        if (!bytes.empty()) file.readBlock(bytes.data(), bytes.size());
    } catch (const std::exception&) {
        return false;
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);  // a BOM is no character of the text
    // The strict flag makes the call return 0 for bytes that are not valid UTF-8, and these are
    // read as ANSI instead. An empty file also gives 0, so it is told apart by bytes.empty(). The
    // second call can do without the flag, as the bytes have been checked.
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), nullptr, 0);
    if (length > 0 || bytes.empty()) {
        out.assign(size_t(length), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), out.data(), length);
    } else {
        out = System::fromAnsi(bytes);
    }
    return true;
}

std::wstring TextInput::expandScript(Render::RenderObject* context, std::wstring code) {
    // A leading "=" is short for printing a value: "=1+2" runs as "mes(1+2)".
    if (code.starts_with(L"=")) code = L"mes(" + code.substr(1) + L")";
    if (!context) return {};  // a measuring pass has no object for the code to run on
    // The script resource is created on first use, so text without blocks does not need one.
    if (!resource_) createResource();
    auto run = executeScript(*context, nullptr, System::toUtf8(code), "Effect::TextInput::expandScript");
    return run ? run->message() : std::wstring();
}

std::wstring TextInput::expandText(Render::RenderObject* context) {
    const std::wstring& source = text.text;
    // Each "<?" opens a block that ends at the first "?>" after it (no NUL inside); a "<?" without
    // an end stays text. A plain search: a pattern matcher walks such blocks recursively, and a
    // long one ran the thread out of stack. Every block runs in order, and each replaces every
    // copy of its whole text still in the result: a block written twice shows its first output.
    size_t open = source.find(L"<?");
    if (open == std::wstring::npos) return source;
    std::wstring expanded = source;
    for (size_t from = 0; open != std::wstring::npos; open = source.find(L"<?", from)) {
        size_t close = source.find(L"?>", open + 2);
        if (close == std::wstring::npos) break;
        // When there is no NUL, find returns npos, which is not below `close`, and the block goes
        // through. Otherwise the search resumes after the NUL.
        if (size_t nul = source.find(L'\0', open + 2); nul < close) {
            from = nul + 1;
            continue;
        }
        // Offsets refer to `source`, since replacing changes the lengths in `expanded`. For
        // "a<?=1?>b", open is 1, close 5 and from 7: the code is the 2 characters "=1" and the
        // replaced block is 6 long. Blocks that a script prints are not run, because the search
        // stays in `source`.
        from = close + 2;
        const std::wstring output = expandScript(context, source.substr(open + 2, close - open - 2));
        System::replaceAll(expanded, std::wstring_view(source).substr(open, from - open), output);
    }
    return expanded;
}

// Works for drawing and for measuring. With a null context the items give their first values,
// script blocks expand to nothing and p.time keeps its default.
std::unique_ptr<Media::TextDraw> TextInput::makeTextDraw(Render::RenderObject* context) {
    const Decoration& deco = kDecorations[std::clamp(decoration.value, 0, 6)];
    const Alignment& align = kAlignments[std::clamp(alignment.value, 0, 17)];
    Media::TextDraw::Params p;
    p.text = expandText(context);
    p.family = font.list->getLabel(font.value);
    p.size = float(numberOf(size, context));
    p.outlineRatio = deco.edge;
    p.shadowFactor = deco.shadow;
    p.round = deco.round;
    p.bold = bold.value;
    p.italic = italic.value;
    p.vertical = align.vertical;
    p.alignment = align.line;
    p.characterSpacing = float(numberOf(characterSpacing, context));
    p.lineSpacing = float(numberOf(lineSpacing, context));
    if (context && context->object)
        p.time = float(secondsOf(context->time - context->object->start, context->scene));
    p.speed = float(numberOf(speed, context));
    p.textColor = colorOf(textColor, context);
    // The plain style takes the text colour here, so the decoration colour has no effect on it.
    p.decorationColor = decoration.value == 0 ? p.textColor : colorOf(decorationColor, context);
    return std::make_unique<Media::TextDraw>(std::move(p));
}

// Text that script blocks would print does not count, as they expand to nothing without a context.
double TextInput::measureDisplayTime() {
    auto draw = makeTextDraw(nullptr);
    draw->layoutText(nullptr);
    return draw->displayTime;
}

EffectBase::Buffer TextInput::inputVideo(Render::RenderObject& context) {
    if (text.text.empty()) return {};
    auto draw = makeTextDraw(&context);
    // The layout has to run first: the margins, extents and atlas size read from here on are its
    // results.
    draw->layoutText(nullptr);
    const Alignment& row = kAlignments[std::clamp(alignment.value, 0, 17)];
    if (individual.value) {
        drawCharacters(context, *draw, row);
        // The characters have already been output one by one, so no picture is left to pass on.
        return {};
    }
    // Rounded up so that a partly covered pixel at the edge is kept: margins of 2.3 on both sides
    // of 100.5 give 105.1, hence 106 pixels.
    const double fullWidth = std::ceil(draw->marginLeft + draw->extentX + draw->marginRight);
    const double fullHeight = std::ceil(draw->marginTop + draw->extentY + draw->marginBottom);
    checkPictureSize(fullWidth, fullHeight);
    auto width = uint32_t(fullWidth), height = uint32_t(fullHeight);
    if (width == 0 || height == 0) return {};
    auto image = std::make_shared<Media::ResourceBuffer>(width, height);
    image->clear(0, 0, 0, 0);
    // Moves the centre point to the aligned edge or middle, so the text grows away from that point
    // as it gets longer.
    context.baseView.cx = float(width) * row.pivotX;
    context.baseView.cy = float(height) * row.pivotY;
    draw->draw(*image);
    return autoScroll.value ? scroll(context, std::move(image), row) : image;
}

// Shortens the picture in step with the time passed, across the columns for vertical text and down
// the rows otherwise. A height of 400 in a 10 second object has lost 100 rows after 2.5 seconds
// and 300 are left.
EffectBase::Buffer TextInput::scroll(Render::RenderObject& context, Buffer image, const Alignment& row) {
    if (!context.object) return image;
    double elapsed = secondsOf(context.time - context.object->start, context.scene);
    // The end frame is inclusive: frames 0 to 99 last 100 frames.
    double length = secondsOf(context.object->end - context.object->start + 1, context.scene);
    if (length <= 0) return image;
    auto width = int32_t(image->width), height = int32_t(image->height);
    if (row.vertical) {
        auto gone = int32_t(std::round(width * elapsed / length));
        if (gone >= width) return {};
        // The centre point set by inputVideo was for the full picture and is worked out again for
        // what remains.
        context.baseView.cx = float(width - gone) * row.pivotX;
        return image->createSubBuffer(width - gone, height, 0, 0);
    }
    auto gone = int32_t(std::round(height * elapsed / length));
    if (gone >= height) return {};
    context.baseView.cy = float(height - gone) * row.pivotY;
    return image->createSubBuffer(width, height - gone, 0, -gone);
}

void TextInput::drawCharacters(Render::RenderObject& context, Media::TextDraw& draw, const Alignment& row) {
    // Set before the pieces are copied from the context, so each of them carries the total.
    context.pieceCount = draw.characterIndex;
    checkPictureSize(std::ceil(draw.atlasWidth), std::ceil(draw.atlasHeight));
    auto atlasWidth = uint32_t(std::ceil(draw.atlasWidth)), atlasHeight = uint32_t(std::ceil(draw.atlasHeight));
    if (atlasWidth == 0 || atlasHeight == 0) return;
    Media::ResourceBuffer atlas(atlasWidth, atlasHeight);
    atlas.clear(0, 0, 0, 0);
    // Has to be set before the draw below, which fills the atlas the characters are cut from.
    draw.individual = true;
    draw.draw(atlas);

    auto boxWidth = int32_t(std::ceil(draw.marginLeft + draw.extentX + draw.marginRight));
    auto boxHeight = int32_t(std::ceil(draw.marginTop + draw.extentY + draw.marginBottom));
    context.baseView.cx = float(boxWidth) * row.pivotX;
    context.baseView.cy = float(boxHeight) * row.pivotY;
    // The corner of the text box relative to the aligned point: for a width of 200, pivots -0.5, 0
    // and 0.5 give 0, -100 and -200.
    float cornerX = -(0.5f + row.pivotX) * float(boxWidth), cornerY = -(0.5f + row.pivotY) * float(boxHeight);
    const Edit::Scene* scene = context.scene;
    const bool path = alongPath.value && context.object;
    float length = float(row.vertical ? boxHeight : boxWidth);
    // Avoids dividing by zero for an empty line; the huge length puts the characters practically
    // at the start of the path.
    if (length <= 1) length = 1000000;
    float across = row.vertical ? -(row.pivotX + 0.5f) * float(boxWidth) : -(row.pivotY + 0.5f) * float(boxHeight);
    // The object's placement at a fraction of its length.
    auto placementAt = [&](float fraction) {
        // Works on a copy, so looking up other moments leaves the context's own time alone.
        // Fraction 0 is the object's first frame and 1 its last, which makes its movement the path
        // for the text.
        Render::RenderObject at = context;
        const auto& object = *context.object;
        at.frame = object.start + int32_t((object.end - object.start) * fraction);
        at.time = object.start + (object.end - object.start) * double(fraction);
        at.setObject(context.object);
        return at.getOutputView();
    };
    draw.createCharacterBuffers(atlas, [&](std::unique_ptr<Media::ResourceBuffer> buffer, int32_t index, float time,
                                           float x, float y, float z) {
        Render::RenderObject piece = context;
        piece.pieceIndex = index;
        // Turns the character's time into whole frames, 0.5 seconds at 30 a second being 15. The
        // small addition keeps a product that falls just short of a whole number from losing a
        // frame.
        if (scene && scene->videoScale > 0)
            piece.frameOffset = int32_t(double(scene->videoRate) * time / scene->videoScale + 1e-9);
        piece.baseView.cx = piece.baseView.cy = piece.baseView.cz = 0;
        if (!path) {
            piece.baseView.x += cornerX + x;
            piece.baseView.y += cornerY + y;
            piece.baseView.z += z;
        } else {
            float size = float(row.vertical ? buffer->height : buffer->width);
            // x and y are taken as the character's centre, so this is its leading edge. With
            // length 200, size 20 and centre 50 it spans 40 to 60, the path fractions 0.2 to 0.3.
            float position = (row.vertical ? y : x) - size * 0.5f;
            auto from = placementAt(std::clamp(position / length, 0.0f, 1.0f));
            auto to = placementAt(std::clamp((position + size) / length, 0.0f, 1.0f));
            // The character follows the line between the placements at its two edges. If they
            // coincide, as for an object at rest, atan2(0, 0) gives 0 and nothing is turned.
            float angle = std::atan2(to.y - from.y, to.x - from.x);
            float offsetX = row.vertical ? across + x : 0, offsetY = row.vertical ? 0 : across + y;
            // Vertical text already runs downwards, so a path straight down, at 90 degrees, must
            // leave the sideways offset unturned.
            float turn = row.vertical ? angle - 1.5707964f : angle;
            piece.baseView.x = from.x + offsetX * std::cos(turn) - offsetY * std::sin(turn);
            piece.baseView.y = from.y + offsetX * std::sin(turn) + offsetY * std::cos(turn);
            piece.baseView.z = from.z + z;
            piece.baseView.rz += angle * 57.295776f;
            piece.positionSkip = 1;  // the placement holds the object's own position
        }
        Buffer image(std::move(buffer));
        image = piece.filterVideo(std::move(image), this, &context);
        // The filters may leave no picture, and the character is then skipped.
        if (image) piece.outputVideo(image);
    });
    // inputVideo returns no picture in this mode, so the context is told here that the object was
    // drawn.
    context.drawn = 1;
    context.drawOutputAnchor(path ? 0 : boxWidth, path ? 0 : boxHeight);
}

// Sets the object's length to the time the text takes to appear. It applies only while the speed
// has no movement, since the measurement uses its first value alone, and only to objects without
// sections.
bool TextInput::fitTextLength(ItemEvent& event) {
    if (!fitLength.value || speed.movement != EffectService::noMove() || !event.object ||
        !event.object->sections.empty() || !event.section || !event.section->scene)
        return false;
    const double shown = measureDisplayTime();
    if (shown <= 0) return false;
    Edit::Scene& scene = *event.section->scene;
    const bool edgeDrag = event.type == ItemEvent::kStartMoved || event.type == ItemEvent::kEndMoved;
    // Recorded before the resize, so the undo step holds the old length.
    if (auto* undo = System::Singleton<Undo::UndoService>::instance(); undo && !edgeDrag) {
        undo->begin(*event.section);
        undo->pushObjectUpdate(event.object);
    }
    event.section->objectLists = event.section->timeControlWindow = event.section->objectChanged = 1;
    // 2 seconds at 30000/1001 are 59.94, cut to 59 frames. The upper limit keeps the cast to int
    // in range, and the resize asks for at least 1 frame.
    const double frames = std::min(double(scene.videoRate) * shown / scene.videoScale + 1e-9, 2147483647.0);
    scene.resizeObjectLength(*event.object, std::max(1, int(frames)), event.type == ItemEvent::kStartMoved);
    scene.markObjectChanged(*event.object);
    return true;
}

bool TextInput::onItemEvent(ItemEvent& event) {
    switch (event.type) {
        case ItemEvent::kItemSetByPlugin: {
            std::lock_guard lock(mutex_);
            displayName_.clear();
            return true;
        }
        case ItemEvent::kItemEdited: {
            // The switch changes neither the text nor its timing, so the name cache and the length
            // stay as they are.
            if (event.item == &individual) {
                if (auto* section = event.section)
                    section->objectLists = section->timeControlWindow = section->colorWindow =
                        section->panelRebuild = 1;
                return true;
            }
            {
                // The inner block frees the mutex before fitTextLength, so measuring and resizing
                // do not run under the lock that getDisplayName takes.
                std::lock_guard lock(mutex_);
                displayName_.clear();
            }
            return fitTextLength(event);
        }
        case ItemEvent::kStartMoved:
        case ItemEvent::kEndMoved:
            return fitTextLength(event);
        case ItemEvent::kFileDropped: {
            // Loaded into a local first, so a failed read leaves the current text untouched.
            std::wstring loaded;
            if (!loadTextFile(event.path, loaded)) {
                Dialog::postError(L"ファイルの読み込みに失敗しました");
                return false;
            }
            text.text = std::move(loaded);
            std::lock_guard lock(mutex_);
            displayName_.clear();
            return true;
        }
        default:
            return false;
    }
}

std::wstring TextInput::getDisplayName() const {
    const std::wstring& source = text.text;
    if (source.empty()) {
        auto* translate = System::Singleton<Translate::TranslateService>::instance();
        return translate && Translate::active ? translate->translateEffect(kName, kName) : kName;
    }
    std::lock_guard lock(mutex_);
    // The full source is compared as well, so a text changed without an event does not show an old
    // name.
    if (!displayName_.empty() && displayNameSource_ == source) return displayName_;
    // Looks for control characters, line breaks among them, which would spoil a one-line name.
    bool control = std::any_of(source.begin(), source.end(), [](wchar_t c) { return c < 0x20; });
    if (source.size() > 100)
        displayName_ = source.substr(0, 100) + L"...";
    else
        displayName_ = source;
    if (control) {
        // Line feeds become the return symbol and other control characters a space, so a CR LF
        // pair shows as a space and the symbol.
        for (auto& c : displayName_) {
            if (c == L'\n')
                c = 0x23CE;
            else if (c < 0x20)
                c = L' ';
        }
    }
    displayNameSource_ = source;
    return displayName_;
}

}  // namespace Effect
