#pragma once
// The edit service: owner of the project, the model lock and the recovery files.
// First form: the process-wide restart and recovery flags and an empty service.

namespace Edit {

// Set by restartApplication after it saved the restart project and posted WM_QUIT.
extern bool restarting;
// Set when an exception escaped the message loop or recovery was requested.
extern bool recovering;

class EditService {
public:
    EditService() = default;
    EditService(const EditService&) = delete;
    EditService& operator=(const EditService&) = delete;

    void clearBackupTimer() {}
    void applicationRecovery() {}
};

}  // namespace Edit
