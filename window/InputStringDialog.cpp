// The one-line text dialog of the lower areas (declared with the scene dialog) as a dialog of
// the framework: one text field, confirmed with Enter, required unless the caller says not.
#include "project/SceneDialog.h"
#include "window/DialogItems.h"

namespace Dialog {

bool InputStringDialog::show(const wchar_t* title) {
    DialogTemplate dialog(title);
    auto* field = dialog.add<DialogItemText>(nullptr, text, required);
    if (!dialog.create()) return false;
    text = field->text;
    return true;
}

}  // namespace Dialog
