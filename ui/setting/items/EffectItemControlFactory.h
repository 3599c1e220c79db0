#pragma once
// Makes the parameter row of each item class: installed into the items by the object setting
// window, so the effect framework builds rows without knowing the window.

namespace Component {

void installItemControlFactory();

}  // namespace Component
