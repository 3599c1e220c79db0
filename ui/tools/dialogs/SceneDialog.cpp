// The scene dialog as a dialog of the framework: its rows, the swatch it paints for the
// background colour and the output-size hints that follow the resolution being typed.
#include "project/SceneDialog.h"

#include <cwchar>

#include "core/Text.h"
#include "project/FrameRate.h"
#include "project/Scene.h"
#include "media/RGB8.h"
#include "ui/tools/dialogs/SettingItems.h"

namespace Dialog {
namespace {

// Adds live feedback to the dialog. exec sets the three item pointers before the window is
// created, and the handlers use them to repaint the swatch and refresh the size hints while the
// user types.
class SceneDialogWindow : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;

    bool procMessage(HWND, UINT message, WPARAM w, LPARAM l) override {
        // The swatch is owner-drawn, so its drawing is claimed by returning true. Text changes are
        // only observed and return false, which leaves them unhandled.
        if (message == WM_DRAWITEM && color && reinterpret_cast<const DRAWITEMSTRUCT*>(l)->hwndItem == color->swatch) {
            paintSwatch(*reinterpret_cast<const DRAWITEMSTRUCT*>(l));
            return true;
        }
        if (message == WM_COMMAND && HIWORD(w) == EN_CHANGE) textChanged(HWND(l));
        return false;
    }

    DialogItemColor* color = nullptr;
    DialogItemImageSize* resolution = nullptr;
    DialogItemImageSize* outputSize = nullptr;

private:
    // A colour with alpha above 0 is filled solid. Alpha 0 means transparent and is shown as light
    // grey with a diagonal line.
    void paintSwatch(const DRAWITEMSTRUCT& draw) const {
        const RECT& r = draw.rcItem;
        bool opaque = color->color.a > 0;
        Media::RGB8 bytes = Media::RGB8::fromFloat(color->color.r, color->color.g, color->color.b);
        HBRUSH brush = CreateSolidBrush(opaque ? RGB(bytes.r, bytes.g, bytes.b) : RGB(240, 240, 240));
        FillRect(draw.hDC, &r, brush);
        DeleteObject(brush);
        if (opaque) return;
        HGDIOBJ old = SelectObject(draw.hDC, GetStockObject(BLACK_PEN));
        MoveToEx(draw.hDC, r.left, r.top, nullptr);
        LineTo(draw.hDC, r.right, r.bottom);
        // The previous pen goes back into the device context, which belongs to the sender of the
        // message. The black pen is a stock object and needs no deletion.
        SelectObject(draw.hDC, old);
    }

    void textChanged(HWND field) {
        System::RGBA typed{};
        // Half-typed text that does not parse leaves the last valid colour and the swatch as they
        // were.
        if (color && field == color->control && DialogItemColor::parse(DialogItem::controlText(field), typed)) {
            color->color = typed;
            InvalidateRect(color->swatch, nullptr, TRUE);
            // Paints at once instead of waiting for the next paint message, so the swatch keeps up
            // with typing.
            UpdateWindow(color->swatch);
        }
        int32_t width = 0, height = 0;
        // Runs for a change in any field, but only when both resolution numbers can be read. The
        // cue texts alone change, never a typed output size.
        if (resolution && outputSize && !outputSize->required && resolution->readCurrent(width, height))
            outputSize->setCueTexts(std::to_wstring(width), std::to_wstring(height));
    }
};

}  // namespace

// Only name may be null, which leaves out its row; the other value pointers are dereferenced.
// Nothing is written back unless the dialog ends with OK. With outputOnly the scene rows are shown
// disabled, and only the output size and the audio choice are returned.
bool SceneDialog::exec(std::wstring* name, int32_t* width, int32_t* height, int32_t* videoRate, int32_t* videoScale,
                       int32_t* audioRate, System::RGBA* background, int32_t* outputWidth, int32_t* outputHeight,
                       bool* audioOutput, bool outputOnly, HWND owner) {
    SceneDialogWindow dialog(caption);
    DialogItemText* nameItem = name ? dialog.addNameText(*name, true) : nullptr;
    dialog.resolution = dialog.addImageSize(L"解像度", *width, *height);
    dialog.resolution->maximumPixels = Edit::Scene::kMaxPixels;
    // Kept apart from rate, which the field overwrites. After OK, rate is compared with shownRate
    // passed through text and back, because an untouched field returns the number its text stands
    // for and not the full quotient. For 30000/1001 the two can differ in the last digits.
    const double shownRate = Edit::getFrameRateValue(*videoRate, *videoScale);
    double rate = shownRate;
    DialogItemNumber* rateItem = dialog.addNumber(L"フレームレート", 0.001, 1000.0, &rate);
    DialogItemInteger* audioItem = dialog.addItemInteger(L"サンプリングレート", *audioRate, 1, 3072000);
    dialog.color = dialog.add<DialogItemColor>(L"背景色", *background);
    dialog.color->cueText = L"透明";
    dialog.addSeparator();
    dialog.outputSize = dialog.addImageSize(L"出力リサイズ", *outputWidth, *outputHeight);
    // The output size may stay blank, so its fields show the scene's own size as cues, which
    // textChanged later keeps up to date.
    dialog.outputSize->required = false;
    dialog.outputSize->maximumPixels = Edit::Scene::kMaxPixels;
    dialog.outputSize->widthCue = std::to_wstring(*width);
    dialog.outputSize->heightCue = std::to_wstring(*height);
    DialogItemListBox* audioList = dialog.addListBox(L"音声出力", *audioOutput ? 1 : 0);
    audioList->addItem(L"しない");
    audioList->addItem(L"する");
    dialog.message = L"出力設定はファイル出力時に適用されます";
    if (outputOnly)
        for (DialogItem* item : {static_cast<DialogItem*>(nameItem), static_cast<DialogItem*>(dialog.resolution),
                                 static_cast<DialogItem*>(rateItem), static_cast<DialogItem*>(audioItem),
                                 static_cast<DialogItem*>(dialog.color)})
            if (item) item->enabled = false;

    if (!dialog.create(0, owner)) return false;
    *outputWidth = dialog.outputSize->widthValue;
    *outputHeight = dialog.outputSize->heightValue;
    *audioOutput = audioList->selected != 0;
    // The disabled rows are not copied back, so name, resolution, rates and background keep the
    // caller's values.
    if (outputOnly) return true;
    if (nameItem) *name = nameItem->text;
    *width = dialog.resolution->widthValue;
    *height = dialog.resolution->heightValue;
    // An untouched rate keeps its exact fraction: a rate without a preset (30000/1001 when the
    // presets lack it) would otherwise come back as its rounded decimal.
    if (rate != std::wcstod(System::formatDouble(shownRate).c_str(), nullptr))
        Edit::findFrameRate(*videoRate, *videoScale, rate);
    *audioRate = audioItem->value;
    *background = dialog.color->color;
    return true;
}

// Runs exec on a copy, so values is replaced as a whole after OK and is untouched otherwise. A
// null title keeps the present caption. Without withName the name row is missing and the copy
// carries the old name through. The audio setting is stored as an integer and passes through a
// bool on the way.
bool SceneDialog::show(const wchar_t* title) {
    if (title) caption = title;
    Values v = values;
    bool audio = v.outputAudio != 0;
    if (!exec(withName ? &v.name : nullptr, &v.width, &v.height, &v.videoRate, &v.videoScale, &v.audioRate,
              &v.background, &v.outputWidth, &v.outputHeight, &audio, false, nullptr))
        return false;
    v.outputAudio = audio ? 1 : 0;
    values = v;
    return true;
}

}  // namespace Dialog
