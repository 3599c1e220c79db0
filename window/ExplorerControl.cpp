/*
 * Hosts the shell's explorer browser in a control and carries view mode, icon size, sorting and
 * columns from one folder to the next. The browser is created late, by the first procMove with a
 * visible area or by initialize. From then on its events drive the settings: a pending navigation
 * reads the current view into the members, and a completed one stores the folder, calls
 * navigationFunction and applies the members to the new view. The same members are registered with
 * config_, which loads them in the constructor.
 */
#include "window/ExplorerControl.h"

#include <knownfolders.h>
#include <propsys.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cwchar>

#include "core/ComInterface.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "core/UserInterface.h"

namespace Control {

using Microsoft::WRL::ComPtr;

namespace {

constexpr const char* kPlace = "Control::ExplorerControl::loadSetting";

// Turns a failed HRESULT into an exception that names the call and the place; other success codes,
// such as S_FALSE, pass.
void check(HRESULT hr, const char* call, const char* place) {
    if (FAILED(hr)) throw System::makeHResultException(call, place, hr);
}

// The name, size and date-modified columns of the storage property set.
std::vector<PROPERTYKEY> defaultColumns() {
    const GUID storage = {0xB725F130, 0x47EF, 0x101A, {0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC}};
    return {{storage, 10}, {storage, 12}, {storage, 14}};
}

// Empty parts are kept, so the number of parts can be checked against columnNum: "a,,b" gives
// three and "a," gives two. Only an empty text gives none.
std::vector<std::wstring> split(const std::wstring& text) {
    std::vector<std::wstring> parts;
    if (text.empty()) return parts;
    size_t start = 0;
    for (size_t comma; (comma = text.find(L',', start)) != std::wstring::npos; start = comma + 1)
        parts.push_back(text.substr(start, comma - start));
    parts.push_back(text.substr(start));
    return parts;
}

// Takes the text only if wcstol reads it to its end: "120" gives 120, while "12x" is refused and
// leaves value as it was.
bool readInt(const std::wstring& text, int32_t& value) {
    if (text.empty()) return false;
    wchar_t* end = nullptr;
    long v = std::wcstol(text.c_str(), &end, 10);
    if (*end) return false;
    value = int32_t(v);
    return true;
}

std::wstring keyText(const PROPERTYKEY& key, const char* place) {
    wchar_t text[100] = {};
    check(PSStringFromPropertyKey(key, text, 100), "PSStringFromPropertyKey", place);
    return text;
}

}  // namespace

// Receives the browser's events for a control that it holds by plain reference, so the control has
// to call Unadvise before it goes away.
class ExplorerControl::Listener : public System::ComInterface<IExplorerBrowserEvents> {
public:
    explicit Listener(ExplorerControl& control) : control_(control) {}
    HRESULT STDMETHODCALLTYPE OnNavigationPending(PCIDLIST_ABSOLUTE) override {
        // The old folder's view is still the current one here, so its settings are read before the
        // new view replaces it. Returning S_OK lets the navigation go on even if the reading
        // failed.
        guarded([this] { control_.saveSetting(); });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnViewCreated(IShellView*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnNavigationComplete(PCIDLIST_ABSOLUTE folder) override {
        wchar_t path[520] = {};
        if (SHGetPathFromIDListEx(folder, path, 520, GPFIDL_DEFAULT)) {
            control_.folderPath = path;
        } else {
            // A folder without a file system path is recorded by its display name, or as an empty
            // text if it has none. The shell allocates the name, so it is freed here;
            // CoTaskMemFree accepts null.
            PWSTR name = nullptr;
            control_.folderPath = SUCCEEDED(SHGetNameFromIDList(folder, SIGDN_NORMALDISPLAY, &name)) ? name : L"";
            CoTaskMemFree(name);
        }
        // The callback comes before loadSetting, so settings that it changes in the control
        // already apply to this folder. If it throws, loadSetting is skipped.
        guarded([this] {
            if (control_.navigationFunction) control_.navigationFunction(control_);
            control_.loadSetting();
        });
        control_.picture_.changed();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnNavigationFailed(PCIDLIST_ABSOLUTE) override { return S_OK; }

private:
    // An exception must not cross into the shell.
    template <class F>
    static void guarded(F f) {
        try {
            f();
        } catch (const std::exception& e) {
            System::Log::warn("Control::ExplorerControl::Listener", "%s", e.what());
        }
    }
    ExplorerControl& control_;
};

ExplorerControl::ExplorerControl(Window::ControlContainer& container, int32_t x, int32_t y, int32_t w, int32_t h,
                                 std::string section)
    : WindowControlRenderTarget(container, x, y, w, h), section_(std::move(section)), config_(section_.c_str()) {
    // Each name is bound to a member and its default. A columnNum of 0 makes applyColumns choose
    // the default columns.
    config_.add("FolderPath", &folderPath, L"")
        .add("FolderViewMode", &viewMode, 4)
        .add("FolderIconSize", &iconSize, 48)
        .add("SortColumn", &sortColumn, L"")
        .add("SortDirection", &sortDirection, 1)
        .add("ColumnNum", &columnNum, 0)
        .add("ColumnList", &columnList, L"")
        .add("ColumnWidth", &columnWidth, L"");
    config_.loadUser();
}

ExplorerControl::~ExplorerControl() {
    try {
        // Events are disconnected first, so that closing the browser does not call into a control
        // being destroyed. saveSetting needs a living view and therefore runs ahead of Destroy.
        if (listener_ && browser_) browser_->Unadvise(cookie_);
        if (initialized_) {
            saveSetting();
            // Taken off the screen first, as for a resize: the list's window system calls for a
            // shown list are the ones that can wait for ever.
            if (pane_) ShowWindow(pane_, SW_HIDE);
            browser_->Destroy();
        }
    } catch (const std::exception& e) {
        System::Log::warn("Control::ExplorerControl::~ExplorerControl", "%s", e.what());
    }
    listener_.Reset();
    navigationFunction = nullptr;
    browser_.Reset();
}

// Fits the browser's window to the visible part of the control. The first non-empty area creates
// the browser, a changed one moves it, and an empty area or a hidden control hides it without
// destroying it.
void ExplorerControl::procMove() {
    const Window::Rect& v = visibleRect();
    if (visible && v.w > 0 && v.h > 0) {
        RECT r{v.x, v.y, v.x + v.w, v.y + v.h};
        if (!initialized_) {
            initialize(r);
            return;
        }
        RECT now{};
        GetWindowRect(pane_, &now);
        // GetWindowRect answers in screen coordinates while r is relative to the parent window, so
        // both corners are mapped before the comparison. An unchanged rectangle then skips the
        // hiding and SetRect.
        MapWindowPoints(nullptr, GetParent(pane_), reinterpret_cast<POINT*>(&now), 2);
        if (!EqualRect(&now, &r)) {
            // Moved while hidden: the shell's list copies no old bits across when it is resized
            // out of sight, a copy that never returns on some window systems.
            ShowWindow(pane_, SW_HIDE);
            check(browser_->SetRect(nullptr, r), "explorer->SetRect", "Control::ExplorerControl::procMove");
        }
        // Reached after a move and also when the control reappears at its old place; SW_SHOWNA
        // shows the window without activating it.
        if (!IsWindowVisible(pane_)) ShowWindow(pane_, SW_SHOWNA);
        picture_.changed();
    } else if (initialized_) {
        ShowWindow(pane_, SW_HIDE);
    }
}

void ExplorerControl::procPaint() {
    if (!initialized_ || !pane_ || !IsWindowVisible(pane_)) return;
    DrawScope scope(*this);
    if (!scope) return;
    const Window::Rect& v = visibleRect();
    const Window::Rect& f = fullRect();
    // The picture starts at the visible part's offset within the control: with v.x at 30 and f.x
    // at 10 it is drawn at x = 20.
    picture_.draw(drawing(), pane_, float(v.x - f.x), float(v.y - f.y));
}

void ExplorerControl::initialize() {
    const Window::Rect& v = visibleRect();
    initialize(RECT{v.x, v.y, v.x + v.w, v.y + v.h});
}

// Creates the browser once; further calls return at once. The listener is connected before
// browseTo, so the first navigation already reports its folder and gets the loaded settings.
void ExplorerControl::initialize(const RECT& rect) {
    if (initialized_) return;
    constexpr const char* place = "Control::ExplorerControl::initialize";
    browser_.Reset();
    check(CoCreateInstance(CLSID_ExplorerBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&browser_)),
          "CoCreateInstance", place);
    FOLDERSETTINGS settings{UINT(FVM_AUTO), FWF_NOWEBVIEW | FWF_NOGROUPING | FWF_NOFILTERS | FWF_NOHEADERINALLVIEWS};
    check(browser_->Initialize(System::UserInterface::mainWindow(), &rect, &settings), "explorer->Initialize", place);
    // Set before the calls below that can throw, so the destructor still destroys a browser whose
    // setup stopped halfway.
    initialized_ = true;
    check(IUnknown_GetWindow(browser_.Get(), &pane_), "IUnknown_GetWindow", place);
    LONG_PTR style = GetWindowLongPtrW(pane_, GWL_STYLE);
    if (style & WS_BORDER) SetWindowLongPtrW(pane_, GWL_STYLE, style & ~LONG_PTR(WS_BORDER));
    listener_ = new Listener(*this);
    check(browser_->Advise(listener_.Get(), &cookie_), "explorer->Advise", place);
    browseTo(folderPath);
}

// Needs an existing browser_. True means that the shell accepted a navigation, which may be the
// one to the Desktop; an empty path, one that cannot be turned into an item list and one the
// browser refuses all end there.
bool ExplorerControl::browseTo(const std::wstring& path) {
    if (!path.empty()) {
        if (PIDLIST_ABSOLUTE list = ILCreateFromPathW(path.c_str())) {
            HRESULT hr = browser_->BrowseToIDList(list, 0);
            ILFree(list);
            if (SUCCEEDED(hr)) return true;
        }
    }
    // A folder that is gone opens the Desktop.
    PIDLIST_ABSOLUTE desktop = nullptr;
    if (FAILED(SHGetKnownFolderIDList(FOLDERID_Desktop, 0, nullptr, &desktop))) return false;
    HRESULT hr = browser_->BrowseToIDList(desktop, 0);
    ILFree(desktop);
    return SUCCEEDED(hr);
}

// Fails while there is no browser, no current view or no column manager. saveSetting and
// loadSetting then return without changing anything.
bool ExplorerControl::currentView(FolderViewSettings& view) {
    ComPtr<IShellView> shellView;
    if (!browser_ || FAILED(browser_->GetCurrentView(IID_PPV_ARGS(&shellView)))) return false;
    return view.open(shellView.Get()) && view.columns();
}

// Reads the current view into the members. A failing call throws, so members read before it hold
// new values and the later ones keep the old.
void ExplorerControl::saveSetting() {
    FolderViewSettings view;
    if (!currentView(view)) return;
    IColumnManager* columns = view.columns();
    constexpr const char* place = "Control::ExplorerControl::saveSetting";
    FOLDERVIEWMODE mode{};
    int size = 0;
    check(view.getViewModeAndIconSize(mode, size), "folderView2->GetViewModeAndIconSize", place);
    viewMode = int32_t(mode);
    iconSize = size;
    int sorts = 0;
    check(view.getSortColumnCount(sorts), "folderView2->GetSortColumnCount", place);
    // Only the first sort column is kept. An empty sortColumn stands for an unsorted view, and
    // loadSetting then sets an empty sort list.
    if (sorts > 0) {
        SORTCOLUMN sort{};
        check(view.getSortColumns(&sort, 1), "folderView2->GetSortColumns", place);
        sortColumn = keyText(sort.propkey, place);
        sortDirection = int32_t(sort.direction);
    } else {
        sortColumn.clear();
    }
    UINT count = 0;
    check(columns->GetColumnCount(CM_ENUM_VISIBLE, &count), "columnManager->GetColumnCount", place);
    std::vector<PROPERTYKEY> keys(count);
    check(columns->GetColumns(CM_ENUM_VISIBLE, keys.data(), count), "columnManager->GetColumns", place);
    columnNum = int32_t(count);
    columnList.clear();
    columnWidth.clear();
    for (UINT i = 0; i < count; ++i) {
        CM_COLUMNINFO info{};
        info.cbSize = sizeof info;
        info.dwMask = CM_MASK_WIDTH;
        check(columns->GetColumnInfo(keys[i], &info), "columnManager->GetColumnInfo", place);
        // The comma operator puts both appends under the one condition. The two lists stay
        // parallel: columns 200 and 80 wide give "200,80" beside their two keys in the same order.
        if (i) columnList += L",", columnWidth += L",";
        columnList += keyText(keys[i], place);
        columnWidth += std::to_wstring(info.uWidth);
    }
}

// Uses the stored columns only if every key and width can be read and both counts equal columnNum:
// a columnNum of 3 with two widths gives the defaults. A text that cannot be read sets columnNum
// to 0 to force the same path.
void ExplorerControl::applyColumns(IColumnManager* columns) {
    std::vector<PROPERTYKEY> keys;
    std::vector<int32_t> widths;
    if (columnNum != 0) {
        for (const std::wstring& text : split(columnList)) {
            PROPERTYKEY key{};
            if (FAILED(PSPropertyKeyFromString(text.c_str(), &key))) {
                columnNum = 0;
                break;
            }
            keys.push_back(key);
        }
        for (const std::wstring& text : split(columnWidth)) {
            int32_t width = 0;
            if (!readInt(text, width)) {
                columnNum = 0;
                break;
            }
            widths.push_back(width);
        }
    }
    // Broken or mismatched lists give the default columns at the view's own widths.
    if (columnNum == 0 || size_t(columnNum) != keys.size() || size_t(columnNum) != widths.size()) {
        keys = defaultColumns();
        widths.assign(keys.size(), 0);
        columnNum = int32_t(keys.size());
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        // A width of 0 or less leaves the column at the view's own width, which is how the zeros
        // assigned to the default columns work.
        if (widths[i] <= 0) continue;
        CM_COLUMNINFO info{};
        info.cbSize = sizeof info;
        info.dwMask = CM_MASK_WIDTH;
        info.uWidth = UINT(widths[i]);
        check(columns->SetColumnInfo(keys[i], &info), "columnManager->SetColumnInfo", kPlace);
    }
    check(columns->SetColumns(keys.data(), UINT(keys.size())), "columnManager->SetColumns", kPlace);
}

void ExplorerControl::loadSetting() {
    FolderViewSettings view;
    if (!currentView(view)) return;
    // Applied out of sight: a list that changes its columns on screen copies its old picture
    // across, a copy that never returns on some window systems.
    const bool shown = pane_ && IsWindowVisible(pane_);
    if (shown) ShowWindow(pane_, SW_HIDE);
    // The destructor shows the pane again on each way out, also after an exception. It holds null
    // if the pane was hidden beforehand, so a hidden pane stays hidden.
    struct ShowAgain {
        HWND pane;
        ~ShowAgain() {
            if (pane) ShowWindow(pane, SW_SHOWNA);
        }
    } showAgain{shown ? pane_ : nullptr};
    // The first failure skips the steps after it but does not undo those before: with an
    // unreadable sortColumn the view has the stored mode and icon size, while its sorting and
    // columns stay as they were.
    try {
        check(view.setViewModeAndIconSize(FOLDERVIEWMODE(viewMode), iconSize), "folderView2->SetViewModeAndIconSize",
              kPlace);
        if (!sortColumn.empty()) {
            SORTCOLUMN sort{};
            check(PSPropertyKeyFromString(sortColumn.c_str(), &sort.propkey), "PSPropertyKeyFromString", kPlace);
            sort.direction = SORTDIRECTION(sortDirection);
            check(view.setSortColumns(&sort, 1), "folderView2->SetSortColumns", kPlace);
        } else {
            check(view.setSortColumns(nullptr, 0), "folderView2->SetSortColumns", kPlace);
        }
        applyColumns(view.columns());
    } catch (const std::exception&) {
        // the view keeps what it had
    }
}

}  // namespace Control
