#pragma once
// The holder of a COM object made on first use and kept for the holder's life. Creation is
// guarded, so render threads and the user-interface thread may ask for the same entry at once.
#include <functional>
#include <mutex>
#include <string>
#include <typeinfo>

#include "core/Exception.h"

namespace Media {

template <class T>
class ComResource {
public:
    using Generator = std::function<void(T**)>;

    ComResource() = default;
    explicit ComResource(Generator generator) : generator(std::move(generator)) {}
    ~ComResource() {
        if (object) object->Release();
        object = nullptr;
    }
    ComResource(const ComResource&) = delete;
    ComResource& operator=(const ComResource&) = delete;

    // The object, made by the generator when still missing; the holder keeps the only reference.
    T* createResource() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (object) return object;
        if (!generator) {
            std::string place = std::string("Media::ComResource<struct ") + interfaceName() + ">::createResource";
            throw System::makeException(place.c_str(), "resource generator not set.");
        }
        Generator call = generator;  // a generator may replace itself while it runs
        call(&object);
        return object;
    }

    T* object = nullptr;
    Generator generator;

private:
    std::mutex mutex_;

    static const char* interfaceName() {
        const char* name = typeid(T).name();  // mangled by GCC: digits of the length, then the name
        while (*name >= '0' && *name <= '9') ++name;
        return name;
    }
};

}  // namespace Media
