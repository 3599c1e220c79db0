#pragma once
// The reference-counted global holder of every service and user-interface window.
#include <cstdint>
#include <typeinfo>
#include <utility>

namespace System {

[[noreturn]] void throwSingletonNotCreated(const char* className);

template <class T>
class Singleton {
public:
    static void acquire() {
        if (!instance_) instance_ = new T();  // a throwing constructor stores nothing
        ++count_;
    }
    static void release() {
        if (count_ <= 0) return;
        if (count_-- == 1 && instance_) {
            T* dying = instance_;
            instance_ = nullptr;
            delete dying;
        }
    }
    static T* instance() { return instance_; }
    static int32_t count() { return count_; }

    // Rebuilds a user-interface window in place: the holders keep counting the new one. The
    // new one is built first, so a failed rebuild keeps the old one instead of leaving none.
    static void recreateInstance() {
        if (!instance_) throwSingletonNotCreated(typeid(T).name());
        T* fresh = new T();
        delete std::exchange(instance_, fresh);
        instance_->show();
    }

    // A holder acquires on construction and releases on destruction.
    class Holder {
    public:
        Holder() { acquire(); }
        ~Holder() { release(); }
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;
        T* operator->() const { return instance_; }
        T& operator*() const { return *instance_; }
    };

private:
    static inline T* instance_ = nullptr;
    static inline int32_t count_ = 0;
};

}  // namespace System
