#pragma once

namespace Component {

// One media explorer window; several may exist, numbered from 0. First form: not shown.
class ExplorerComponent {
public:
    explicit ExplorerComponent(int index) : index_(index) {}
    ExplorerComponent(const ExplorerComponent&) = delete;
    ExplorerComponent& operator=(const ExplorerComponent&) = delete;
    int index() const { return index_; }

private:
    int index_;
};

}  // namespace Component
