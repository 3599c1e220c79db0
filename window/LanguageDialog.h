#pragma once
// The language choice: a drop-down list of "Default" and the language files found, preselected
// with the "Language" setting; confirming stores the choice and reloads the language.
#include "window/DialogTemplate.h"

namespace Dialog {

class LanguageDialog : public DialogTemplate {
public:
    using DialogTemplate::DialogTemplate;
    // True when confirmed.
    bool exec();
};

}  // namespace Dialog
