// The control classes of the dialog manager: static, button, combo box and list box, each
// answering its messages as the Windows control of that class does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

// Whether `window_class` names a control class implemented here (any letter case).
bool IsControlClass(const char* window_class);
// A control made from a template item, not yet adopted; null for an unknown class.
std::unique_ptr<PlatformWindow> CreateControl(const DialogItemTemplate& item);

struct StaticControl : PlatformWindow {
  StaticControl() : PlatformWindow("static") {}
};

struct ButtonControl : PlatformWindow {
  ButtonControl() : PlatformWindow("button") {}
  LRESULT Procedure(UINT message, WPARAM wparam, LPARAM lparam) override;

  DWORD Type() const { return style & BS_TYPEMASK; }
  bool IsRadio() const { return Type() == BS_RADIOBUTTON || Type() == BS_AUTORADIOBUTTON; }
  // Check boxes and radio buttons keep a check state; push buttons and group boxes do not.
  bool HasCheck() const;

  // What a click does: an automatic button changes its own state (an automatic radio
  // button checks itself and unchecks the other radio buttons of its WS_GROUP group),
  // then BN_CLICKED goes to the parent. Group boxes and disabled buttons take no clicks;
  // answers whether this one did.
  bool Click();

  UINT check = BST_UNCHECKED;
};

struct ComboBoxControl : PlatformWindow {
  ComboBoxControl() : PlatformWindow("combobox") {}
  LRESULT Procedure(UINT message, WPARAM wparam, LPARAM lparam) override;

  bool IsDropDownList() const { return (style & CBS_TYPEMASK) == CBS_DROPDOWNLIST; }
  // The text shown in the selection field: a drop-down list shows its selected item.
  std::string FieldText() const;

  // What the user's pick from the list does: the item becomes the selection (and, with an
  // edit field, its text), then CBN_SELCHANGE goes to the parent. Answers false for an
  // index outside the list or a disabled combo box.
  bool Choose(int index);

  std::vector<std::string> items;
  int selection = -1;  // CB_ERR when nothing is selected
  bool extended_ui = false;
};

struct ListBoxControl : PlatformWindow {
  ListBoxControl() : PlatformWindow("listbox") {}
  LRESULT Procedure(UINT message, WPARAM wparam, LPARAM lparam) override;

  // LB_SETSEL and LB_GETSELCOUNT work only in lists that can select several items.
  bool IsMultipleSelection() const { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

  // Where the items go, in pixels. Items are 13 pixels high (the font's height); the client
  // area is the control less its 2-pixel sunken edge and any scroll bar. A multi-column
  // list fills columns top to bottom, as many rows as fit whole, and scrolls sideways.
  struct Layout {
    int client_width, client_height;
    int item_height;
    int rows;                // items per column (per page for a single column)
    int column_width;        // the whole client width for a single column
    int columns;             // columns needed for all items (1 for a single column)
    bool horizontal_scroll;  // a multi-column list whose columns do not fit
  };
  Layout ComputeLayout() const;

  // What a user's click on item `index` does: in an LBS_MULTIPLESEL list it toggles the
  // item, otherwise it selects it alone; either way the item gets the caret and is
  // scrolled into view, and with LBS_NOTIFY LBN_SELCHANGE goes to the parent. Answers false
  // for an index outside the list or a disabled list.
  bool Toggle(int index);

  struct Item {
    std::string text;
    bool selected;
  };
  std::vector<Item> items;
  int caret = 0;      // the item with the focus rectangle
  int top_index = 0;  // the first visible item (the top of the first visible column)

 private:
  // Scrolls so that `index` is visible: fully, or at least partly when `partly` is set.
  void ScrollIntoView(int index, bool partly);
};

// Pixel sizes of the classic look that layout and drawing share.
constexpr int kSunkenEdgePx = 2;   // the 3D client edge of bordered controls
constexpr int kScrollBarPx = 16;   // height of a horizontal, width of a vertical bar
