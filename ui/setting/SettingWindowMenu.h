#pragma once
// What the colour, time-control and text setting windows show in place of an empty menu: a short
// tooltip at the pointer.

namespace Component {

// The text (through the Message table) below the pointer by the pointer's height, for 3 seconds.
void showTipBelowCursor(const wchar_t* text);

}  // namespace Component
