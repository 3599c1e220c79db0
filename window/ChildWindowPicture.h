#pragma once
// The picture of a native child window (a shell view, a plug-in's window) drawn into the
// Direct2D target of the window it lives in, at its place. Where the system shows child windows
// over the target's picture this is hidden under the child itself; where it shows the target's
// picture over them (the child is painted but never seen), it is what the user sees, while input
// still goes to the child. The first drawings find out which: they put one mark into the target's
// picture and another into the child's own drawing at the child's middle, and read the screen
// back there. The child's mark seen: nothing more is drawn. The target's mark seen: the picture
// stays. Neither seen (the window lays its picture beside the children it clips, and nothing draws
// their place on the screen): the child is left unclipped (WS_EX_TRANSPARENT), so the window's
// picture reaches its place, and the reads begin again. The child's repaints redraw the picture.
#include <d2d1_1.h>
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/Timer.h"
#include "media/RenderTarget.h"
#include "window/Subclass.h"

namespace Window {

class ChildWindowPicture {
public:
    // repaint: draws the owner again (in a draw scope of its own), which calls draw.
    explicit ChildWindowPicture(std::function<void()> repaint);
    ~ChildWindowPicture();
    ChildWindowPicture(const ChildWindowPicture&) = delete;
    ChildWindowPicture& operator=(const ChildWindowPicture&) = delete;

    // Draws the child's picture at (x, y) of the drawing's current origin, inside an open draw.
    void draw(Media::RenderTarget& drawing, HWND child, float x, float y);
    // The child changed beyond its own paints (it navigated, made new windows): drawn again soon.
    void changed();

    // The child and its shown descendants printed into a 32-bit top-down picture of the child's
    // window size (its own paint, as WM_PRINT asks for it); false when nothing could be printed.
    static bool print(HWND child, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);

private:
    void watch(HWND window);
    void mark(Media::RenderTarget& drawing, float x, float y, int32_t w, int32_t h);
    void eraseChildMark();
    void check();
    void decide(bool covered);

    enum class Cover { Unknown, Covered, Shown };

    std::function<void()> repaint_;
    Cover cover_ = Cover::Unknown;
    int32_t probes_ = 0;  // reads that saw neither mark
    HWND child_ = nullptr;
    HWND marked_ = nullptr;  // the window that holds the child's mark, and where
    RECT markRect_{};
    HWND unclipped_ = nullptr;  // the child left unclipped by its window, so its picture is seen
    std::map<HWND, std::unique_ptr<Subclass>> watched_;
    System::Timer redraw_, probe_;
    bool printing_ = false;
};

}  // namespace Window
