#pragma once

namespace Component {

// The object list window. First form: not shown.
class ObjectListComponent {
public:
    ObjectListComponent() = default;
    ObjectListComponent(const ObjectListComponent&) = delete;
    ObjectListComponent& operator=(const ObjectListComponent&) = delete;
    void show() {}
};

}  // namespace Component
