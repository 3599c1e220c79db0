#pragma once
// The column of layer headers at the timeline's left edge: one row per visible layer with its
// name, state colour and lock mark. It makes layers current, hides them with a click, selects a
// layer's objects with Ctrl+click, moves layers by dragging (one undo step), and offers the
// layer menu: lock, show, rename, show/hide others, insert, delete and the row height.
#include <cstdint>
#include <functional>
#include <string>

#include "core/EventService.h"
#include "window/WindowControlRenderTarget.h"

namespace Edit {
class Layer;
}

namespace Window {
class PopupMenu;
}

namespace Component {

class EditComponent;

class EditLayerHeaderControl : public Window::WindowControlRenderTarget, public Event::EventInstance {
public:
    EditLayerHeaderControl(EditComponent& owner, Window::WindowControl& parent, int32_t width);
    ~EditLayerHeaderControl() override;

    // The layer's name, or "Layer" (in the chosen language) and the 1-based number.
    static std::wstring displayName(const Edit::Layer& layer, int32_t index);

    void setLayerHeight(int32_t height);
    // Changes the hovered layer, reporting the old row and then the new one; false when unchanged.
    bool setHoverLayer(int32_t layer);
    int32_t hoverLayer() const { return hover_; }
    void paintLayer(int32_t layer);
    void buildMenu(Window::PopupMenu& menu, int32_t layer);

    void renameLayer(int32_t layer);
    void insertLayer(int32_t layer);
    void deleteLayer(int32_t layer);
    void toggleOtherLayers(int32_t layer);

    void procPaint() override;
    void procMouseMove(int32_t x, int32_t y) override;
    void procMouseDrag(int32_t x, int32_t y) override;
    bool procDragKey(UINT key) override;
    void procKeyRelease() override;
    void procLButtonDown(int32_t x, int32_t y) override;
    void procLButtonUp(int32_t x, int32_t y) override;
    void procRButtonDown(int32_t x, int32_t y) override;
    void procMouseLeave() override;
    void procCaptureEnd() override;
    void procDragCancel() override { procCaptureEnd(); }
    void procMouseWheel(int32_t x, int32_t y, int32_t delta) override;
    void procContextMenu(int32_t x, int32_t y) override;
    void procMouseHover() override;

    std::function<void(int32_t)> hoverChanged;

private:
    int32_t layerAt(int32_t y) const;
    void clearHover();
    void paintRow(int32_t layer);
    void makeCurrent(int32_t layer);

    EditComponent& owner_;
    int32_t rowHeight_ = 24, textOffset_ = 0;
    int32_t hover_ = -1;
    bool dragging_ = false;
};

}  // namespace Component
