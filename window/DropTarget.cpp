/*
 * Turns OLE drag callbacks into window messages that carry a pointer to one record owned by the
 * target. DragEnter copies the file paths out of the data object and then acts as the first
 * DragOver; later calls refresh only the point and the flag, until Drop or DragLeave clears the
 * paths. SendMessageW returns after the window has handled the message, so the receiver's flag can
 * be read right behind it.
 */
#include "window/DropTarget.h"

#include <shellapi.h>

#include "core/Exception.h"
#include "core/WindowMouseService.h"

namespace Window {

void DropTarget::send(UINT message) { SendMessageW(window_, message, 0, LPARAM(&record_)); }

HRESULT DropTarget::DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
    record_.files.clear();
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (!data || FAILED(data->QueryGetData(&format)) || FAILED(data->GetData(&format, &medium))) {
        *effect = DROPEFFECT_NONE;
        return HRESULT(0x00040101);  // a success code: the drag goes on without a drop
    }
    auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal));
    if (drop) {
        UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // The first call gives the length without the terminator; the second is allowed one
            // more, which lands on the string's own closing null.
            std::wstring path(DragQueryFileW(drop, i, nullptr, 0), L'\0');
            DragQueryFileW(drop, i, path.data(), UINT(path.size() + 1));
            record_.files.push_back(std::move(path));
        }
        GlobalUnlock(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
    return DragOver(0, point, effect);
}

HRESULT DropTarget::DragOver(DWORD, POINTL point, DWORD* effect) {
    record_.x = point.x;
    record_.y = point.y;
    record_.accepted = false;
    send(WindowMouseService::kFilesDragOver);
    *effect = record_.accepted ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
}

HRESULT DropTarget::DragLeave() {
    record_.files.clear();
    send(WindowMouseService::kFilesDragLeave);
    return S_OK;
}

HRESULT DropTarget::Drop(IDataObject*, DWORD, POINTL point, DWORD*) {
    record_.x = point.x;
    record_.y = point.y;
    record_.accepted = false;
    send(WindowMouseService::kFilesDrop);
    record_.files.clear();
    send(WindowMouseService::kFilesDragLeave);
    return S_OK;
}

void DropTarget::Register(HWND window) {
    auto* target = new DropTarget(window);
    IDropTarget* drop = nullptr;
    HRESULT hr = target->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&drop));
    if (FAILED(hr)) {
        delete target;
        throw System::makeHResultException("dropTarget->QueryInterface", "Window::DropTarget::Register", hr);
    }
    hr = RegisterDragDrop(window, drop);
    // OLE holds its own reference after a successful registration, so the local one is dropped in
    // both cases, before the result is checked.
    drop->Release();
    if (FAILED(hr)) throw System::makeHResultException("RegisterDragDrop", "Window::DropTarget::Register", hr);
}

void DropTarget::Revoke(HWND window) {
    HRESULT hr = RevokeDragDrop(window);
    if (FAILED(hr)) throw System::makeHResultException("RevokeDragDrop", "Window::DropTarget::Revoke", hr);
}

}  // namespace Window
