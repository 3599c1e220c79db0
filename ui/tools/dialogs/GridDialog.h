#pragma once
// The grid (XY axes) dialog: the spacing of the current scene's grid lines and its lists of
// arbitrary X and Y axis lines, which also become the defaults of new scenes.
#include "window/DialogTemplate.h"

namespace Dialog {

class GridDialog : public DialogTemplate {
public:
    GridDialog() : DialogTemplate(L"グリッド(XY軸)の設定") {}
    // Fills the rows from the current scene; after OK stores them in one update section.
    bool exec();
};

}  // namespace Dialog
