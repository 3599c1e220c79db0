#pragma once
// The settings dialogs of the Setting menu that edit typed settings in place: common operation
// ("Edit"), file output ("Edit" and "Direct3D") and log ("Logger"). Each reads the current
// values into its rows and writes every row back only after OK.
#include "window/DialogTemplate.h"

namespace Dialog {

class GeneralSettingDialog : public DialogTemplate {
public:
    GeneralSettingDialog(const wchar_t* caption = L"共通操作の設定") : DialogTemplate(caption) {}
    bool exec();
};

class OutputFileSettingDialog : public DialogTemplate {
public:
    OutputFileSettingDialog(const wchar_t* caption = L"ファイル出力の設定") : DialogTemplate(caption) {}
    bool exec();
};

class LogSettingDialog : public DialogTemplate {
public:
    LogSettingDialog(const wchar_t* caption = L"ログの設定") : DialogTemplate(caption) {}
    bool exec();
};

}  // namespace Dialog
