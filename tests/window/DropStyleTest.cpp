// Files dragged from the shell through the drop target, and the style brushes of a window.
#include <d2d1_1.h>
#include <shlobj.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstring>

#include "WindowTestSupport.h"
#include "core/ComInterface.h"
#include "media/Direct2DService.h"
#include "window/DropTarget.h"
#include "window/StyleBitmapList.h"
#include "window/StyleBrushList.h"
#include "window/ToolTips.h"

namespace {

using Microsoft::WRL::ComPtr;
using TestSupport::MainWindow;
using Log = std::vector<std::string>;

// What the shell hands over in a drag: CF_HDROP with paths, or only text.
class DragData : public System::ComInterface<IDataObject> {
public:
    explicit DragData(std::vector<std::wstring> files) : files_(std::move(files)) {}
    // An empty file list stands for the text-only drag, so CF_HDROP is refused then too. tymed is
    // a set of flags, hence the bit test: a caller may offer several media as long as global
    // memory is among them.
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        return !files_.empty() && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
        // Counts UTF-16 units: one null after each path and one more that ends the list. The two
        // eight-character paths of the test give 1 + 9 + 9 = 19.
        size_t chars = 1;
        for (auto& f : files_) chars += f.size() + 1;
        // GHND gives movable, zero-filled memory, so the header fields not set below (the drop
        // point and its flag) read as zero.
        HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
        auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
        // pFiles is a byte offset from the start of the header, not a pointer. The list starts
        // straight after the header, where out points.
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        auto* out = reinterpret_cast<wchar_t*>(drop + 1);
        // The comma joins two steps per path: copy the text, then write its null and step past it.
        // After the loop, out stands where the closing null of the list belongs.
        for (auto& f : files_) out = std::copy(f.begin(), f.end(), out), *out++ = 0;
        *out = 0;
        GlobalUnlock(memory);
        *medium = {TYMED_HGLOBAL, {nullptr}, nullptr};
        // With no release object in the medium, ownership of the memory passes to the caller, who
        // frees it with ReleaseStgMedium.
        medium->hGlobal = memory;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    std::vector<std::wstring> files_;
};

// Writes each call into a log shared between receivers, under its own name, so a test can check
// the order of calls across several of them.
class FileReceiver : public Window::WindowMouse {
public:
    FileReceiver(Log& log, std::string name, Window::Rect rect, bool accept)
        : WindowMouse(Window::WindowService::mainWindow(), rect_, 101), rect_(rect), log_(log), name_(std::move(name)),
          accept_(accept) {
        acceptsFiles = true;
    }
    // The answer decides the effect reported to the drag source: the test below expects copy where
    // this returns true and none where it returns false.
    bool procFileDragOver(int32_t, int32_t, Window::DropRecord& record) override {
        log_.push_back(name_ + ":over " + std::to_string(record.files.size()));
        return accept_;
    }
    // Logs the first path only, so the list must not be empty. Each wide character is narrowed to
    // a char, which keeps the text right for ASCII paths such as those used here.
    bool procFileDrop(int32_t, int32_t, Window::DropRecord& record) override {
        log_.push_back(name_ + ":drop " + std::string(record.files[0].begin(), record.files[0].end()));
        return accept_;
    }
    void procFileDragLeave() override { log_.push_back(name_ + ":leave"); }

    Window::Rect rect_;

private:
    // Held by reference, so the log must outlive the receiver; the test declares it first.
    Log& log_;
    std::string name_;
    bool accept_;
};

// IDropTarget takes its points in screen coordinates, while the receivers are laid out in the
// window's client area.
POINTL screenPoint(const MainWindow& w, int x, int y) {
    POINT p{x, y};
    ClientToScreen(w.hwnd(), &p);
    return {p.x, p.y};
}

TEST(DropTarget, FilesReachTheReceiverUnderThePointerAndTextIsRefused) {
    MainWindow w;
    Log log;
    FileReceiver taker(log, "T", {0, 0, 100, 100}, true), refuser(log, "R", {200, 0, 100, 100}, false);
    ComPtr<IDropTarget> target(new Window::DropTarget(w.hwnd()));
    ComPtr<IDataObject> files(new DragData({L"C:\\a.png", L"C:\\b.png"})), text(new DragData({}));

    // The effect goes in as what the source allows and comes out as what the target takes. It is
    // set to copy before a call whose refusal is checked, so that none can only come from that
    // call.
    DWORD effect = DROPEFFECT_COPY;
    // Refusing the data is not an error: the call succeeds, the effect turns to none and no
    // receiver hears of it.
    EXPECT_TRUE(SUCCEEDED(target->DragEnter(text.Get(), 0, screenPoint(w, 10, 10), &effect)));
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    EXPECT_TRUE(log.empty());

    effect = DROPEFFECT_COPY;
    target->DragEnter(files.Get(), 0, screenPoint(w, 10, 10), &effect);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    effect = DROPEFFECT_COPY;
    // DragOver carries no data object, so the two files the second receiver logs must have been
    // kept since DragEnter.
    target->DragOver(0, screenPoint(w, 210, 10), &effect);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    target->DragOver(0, screenPoint(w, 20, 20), &effect);
    target->Drop(files.Get(), 0, screenPoint(w, 20, 20), &effect);
    // A receiver gets its leave before the next one gets its over, and a drop is followed by a
    // leave as well. Drop adds no further over of its own.
    EXPECT_EQ(log, (Log{"T:over 2", "T:leave", "R:over 2", "R:leave", "T:over 2", "T:drop C:\\a.png", "T:leave"}));
}

// Brushes drawn into a small bitmap and read back.
class StyleBrushes : public ::testing::Test {
protected:
    void SetUp() override {
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic));
        ASSERT_TRUE(wic);
        wic->CreateBitmap(4, 1, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bitmap);
        auto* d2d = System::Singleton<Media::Direct2DService>::instance()->factory();
        ASSERT_TRUE(SUCCEEDED(d2d->CreateWicBitmapRenderTarget(bitmap.Get(), D2D1::RenderTargetProperties(), &target)));
        // Direct2D brushes belong to the render target that made them, so the list needs its
        // target before a test asks for a brush.
        list.setTarget(target.Get());
    }
    // The settings are one object for the whole process, and a brush is made once and then reused.
    // Set a colour before the first request for its brush.
    void setColor(const char* key, const char* value) {
        style().getOrCreateValue("Color", key).text = value;
    }
    static System::IniFile& style() { return System::Singleton<Setting::SettingService>::instance()->styleConfig(); }
    // Fills pixel i with brush i and returns the pixels as 0xRRGGBB.
    std::vector<uint32_t> draw(std::vector<ID2D1Brush*> brushes) {
        target->BeginDraw();
        // The bitmap is four pixels wide and one high, so a call can show at most four brushes.
        for (size_t i = 0; i < brushes.size(); ++i) target->FillRectangle(D2D1::RectF(float(i), 0, float(i + 1), 1), brushes[i]);
        // Direct2D may hold drawing back and report its errors only here, so the pixels are read
        // after EndDraw.
        EXPECT_TRUE(SUCCEEDED(target->EndDraw()));
        uint8_t pixels[16] = {};
        WICRect all{0, 0, 4, 1};
        bitmap->CopyPixels(&all, 16, 16, pixels);
        std::vector<uint32_t> out;
        // Bytes lie in the order blue, green, red, alpha. Opaque red is 00 00 FF FF, which becomes
        // 0xFF0000; alpha is dropped.
        for (size_t i = 0; i < brushes.size(); ++i)
            out.push_back(uint32_t(pixels[i * 4 + 2]) << 16 | uint32_t(pixels[i * 4 + 1]) << 8 | pixels[i * 4]);
        return out;
    }

    ComPtr<IWICImagingFactory> wic;
    ComPtr<IWICBitmap> bitmap;
    ComPtr<ID2D1RenderTarget> target;
    // Declared after the target, so it is destroyed before it.
    Window::StyleBrushList list;
};

TEST_F(StyleBrushes, OneOrTwoColourKeysAndFlatGradients) {
    // Two colours are picked by index 0 and 1. A key with a single colour gives that colour for
    // index 1 too, as LevelMeterRed shows.
    setColor("LevelMeterGreen", "00FF00,FF0000");
    setColor("LevelMeterRed", "0000FF");
    setColor("ObjectVideo", "4A5E9E");
    // The cast is unchecked and relies on this key yielding a linear gradient brush. One colour
    // makes the gradient flat, so the fourth pixel has that exact colour wherever it lies along
    // the axis.
    auto* gradient = static_cast<ID2D1LinearGradientBrush*>(list.brush("ObjectVideo"));
    gradient->SetStartPoint({0, 0});
    gradient->SetEndPoint({4, 0});
    EXPECT_EQ(draw({list.brush("LevelMeterGreen", 0), list.brush("LevelMeterGreen", 1), list.brush("LevelMeterRed", 1),
                    gradient}),
              (std::vector<uint32_t>{0x00FF00, 0xFF0000, 0x0000FF, 0x4A5E9E}));
}

TEST_F(StyleBrushes, MadeOnceAndOnlyWhenUsed) {
    ID2D1Brush* first = list.brush("Background");
    EXPECT_EQ(list.brush("Background"), first);
    EXPECT_TRUE(list.created(Window::StyleBrushList::indexOf("Background")));
    // Looking up an index does not make the brush.
    EXPECT_FALSE(list.created(Window::StyleBrushList::indexOf("Anchor")));
    EXPECT_EQ(Window::StyleBrushList::indexOf("Border", 1), 9u);
}

TEST_F(StyleBrushes, AMissingColourFailsUntilItIsThere) {
    std::string kept = style().getOrCreateValue("Color", "Text").text;
    style().getOrCreateValue("Color", "Text").text.clear();
    try {
        list.brush("Text");
        ADD_FAILURE() << "a brush without colour";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("ini file parameter invalid format(RGB) or undefined."), std::string::npos);
    }
    // A failed attempt must not count as created, or the retry below would not read the restored
    // colour.
    EXPECT_FALSE(list.created(Window::StyleBrushList::indexOf("Text")));
    // Puts the shared setting back for later tests. If there was no colour before, it gets the one
    // the pixel check expects.
    style().getOrCreateValue("Color", "Text").text = kept.empty() ? "E0E0E0" : kept;
    EXPECT_EQ(draw({list.brush("Text")}), (std::vector<uint32_t>{0xE0E0E0}));
}

TEST(ToolTip, StaysHidesOnMoveOrTimesOutAndStaysOnScreen) {
    MainWindow w;
    using Window::ToolTips;
    // The last argument sets how the tip ends: 0 lets it outlast this move, -1 ends it at the next
    // move, and a positive number is a time in milliseconds.
    ToolTips::show({100, 100}, L"保存", 0);
    w.sendAt(WM_MOUSEMOVE, 301, 201);
    EXPECT_TRUE(ToolTips::shown());
    ToolTips::show({100, 100}, L"保存", -1);
    w.sendAt(WM_MOUSEMOVE, 302, 202);
    EXPECT_FALSE(ToolTips::shown());
    ToolTips::show({100, 100}, L"保存", 200);
    // waits for the timer's hide; a loaded machine may serve a 200 ms timer late, so the deadline is generous
    for (ULONGLONG end = GetTickCount64() + 10000; GetTickCount64() < end && ToolTips::shown(); Sleep(20)) MainWindow::pump();
    EXPECT_FALSE(ToolTips::shown());

    // The virtual screen can start at a negative x when a monitor lies left of the primary one, so
    // its right edge is origin plus width: -1920 + 3840 = 1920.
    int32_t right = GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    ToolTips::show({right - 10, 100}, L"a tooltip text long enough to pass the right edge of the screen", 0);
    RECT r;
    GetWindowRect(ToolTips::window(), &r);
    EXPECT_LE(r.right, right);
    // Only 10 pixels were left at the requested spot. A greater width shows that the tip was moved
    // left, not cut down to fit.
    EXPECT_GT(r.right - r.left, 10);
    ToolTips::hide();
}

// A receiver that shows a tooltip without a time of its own while the pointer is over it.
class TipShower : public Window::WindowMouse {
public:
    TipShower(Window::Rect rect, int time = 0) : WindowMouse(MainWindow{}.hwnd(), rect_, 100), rect_(rect), time_(time) {}
    void procMouseMove(int32_t, int32_t) override { Window::ToolTips::show({10, 10}, L"保存", time_); }
    Window::Rect rect_;

private:
    int time_;
};

// A tool window that shows a tooltip without a time while the pointer is over it.
class TipClient : public TestSupport::TestClient {
public:
    using TestClient::TestClient;
    void procMouseMove(int32_t, int32_t) override { Window::ToolTips::show({10, 10}, L"保存", 0); }
};

TEST(ToolTip, AnUntimedTipGoesWithItsCauseATimedOneKeepsItsTime) {
    MainWindow w;
    using Window::ToolTips;
    // Each row gives what happens to the receiver under the pointer, the tip's time, and whether
    // the tip should still be there afterwards.
    struct Case {
        const char* cause;
        int time;
        bool stays;
    } cases[] = {{"a move inside", 0, true}, {"a move off it", 0, false}, {"out of the window", 0, false},
                 {"a click", 0, false},      {"destroyed", 0, false},     {"a move off it", 3000, true},
                 {"out of the window", 3000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cause) + " time " + std::to_string(c.time));
        const std::string cause = c.cause;
        auto first = std::make_unique<TipShower>(Window::Rect{10, 10, 100, 100}, c.time);
        // Starts away from the receiver, so the next move enters it and brings up the tip.
        w.sendAt(WM_MOUSEMOVE, 600, 400);
        w.sendAt(WM_MOUSEMOVE, 50, 50);
        ASSERT_TRUE(ToolTips::shown());
        if (cause == "a move inside") w.sendAt(WM_MOUSEMOVE, 60, 60);
        if (cause == "a move off it") w.sendAt(WM_MOUSEMOVE, 600, 400);
        if (cause == "out of the window") w.send(WM_MOUSELEAVE);
        if (cause == "a click") {
            w.sendAt(WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
            w.sendAt(WM_LBUTTONUP, 50, 50);
        }
        // The pointer still rests on the receiver here, so the tip has to go without any further
        // mouse message.
        if (cause == "destroyed") first.reset();
        EXPECT_EQ(ToolTips::shown(), c.stays);
        // A tip of 3000 ms would otherwise reach into the next case. The reset does nothing if the
        // receiver is already gone.
        ToolTips::hide();
        first.reset();
        w.sendAt(WM_MOUSEMOVE, 600, 400);
    }

    // A tool window closed from under the pointer takes its tooltip along.
    TipClient client("t.tip.client", {0, 0, 1, 1, 4, true});
    // The client's rectangle is read after the layout has run, and its centre is where the pointer
    // goes.
    w->updateLayout();
    const Window::Rect r = client.rect();
    w.sendAt(WM_MOUSEMOVE, r.x + r.w / 2, r.y + r.h / 2);
    ASSERT_TRUE(ToolTips::shown());
    // Called on a client in view, this hides it, as the next check confirms.
    w->showClient(client);
    EXPECT_TRUE(client.isHidden());
    EXPECT_FALSE(ToolTips::shown());
    w->showClient(client);
    w.sendAt(WM_MOUSEMOVE, 600, 400);
}

TEST(StyleBitmaps, IconsComeFromTheProgramsPngResourcesOnFirstUse) {
    ComPtr<IWICImagingFactory> wic;
    CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic));
    ComPtr<IWICBitmap> bitmap;
    wic->CreateBitmap(32, 32, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bitmap);
    ComPtr<ID2D1RenderTarget> target;
    System::Singleton<Media::Direct2DService>::instance()->factory()->CreateWicBitmapRenderTarget(
        bitmap.Get(), D2D1::RenderTargetProperties(), &target);
    Window::StyleBitmapList icons;
    icons.setTarget(target.Get());
    target->BeginDraw();
    // Opaque black underneath makes the icon's transparent pixels read back as 0.
    target->Clear(D2D1::ColorF(0, 0, 0, 1));
    target->DrawBitmap(icons.bitmap(0), D2D1::RectF(0, 0, 32, 32));  // the green video camera
    ASSERT_TRUE(SUCCEEDED(target->EndDraw()));
    // Drawing icon 0 must not load its neighbour.
    EXPECT_FALSE(icons.created(1));
    uint8_t pixels[32 * 32 * 4];
    bitmap->CopyPixels(nullptr, 32 * 4, sizeof pixels, pixels);
    auto at = [&](int x, int y) {
        // Rows are 128 bytes with no padding, so (10, 16) starts at byte (16 * 32 + 10) * 4 =
        // 2088.
        const uint8_t* p = pixels + (y * 32 + x) * 4;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    EXPECT_EQ(at(10, 16), 0x40C040u);
    EXPECT_EQ(at(1, 1), 0u);  // transparent corner over black
}

}  // namespace
