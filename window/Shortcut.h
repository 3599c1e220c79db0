#pragma once

namespace Window {

// The keyboard shortcut table. First form: empty.
class Shortcut {
public:
    Shortcut() = default;
    Shortcut(const Shortcut&) = delete;
    Shortcut& operator=(const Shortcut&) = delete;
};

}  // namespace Window
