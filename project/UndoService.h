#pragma once

namespace Undo {

// Undo and redo histories of the scenes. First form: empty.
class UndoService {
public:
    UndoService() = default;
    UndoService(const UndoService&) = delete;
    UndoService& operator=(const UndoService&) = delete;
};

}  // namespace Undo
