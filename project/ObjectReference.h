#pragma once
// A window's hold on one object of a scene: setting or dropping it tells the window which layer
// to redraw. The timeline's object control keeps the second form, with two numbers of its own.
#include <cstdint>
#include <functional>
#include <memory>

namespace Edit {

class Object;

class ObjectReference {
public:
    using LayerHandler = std::function<void(int32_t layer)>;

    explicit ObjectReference(LayerHandler handler) : handler_(std::move(handler)) {}

    // Holds the object (an empty one clears); an object on another layer is dropped first, so
    // both layers are redrawn.
    void set(const std::shared_ptr<Object>& object);
    void clear();
    const std::shared_ptr<Object>& get() const { return object_; }

    // The timeline control's form: the object with two numbers of the control's own.
    class Control {
    public:
        using Handler = std::function<void(const std::shared_ptr<Object>& object, int32_t layer)>;

        explicit Control(Handler handler) : handler_(std::move(handler)) {}

        // Drops an object that is in a scene, resetting the numbers to 0 and -1.
        void clear();

        std::shared_ptr<Object> object;
        int32_t first = 0;
        int32_t second = -1;

    private:
        Handler handler_;
    };

private:
    std::shared_ptr<Object> object_;
    LayerHandler handler_;
};

}  // namespace Edit
