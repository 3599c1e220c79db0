#pragma once
// The running service a tool dialog edits; a dialog opened without it throws the program's
// exception rather than dereferencing nothing.
#include "core/Exception.h"
#include "core/Singleton.h"

namespace Dialog {

template <class T>
T& requireService(const char* place) {
    T* instance = System::Singleton<T>::instance();
    if (!instance) throw System::makeException(place, "singleton instance not created.");
    return *instance;
}

}  // namespace Dialog
