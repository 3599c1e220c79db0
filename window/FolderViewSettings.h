#pragma once
// The current view of an explorer pane, as far as its view settings go: view mode and icon size,
// the sort column and the visible columns with their widths. Each operation asks the shell's
// folder view first; where the platform's view does not implement it (or offers no column
// manager), the same operation is done on the view's own list view and its folder's columns.
#include <shobjidl.h>
#include <wrl/client.h>

namespace Control {

class FolderViewSettings {
public:
    // False when the view is no folder view at all.
    bool open(IShellView* view);

    HRESULT getViewModeAndIconSize(FOLDERVIEWMODE& mode, int& size);
    HRESULT setViewModeAndIconSize(FOLDERVIEWMODE mode, int size);
    HRESULT getSortColumnCount(int& count);
    HRESULT getSortColumns(SORTCOLUMN* columns, int count);
    HRESULT setSortColumns(const SORTCOLUMN* columns, int count);
    // The shell's column manager, or one over the list view's columns; null when neither exists.
    IColumnManager* columns() const { return columns_.Get(); }

private:
    HWND listView() const;

    Microsoft::WRL::ComPtr<IShellView> view_;
    Microsoft::WRL::ComPtr<IFolderView2> folderView_;
    Microsoft::WRL::ComPtr<IShellFolder2> folder_;
    Microsoft::WRL::ComPtr<IColumnManager> columns_;
};

}  // namespace Control
