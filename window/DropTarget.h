#pragma once
// The OLE drop target of a program window: files dragged from the shell reach the window as the
// messages 1025 (over), 1026 (dropped) and 1027 (left), whose second parameter is the drop
// record; the receiver that accepts sets its flag, which decides the copy effect.
#include <oleidl.h>
#include <windows.h>

#include "core/ComInterface.h"
#include "core/WindowMouse.h"

namespace Window {

class DropTarget : public System::ComInterface<IDropTarget> {
public:
    explicit DropTarget(HWND window) : window_(window) {}

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

    static void Register(HWND window);
    static void Revoke(HWND window);

    using DropRecord = Window::DropRecord;

private:
    void send(UINT message);

    HWND window_;
    DropRecord record_;
};

}  // namespace Window
