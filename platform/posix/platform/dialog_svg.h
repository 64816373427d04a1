// Drawing a dialog of the dialog manager as an SVG picture, in the classic Windows look.
#pragma once

#include <string>

#include "platform/win32_types.h"

// The dialog at its real size, as the user would see it: dialog units of "MS Shell Dlg"
// 8 pt (one horizontal unit is 1.5 px, one vertical unit 1.625 px). Each visible control is
// a group `<g class="CLASS" data-id="ID" transform="translate(X,Y)">` at its pixel place,
// drawn with its text and state: group boxes with their captions, statics, radio buttons
// and check boxes with their marks, a combo box with its field text and arrow, a list box
// with its items in columns and the selected ones highlighted (`class="selected"`).
// Answers the empty text when `dialog` is not a window.
std::string RenderDialogSvg(HWND dialog);
