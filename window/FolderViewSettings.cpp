/*
 * Reads and applies a folder view's mode, icon size, sort and columns, through the shell's folder
 * view where it answers and through the list view window inside it where the answer is E_NOTIMPL.
 * open() has to succeed first, since the other operations use the interfaces it stores. In the
 * fallback the header control holds the state: its sort marks are the current sort, its order
 * array is the column order, and width 0 means hidden. Sorting by a setting and sorting by a
 * header click both end in sortRows, which orders the rows and then moves the mark.
 */
#include "window/FolderViewSettings.h"

#include <commctrl.h>
#include <propsys.h>

#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ComInterface.h"

namespace Control {

using Microsoft::WRL::ComPtr;

namespace {

HWND headerOf(HWND list) { return HWND(SendMessageW(list, LVM_GETHEADER, 0, 0)); }

// The header answers -1 on failure; the loops over this count then do not run at all, and
// displayOrder raises it to 0 before sizing its array.
int columnCount(HWND list) { return int(SendMessageW(headerOf(list), HDM_GETITEMCOUNT, 0, 0)); }

int columnWidth(HWND list, int column) { return int(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0)); }

// The list view's columns are the folder's columns in the folder's own order.
int columnOf(HWND list, IShellFolder2* folder, const PROPERTYKEY& key) {
    // The index in the list view is passed to the folder as its column number, which holds only
    // while both count columns alike. A column the folder cannot map is passed over, and -1 means
    // the key was not found.
    for (int i = 0, n = columnCount(list); i < n; ++i) {
        PROPERTYKEY k{};
        if (SUCCEEDED(folder->MapColumnToSCID(UINT(i), &k)) && IsEqualPropertyKey(k, key)) return i;
    }
    return -1;
}

// Element i is the column shown at place i from the left. With column 2 dragged to the front of
// three, the result is {2, 0, 1}.
std::vector<int> displayOrder(HWND list) {
    std::vector<int> order(size_t(std::max(columnCount(list), 0)));
    if (!order.empty()) SendMessageW(list, LVM_GETCOLUMNORDERARRAY, order.size(), LPARAM(order.data()));
    return order;
}

// The sort is kept in the header's sort marks, so that what the user sees and what is stored agree.
int markedColumn(HWND list, bool& ascending) {
    HWND header = headerOf(list);
    for (int i = 0, n = columnCount(list); i < n; ++i) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        SendMessageW(header, HDM_GETITEMW, i, LPARAM(&item));
        // The first marked column counts, and ascending is written only when one is found, so
        // callers give it a value beforehand.
        if (item.fmt & (HDF_SORTUP | HDF_SORTDOWN)) {
            ascending = (item.fmt & HDF_SORTUP) != 0;
            return i;
        }
    }
    return -1;
}

void markSort(HWND list, int column, bool ascending) {
    HWND header = headerOf(list);
    for (int i = 0, n = columnCount(list); i < n; ++i) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        SendMessageW(header, HDM_GETITEMW, i, LPARAM(&item));
        // Only the two sort bits change; the rest of the format, such as the text alignment, is
        // written back as it was read. Clearing them on each column leaves at most one mark, and a
        // column of -1 leaves none.
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == column) item.fmt |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
        SendMessageW(header, HDM_SETITEMW, i, LPARAM(&item));
    }
}

// What a row is sorted by: its file data where the folder gives it (sizes and times compare as
// numbers), the column's text otherwise. Folders come before files.
struct RowKey {
    bool folder = false;
    bool hasData = false;
    WIN32_FIND_DATAW data{};
    std::wstring text;
};

// The storage property set's size and date-modified keys.
constexpr GUID kStorage = {0xB725F130, 0x47EF, 0x101A, {0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC}};
constexpr PROPERTYKEY kSizeKey{kStorage, 12}, kModifiedKey{kStorage, 14};

// Lives on the stack of sortRows for one sort and reaches compareRows as its data argument. The
// sign is 1 for ascending and -1 for descending.
struct SortOrder {
    IShellFolder2* folder;
    int column;
    PROPERTYKEY key;
    int sign;
    std::unordered_map<LPARAM, RowKey> rows;  // each row's key read once per sort
};

RowKey rowKey(const SortOrder& order, PCUITEMID_CHILD item) {
    RowKey key;
    // Without file data the row counts as a non-folder and is compared by its text alone.
    key.hasData = SUCCEEDED(SHGetDataFromIDListW(order.folder, item, SHGDFIL_FINDDATA, &key.data, sizeof key.data));
    key.folder = key.hasData && (key.data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    SHELLDETAILS details{};
    wchar_t text[MAX_PATH] = {};
    // StrRetToBufW also frees a string the folder allocated for the details, so nothing is left to
    // release here. When either call fails the text stays empty.
    if (SUCCEEDED(order.folder->GetDetailsOf(item, UINT(order.column), &details)) &&
        SUCCEEDED(StrRetToBufW(&details.str, item, text, MAX_PATH)))
        key.text = text;
    return key;
}

// Gives the ascending order; compareRows multiplies the result by the sign, so a descending sort
// also turns round the folder rule and puts folders last.
int compareKeys(const SortOrder& order, const RowKey& a, const RowKey& b) {
    if (a.folder != b.folder) return a.folder ? -1 : 1;
    if (a.hasData && b.hasData) {
        if (IsEqualPropertyKey(order.key, kSizeKey)) {
            // The size comes in two 32-bit halves: high 1 and low 0 make 4294967296, which must
            // rank above high 0 with any low. Equal sizes fall through to the text.
            const ULONGLONG x = (ULONGLONG(a.data.nFileSizeHigh) << 32) | a.data.nFileSizeLow;
            const ULONGLONG y = (ULONGLONG(b.data.nFileSizeHigh) << 32) | b.data.nFileSizeLow;
            if (x != y) return x < y ? -1 : 1;
        } else if (IsEqualPropertyKey(order.key, kModifiedKey)) {
            if (int c = CompareFileTime(&a.data.ftLastWriteTime, &b.data.ftLastWriteTime)) return c;
        }
    }
    if (int c = lstrcmpiW(a.text.c_str(), b.text.c_str())) return c;
    // Rows with equal text are ordered by file name, which keeps, for example, files of the same
    // type in name order.
    return a.hasData && b.hasData ? lstrcmpiW(a.data.cFileName, b.data.cFileName) : 0;
}

// The rows carry their items' relative ID lists.
const RowKey& cachedKey(SortOrder& order, LPARAM row) {
    // A sort asks for the same row many times, and each reading goes through the shell folder, so
    // the key is built on the first request and found here afterwards.
    auto found = order.rows.find(row);
    if (found == order.rows.end())
        found = order.rows.emplace(row, rowKey(order, reinterpret_cast<PCUITEMID_CHILD>(row))).first;
    return found->second;
}

int CALLBACK compareRows(LPARAM a, LPARAM b, LPARAM data) {
    auto& order = *reinterpret_cast<SortOrder*>(data);
    // This reference stays valid while the second lookup inserts its row, because an unordered_map
    // does not move its elements when it grows. A container that moves them would leave it
    // dangling.
    const RowKey& first = cachedKey(order, a);
    return order.sign * compareKeys(order, first, cachedKey(order, b));
}

void sortRows(HWND list, IShellFolder2* folder, int column, bool ascending) {
    // SendMessageW returns only when the sort is finished, so the order may live on this stack and
    // borrow the folder without a reference of its own.
    SortOrder order{folder, column, {}, ascending ? 1 : -1};
    folder->MapColumnToSCID(UINT(column), &order.key);
    SendMessageW(list, LVM_SORTITEMS, WPARAM(&order), LPARAM(compareRows));
    markSort(list, column, ascending);
}

// A header click on a view without the shell's sort columns sorts by the marks: the marked
// column again reverses, another column sorts ascending.
constexpr UINT_PTR kHeaderSortId = 0x4B32;
// Once per view window: a property marks it, as the subclass cannot be asked for here.
constexpr wchar_t kHeaderSortProp[] = L"Kelvra2.HeaderSort";

LRESULT CALLBACK headerSortProc(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR data) {
    auto* folder = reinterpret_cast<IShellFolder2*>(data);
    if (message == WM_NOTIFY) {
        const auto* notice = reinterpret_cast<const NMLISTVIEW*>(l);
        // The notice comes from the list view to its parent. The parent test limits this to a list
        // view directly inside the subclassed window.
        if (notice->hdr.code == LVN_COLUMNCLICK && GetParent(notice->hdr.hwndFrom) == window) {
            bool ascending = true;
            // With column 2 marked ascending, a click on 2 sorts it descending and a click on 3
            // sorts 3 ascending. Without a mark the result is -1, which matches no clicked column,
            // so the sort is ascending.
            const bool again = markedColumn(notice->hdr.hwndFrom, ascending) == notice->iSubItem;
            sortRows(notice->hdr.hwndFrom, folder, notice->iSubItem, again ? !ascending : true);
            // The click ends here, so the view's own procedure does not act on it as well.
            return 0;
        }
    } else if (message == WM_NCDESTROY) {
        // The window's last message: the subclass and property go, and the folder reference taken
        // in takeHeaderClicks is given back. No branch may use the folder after this.
        RemoveWindowSubclass(window, headerSortProc, kHeaderSortId);
        RemovePropW(window, kHeaderSortProp);
        folder->Release();
    }
    return DefSubclassProc(window, message, w, l);
}

void takeHeaderClicks(HWND list, IShellFolder2* folder) {
    HWND view = GetParent(list);
    if (GetPropW(view, kHeaderSortProp)) return;
    // The subclass keeps a raw pointer, so it needs its own reference for as long as the window
    // lives. The property is set only after the subclass is in place; after a failure the
    // reference is dropped and a later call can try again.
    folder->AddRef();
    if (SetWindowSubclass(view, headerSortProc, kHeaderSortId, DWORD_PTR(folder))) SetPropW(view, kHeaderSortProp, HANDLE(1));
    else folder->Release();
}

// The columns of a folder view's list view, shown, hidden (width 0) and ordered in its header.
class ListViewColumns : public System::ComInterface<IColumnManager> {
public:
    ListViewColumns(HWND list, ComPtr<IShellFolder2> folder) : list_(list), folder_(std::move(folder)) {}

    HRESULT STDMETHODCALLTYPE SetColumnInfo(REFPROPERTYKEY key, const CM_COLUMNINFO* info) override {
        const int column = columnOf(list_, folder_.Get(), key);
        if (!info || column < 0) return E_INVALIDARG;
        // Only the width is applied. Showing, hiding and ordering go through SetColumns, although
        // a width of 0 hides the column here too.
        if (info->dwMask & CM_MASK_WIDTH) SendMessageW(list_, LVM_SETCOLUMNWIDTH, column, LPARAM(info->uWidth));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetColumnInfo(REFPROPERTYKEY key, CM_COLUMNINFO* info) override {
        const int column = columnOf(list_, folder_.Get(), key);
        if (!info || column < 0) return E_INVALIDARG;
        const int width = columnWidth(list_, column);
        if (info->dwMask & CM_MASK_WIDTH) info->uWidth = UINT(width);
        if (info->dwMask & CM_MASK_STATE) info->dwState = width > 0 ? CM_STATE_VISIBLE : CM_STATE_NONE;
        if (info->dwMask & CM_MASK_NAME) {
            LVCOLUMNW c{};
            c.mask = LVCF_TEXT;
            c.pszText = info->wszName;
            c.cchTextMax = int(std::size(info->wszName));
            info->wszName[0] = 0;
            SendMessageW(list_, LVM_GETCOLUMNW, column, LPARAM(&c));
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetColumnCount(CM_ENUM_FLAGS flags, UINT* count) override {
        if (!count) return E_POINTER;
        *count = UINT(listed(flags).size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetColumns(CM_ENUM_FLAGS flags, PROPERTYKEY* keys, UINT count) override {
        if (!keys) return E_POINTER;
        const std::vector<int> columns = listed(flags);
        // Asking for fewer columns than are listed is allowed and gives the first ones in display
        // order; asking for more is refused before any key is written.
        if (count > columns.size()) return E_INVALIDARG;
        for (UINT i = 0; i < count; ++i)
            if (FAILED(folder_->MapColumnToSCID(UINT(columns[i]), &keys[i]))) return E_FAIL;
        return S_OK;
    }
    // The given columns are shown in that order; the others stay behind them at width 0.
    HRESULT STDMETHODCALLTYPE SetColumns(const PROPERTYKEY* keys, UINT count) override {
        if (!keys && count) return E_POINTER;
        std::vector<int> order;
        for (UINT i = 0; i < count; ++i) {
            const int column = columnOf(list_, folder_.Get(), keys[i]);
            if (column < 0) return E_INVALIDARG;
            // A key given twice keeps its first place, as the order array must name each column
            // exactly once. An unknown key ends the call before the list view is changed.
            if (std::find(order.begin(), order.end(), column) == order.end()) order.push_back(column);
        }
        const size_t shown = order.size();
        // With four columns and keys for 2 and 0, the order becomes {2, 0, 1, 3} and shown is 2,
        // so columns 1 and 3 get width 0. Columns that were already visible keep their width.
        for (int i = 0, n = columnCount(list_); i < n; ++i)
            if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
        for (size_t i = 0; i < order.size(); ++i) {
            if (i >= shown) SendMessageW(list_, LVM_SETCOLUMNWIDTH, order[i], 0);
            else if (columnWidth(list_, order[i]) == 0)
                SendMessageW(list_, LVM_SETCOLUMNWIDTH, order[i], LVSCW_AUTOSIZE_USEHEADER);
        }
        if (!order.empty()) SendMessageW(list_, LVM_SETCOLUMNORDERARRAY, order.size(), LPARAM(order.data()));
        InvalidateRect(list_, nullptr, TRUE);
        return S_OK;
    }

private:
    // Columns in the order they are shown; the visible ones are those wider than 0.
    std::vector<int> listed(CM_ENUM_FLAGS flags) const {
        std::vector<int> columns;
        for (int column : displayOrder(list_))
            if (!(flags & CM_ENUM_VISIBLE) || columnWidth(list_, column) > 0) columns.push_back(column);
        return columns;
    }

    HWND list_;
    ComPtr<IShellFolder2> folder_;
};

FOLDERVIEWMODE modeOfListView(DWORD view) {
    switch (view) {
    case LV_VIEW_ICON: return FVM_ICON;
    case LV_VIEW_SMALLICON: return FVM_SMALLICON;
    case LV_VIEW_LIST: return FVM_LIST;
    case LV_VIEW_TILE: return FVM_TILE;
    default: return FVM_DETAILS;
    }
}

}  // namespace

bool FolderViewSettings::open(IShellView* view) {
    // Stored before the checks because listView() reads it, and it is called further down in this
    // method.
    view_ = view;
    if (!view || FAILED(view->QueryInterface(IID_PPV_ARGS(&folderView_)))) return false;
    folderView_->GetFolder(IID_PPV_ARGS(&folder_));
    // A missing column manager does not make open() fail: columns() can still be null after true
    // is returned, and callers have to test it.
    if (FAILED(view->QueryInterface(IID_PPV_ARGS(&columns_))) && folder_)
        if (HWND list = listView()) columns_ = new ListViewColumns(list, folder_);
    return true;
}

HWND FolderViewSettings::listView() const {
    HWND window = nullptr;
    if (FAILED(view_->GetWindow(&window)) || !window) return nullptr;
    return FindWindowExW(window, nullptr, WC_LISTVIEWW, nullptr);
}

HRESULT FolderViewSettings::getViewModeAndIconSize(FOLDERVIEWMODE& mode, int& size) {
    HRESULT hr = folderView_->GetViewModeAndIconSize(&mode, &size);
    // Only E_NOTIMPL leads to the list view. Success and other errors are returned as the shell
    // gave them, as is E_NOTIMPL itself when there is no list view.
    HWND list = hr == E_NOTIMPL ? listView() : nullptr;
    if (!list) return hr;
    const DWORD shown = DWORD(SendMessageW(list, LVM_GETVIEW, 0, 0));
    mode = modeOfListView(shown);
    // Icon and tile views draw from the large image list, the others from the small one; the icon
    // height of that list is reported as the size.
    const bool large = shown == LV_VIEW_ICON || shown == LV_VIEW_TILE;
    int cx = 0, cy = 0;
    auto images = HIMAGELIST(SendMessageW(list, LVM_GETIMAGELIST, large ? LVSIL_NORMAL : LVSIL_SMALL, 0));
    if (!images || !ImageList_GetIconSize(images, &cx, &cy)) return E_FAIL;
    size = cy;
    return S_OK;
}

HRESULT FolderViewSettings::setViewModeAndIconSize(FOLDERVIEWMODE mode, int size) {
    HRESULT hr = folderView_->SetViewModeAndIconSize(mode, size);
    // Without it only the mode can be set: the view's icons keep the system's sizes.
    return hr == E_NOTIMPL ? folderView_->SetCurrentViewMode(UINT(mode)) : hr;
}

HRESULT FolderViewSettings::getSortColumnCount(int& count) {
    HRESULT hr = folderView_->GetSortColumnCount(&count);
    HWND list = hr == E_NOTIMPL ? listView() : nullptr;
    if (!list) return hr;
    bool ascending = true;
    // The header marks one column at most here, so the fallback reports 0 or 1 sort columns.
    count = markedColumn(list, ascending) >= 0 ? 1 : 0;
    return S_OK;
}

HRESULT FolderViewSettings::getSortColumns(SORTCOLUMN* columns, int count) {
    HRESULT hr = folderView_->GetSortColumns(columns, count);
    HWND list = hr == E_NOTIMPL ? listView() : nullptr;
    if (!list || !folder_) return hr;
    bool ascending = true;
    const int column = markedColumn(list, ascending);
    // The fallback fills only the first entry, whatever the count, and reports an unmarked header
    // as an invalid argument.
    if (!columns || count < 1 || column < 0) return E_INVALIDARG;
    if (FAILED(hr = folder_->MapColumnToSCID(UINT(column), &columns[0].propkey))) return hr;
    columns[0].direction = ascending ? SORT_ASCENDING : SORT_DESCENDING;
    return S_OK;
}

HRESULT FolderViewSettings::setSortColumns(const SORTCOLUMN* columns, int count) {
    HRESULT hr = folderView_->SetSortColumns(columns, count);
    HWND list = hr == E_NOTIMPL ? listView() : nullptr;
    if (!list || !folder_) return hr;
    // Done before the count is looked at, so header clicks sort even when no sort column is given.
    takeHeaderClicks(list, folder_.Get());
    if (count < 1) {
        // No column has index -1, so this clears the marks; the rows stay in their present order.
        markSort(list, -1, true);
        return S_OK;
    }
    const int column = columnOf(list, folder_.Get(), columns[0].propkey);
    if (column < 0) return E_INVALIDARG;
    // Only the first sort column is used in the fallback; further ones are ignored.
    sortRows(list, folder_.Get(), column, columns[0].direction != SORT_DESCENDING);
    return S_OK;
}

}  // namespace Control
