#pragma once
// Points the unattended message-box seam at a fresh record file and reads back the boxes
// shown since, one "caption\ttext" line each (line breaks of the text written as \n).
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/FileName.h"

struct ModalRecord {
    std::wstring path;

    explicit ModalRecord(const wchar_t* name) : path(System::FileName::expanded(std::wstring(L"%AppData%\\") + name)) {
        _wputenv_s(L"KELVRA2_UNATTENDED", path.c_str());
        DeleteFileW(path.c_str());
    }
    std::string boxes() const {
        std::ifstream in(path.c_str(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};
