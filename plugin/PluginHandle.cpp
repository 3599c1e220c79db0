#include "plugin/PluginHandle.h"

#include "core/FileName.h"

namespace Plugin {

std::wstring dataFolderText;

ConfigHandleList::ConfigHandleList() { dataFolderText = System::FileName::expanded(L"%AppData%\\"); }

}  // namespace Plugin
