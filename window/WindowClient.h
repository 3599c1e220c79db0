#pragma once
// A tool window: a receiver docked in one of the main window's five areas, floating in a window
// of its own, or hidden; placed by fractions of the dock area that its layout group
// "Window.<name>" keeps in the user settings file. That name is also its key in the window
// service's registry. A grouped client shares its place with the other members of its area's
// group under a tab strip.
#include <cstdint>
#include <memory>
#include <string>

#include "core/Config.h"
#include "core/WindowMouse.h"

namespace Media {
class RenderTargetWindow;
}

namespace Window {

class PopupMenu;
class WindowFloating;
class WindowGroupTab;
class WindowService;

// Fractions of the dock area and placement, as stored in "Window.<name>".
struct ClientLayout {
    float left = 0, top = 0, right = 0, bottom = 0;
    int32_t area = 0;  // 0 left, 1 right, 2 top, 3 bottom, 4 centre
    int32_t hide = 0, group = 0, floating = 0;
    int32_t x = 0, y = 0, w = 0, h = 0, zoom = 0;

    // Edge by index: 0 left, 1 top, 2 right, 3 bottom.
    float& edge(int index) { return index == 0 ? left : index == 1 ? top : index == 2 ? right : bottom; }
    float edge(int index) const { return const_cast<ClientLayout*>(this)->edge(index); }
};

class WindowClient : public WindowMouse {
public:
    struct DefaultLayout {
        float left, top, right, bottom;
        int32_t area;
        bool visible;
    };
    static constexpr int32_t kHiddenPosition = 65536;

    // name: the layout group's name after "Window." ("edit" gives "Window.edit").
    WindowClient(const std::wstring& title, const std::string& name, const DefaultLayout& defaults,
                 int32_t detachMode);
    ~WindowClient() override;

    virtual void procPaint() {}
    virtual void procMove() {}
    // Fills a context menu; the default adds the window placement submenu.
    virtual void buildContextMenu(PopupMenu& menu);
    virtual std::wstring getTitle();
    virtual std::wstring getShortTitle() { return getTitle(); }
    virtual void setVisible(bool visible);
    // Shows a hidden client as the Display menu does, through the window service: docked, room
    // is made in its area; floating, its window comes up in front and takes the keys.
    void showInLayout();
    // The width in pixels below which the window's contents no longer fit; a side area of the
    // dock keeps its strip at least that wide while the rest of the dock stays as wide.
    virtual int32_t leastWidth() const { return 0; }
    // Rebuilds the client after it went afloat or docked back and returns the client now in
    // its place. A tool window that is a singleton destroys itself and builds a new one (which
    // creates its floating window or joins the dock); the default rebuilds this one in place.
    virtual WindowClient* recreateClient();
    void procContextMenu(int32_t x, int32_t y) override;

    // Floats the client in its own window or docks it back; returns the rebuilt client.
    WindowClient* setFloating(bool floating);
    void setArea(int32_t area);
    // Takes the group tab strip off the top of the rectangle, or frees the strip when the client
    // is hidden (null), ungrouped or floating.
    void updateGroupTab(Rect* rect);
    WindowFloating* floatingWindow() const { return floating_.get(); }
    WindowGroupTab* groupTab() const { return groupTab_.get(); }
    int32_t groupTabHeight() const;
    // The target of the window the client lives in: its floating window's or the main window's.
    Media::RenderTargetWindow& renderTarget();

    void updateLayout(bool forced);
    bool isHidden() const { return layout.hide != 0; }
    const std::wstring& title() const { return title_; }
    // The settings key "Window.<name>".
    const std::string& section() const { return section_; }
    const Rect& rect() const { return rect_; }
    int32_t detachMode() const { return detachMode_; }

    ClientLayout layout;

private:
    void releaseKeyboard();
    void attachWindow();
    void leaveGroup();

    WindowService* service_;
    std::unique_ptr<WindowFloating> floating_;
    std::unique_ptr<WindowGroupTab> groupTab_;
    std::wstring title_;
    std::string section_;
    Rect rect_{kHiddenPosition, kHiddenPosition, 0, 0};  // nowhere until laid out
    int32_t detachMode_;
    System::Config config_;
};

}  // namespace Window
