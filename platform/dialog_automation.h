// The host's side of the dialog manager (platform/dialog.h): a window to hold pages, what a
// user does to a control, and the state of every control, for the host program and tests.
#pragma once

#include <string>
#include <vector>

#include "platform/win32_types.h"

// A plain top-level window standing in for the host's preferences window, the parent that
// a page created with WS_CHILD needs. Destroying it destroys the pages inside it.
HWND CreateFrameWindow();

// User actions on control `id` of `dialog`. Each delivers to the dialog procedure the
// WM_COMMAND notification that Windows sends for it, with MAKEWPARAM(id, code) and the
// control's handle as lParam, and answers false, doing nothing, when there is no such
// control, it is disabled or of another class, or the index is outside its list.

// Picks item `index` of a combo box's list: it becomes the selection; CBN_SELCHANGE.
bool ChooseComboItem(HWND dialog, int id, int index);
// Picks the first item of a combo box's list whose text is exactly `text`.
bool ChooseComboText(HWND dialog, int id, const char* text);
// Clicks a button: a check box or automatic radio button changes its state first (a radio
// button unchecks the other radio buttons of its group); BN_CLICKED. Group boxes take no
// clicks.
bool ClickButton(HWND dialog, int id);
// Clicks item `index` of a list box: a multiple-selection list toggles it, another list
// selects it alone; the item gets the caret; LBN_SELCHANGE when the list has LBS_NOTIFY.
bool ToggleListItem(HWND dialog, int id, int index);
// Closes the dialog: DestroyWindow. False when it is not a window.
bool CloseDialog(HWND dialog);

// One control as the user sees it.
struct ControlState {
  std::string window_class;  // "static", "button", "combobox", "listbox"
  int id = 0;
  unsigned long style = 0;
  std::string text;  // WM_GETTEXT: a combo box's field, a button's or static's label
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  bool visible = false;
  bool enabled = false;
  bool checked = false;            // a check box or radio button that is checked
  std::vector<std::string> items;  // a combo box's or list box's items, in order
  int selection = -1;              // a combo box's selected item, -1 for none
  std::vector<bool> selected;      // a list box's selection flags, one per item
  int caret = -1;                  // a list box's caret item
  int top_index = 0;               // a list box's first visible item
  size_t SelectedCount() const;
};

struct DialogState {
  bool exists = false;                 // false when the handle is not a window
  int x = 0, y = 0, cx = 0, cy = 0;    // dialog units
  std::vector<ControlState> controls;  // in template order

  // The first control with `id`, or null.
  const ControlState* Control(int id) const;
};

// The state of `dialog` and of each of its controls.
DialogState ReadDialogState(HWND dialog);
