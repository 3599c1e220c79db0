#pragma once
// The text object "テキスト": lays out and draws its text with the chosen font, size, spacing,
// decoration and alignment, reveals the characters at a display speed, scrolls the text away over
// the object's length, or draws every character as an object of its own (optionally along the
// object's path). "<? ?>" blocks in the text are script code whose output replaces them.
#include <memory>
#include <mutex>
#include <string>

#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemText.h"
#include "script/ScriptEffect.h"

namespace Media {
class TextDraw;
}

namespace Effect {

class TextInput : public ScriptEffect {
public:
    static constexpr wchar_t kName[] = L"テキスト";

    // One row of the decoration list: outline width per font size, shadow strength, round joins.
    struct Decoration {
        const wchar_t* label;
        float edge, shadow;
        bool round;
    };
    // One row of the alignment list: pivot of the box from its centre, line alignment, vertical.
    struct Alignment {
        const wchar_t* label;
        float pivotX, pivotY, line;
        bool vertical;
    };
    static const Decoration kDecorations[7];
    static const Alignment kAlignments[18];

    TextInput();
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<TextInput>(); }

    Buffer inputVideo(Render::RenderObject& context) override;
    std::wstring getDisplayName() const override;
    bool onItemEvent(ItemEvent& event) override;
    bool isSupportedFile(const std::wstring& path) const override;
    void updateItemState() override;

    // The text of a file: UTF-8 when its bytes are valid UTF-8, else the system code page.
    static bool loadTextFile(const std::wstring& path, std::wstring& text);
    // The text with its script blocks replaced by what they output.
    std::wstring expandText(Render::RenderObject* context);
    // The text drawing of the items at the context's time (first values and time 0 without one).
    std::unique_ptr<Media::TextDraw> makeTextDraw(Render::RenderObject* context);
    // The moment the last character is shown, from a measuring pass without context.
    double measureDisplayTime();
    // With "オブジェクトの長さを自動調節" on and a fixed display speed, the object of a single
    // section takes the length its text needs to appear; false when nothing was resized.
    bool fitTextLength(ItemEvent& event);

    EffectItemNumber size{items, L"サイズ", 40, 1, 1000, 0.01};
    EffectItemNumber characterSpacing{items, L"字間", 0, -500, 500, 0.01};
    EffectItemNumber lineSpacing{items, L"行間", 0, -500, 500, 0.01};
    EffectItemNumber speed{items, L"表示速度", 0, 0, 100, 0.01};
    EffectItemFontSelect font{items, L"フォント"};
    EffectItemColor textColor{items, L"文字色", 0xffffff};
    EffectItemColor decorationColor{items, L"影・縁色", 0x000000};
    EffectItemSelectButton decoration;
    EffectItemSelectButton alignment;
    EffectItemCheckButton bold{items, L"B", false};
    EffectItemCheckButton italic{items, L"I", false};
    EffectItemText text{items, L"テキスト"};
    EffectItemCheck individual{items, L"文字毎に個別オブジェクト", false};
    EffectItemCheck autoScroll{items, L"自動スクロール", false};
    EffectItemCheck alongPath{items, L"移動座標上に表示", false};
    EffectItemCheck fitLength{items, L"オブジェクトの長さを自動調節", false};

private:
    std::wstring expandScript(Render::RenderObject* context, std::wstring code);
    Buffer scroll(Render::RenderObject& context, Buffer image, const Alignment& row);
    void drawCharacters(Render::RenderObject& context, Media::TextDraw& draw, const Alignment& row);

    mutable std::wstring displayName_;
    mutable std::wstring displayNameSource_;  // the text the cached name was made from
    mutable std::mutex mutex_;
};

}  // namespace Effect
