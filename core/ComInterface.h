#pragma once
// A reference-counted COM object implementing one interface (and IUnknown); it deletes itself
// when the last reference is released.
#include <objbase.h>
#include <unknwn.h>

#include <atomic>

namespace System {

template <class Interface>
class ComInterface : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(Interface)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++count_); }
    ULONG STDMETHODCALLTYPE Release() override {
        long left = --count_;
        if (left == 0) delete this;
        return ULONG(left);
    }
    virtual ~ComInterface() = default;

private:
    std::atomic<long> count_{0};
};

}  // namespace System
