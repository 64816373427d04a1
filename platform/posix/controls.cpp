// The control classes' window procedures and the state changes of a user's actions.
#include "platform/controls.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "host/utf8api.h"

namespace {

// CB_ERRSPACE and LB_ERRSPACE: an item could not be stored.
constexpr LRESULT kErrorSpace = -2;

// Null becomes an empty text, which matches no class name. The cast to unsigned char is needed
// because std::tolower is undefined for negative values, which bytes above 0x7F are where char is
// signed.
std::string LowerCase(const char* text) {
  std::string lower = text ? text : "";
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// An index that a message carries in a WPARAM or LPARAM; -1 stays -1.
int IndexOf(uintptr_t value) { return static_cast<int>(static_cast<intptr_t>(value)); }

// A count of 0 refuses every index, so callers need no separate test for an empty list.
bool IsValidIndex(int index, size_t count) {
  return index >= 0 && static_cast<size_t>(index) < count;
}

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte starts a code point, ASCII
// included.
bool IsLeadByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// The byte length of the first `count` code points of `text`, or npos when it has fewer.
size_t LengthOfCodePoints(const std::string& text, size_t count) {
  size_t seen = 0;
  // The answer is the offset where code point number `count` (from 0) starts. For "aéb" and a
  // count of 2, the lead bytes at 0 and 1 are counted, the continuation byte at 2 is skipped, and
  // the lead byte at 3 returns 3.
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IsLeadByte(text[i])) continue;
    if (seen == count) return i;
    ++seen;
  }
  // A text with exactly `count` code points has no further lead byte to stop at, so its whole size
  // is the answer.
  return seen == count ? text.size() : std::string::npos;
}

// Whether `item` begins with `prefix`, ignoring case code point by code point.
bool StartsWithIgnoringCase(const std::string& item, const char* prefix) {
  // The cut is measured in code points, not bytes, because a letter and its other case can differ
  // in UTF-8 length; cutting by the prefix's byte count could split a character.
  const size_t code_points =
      static_cast<size_t>(std::count_if(prefix, prefix + std::strlen(prefix), IsLeadByte));
  const size_t length = LengthOfCodePoints(item, code_points);
  return length != std::string::npos && stricmp_utf8(item.substr(0, length).c_str(), prefix) == 0;
}

// Gives each class a plain function of one common signature, so that the table below can hold its
// address.
template <typename Control>
std::unique_ptr<PlatformWindow> MakeControl() {
  return std::make_unique<Control>();
}

// The control classes, by the name a template gives them.
struct ControlClass {
  const char* name;                             // in lower case
  std::unique_ptr<PlatformWindow> (*create)();  // makes an unadopted control
};
constexpr ControlClass kControlClasses[] = {
    // name       create
    {"static", MakeControl<StaticControl>},
    {"button", MakeControl<ButtonControl>},
    {"combobox", MakeControl<ComboBoxControl>},
    {"listbox", MakeControl<ListBoxControl>},
};

// The result points into the constant table, so it stays valid for the whole run and nobody frees
// it.
const ControlClass* FindControlClass(const char* window_class) {
  const std::string lower = LowerCase(window_class);
  for (const ControlClass& entry : kControlClasses) {
    // Only the name searched for is lowered, so a table entry with a capital letter would never
    // match.
    if (lower == entry.name) return &entry;
  }
  return nullptr;
}

}  // namespace

bool IsControlClass(const char* window_class) { return FindControlClass(window_class) != nullptr; }

// Null means an unknown class. The caller owns the new control and has still to link it to its
// parent, which is not set here. Position and size stay in dialog units; the list box layout
// converts them to pixels when it needs them. Running out of memory is not caught here.
std::unique_ptr<PlatformWindow> CreateControl(const DialogItemTemplate& item) {
  const ControlClass* control_class = FindControlClass(item.window_class);
  if (!control_class) return nullptr;
  std::unique_ptr<PlatformWindow> control = control_class->create();
  control->style = item.style;
  control->ex_style = item.ex_style;
  control->id = item.id;
  control->x = item.x;
  control->y = item.y;
  control->cx = item.cx;
  control->cy = item.cy;
  control->text = item.text ? item.text : "";
  return control;
}

// ---------------------------------------------------------------------------------------
// Buttons.

bool ButtonControl::HasCheck() const {
  switch (Type()) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_AUTORADIOBUTTON:
      return true;
    default:
      return false;
  }
}

LRESULT ButtonControl::Procedure(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case BM_GETCHECK:
      return HasCheck() ? check : BST_UNCHECKED;
    case BM_SETCHECK:
      // A button without a check state ignores the message but still answers 0.
      if (HasCheck()) {
        // Only three-state buttons take the indeterminate state; larger values are clamped.
        const bool three_state = Type() == BS_3STATE || Type() == BS_AUTO3STATE;
        // WPARAM is unsigned, so a -1 also arrives as a huge value and ends as 1, or as 2 for a
        // three-state button.
        check = static_cast<UINT>(std::min<WPARAM>(wparam, three_state ? 2 : 1));
      }
      return 0;
    case BM_CLICK:
      // Takes the same path as a user's click, so the state changes and the parent is notified;
      // the refusal by a disabled button is not reported to the sender.
      Click();
      return 0;
    default:
      return PlatformWindow::Procedure(message, wparam, lparam);
  }
}

// Changes the state first and notifies last, so that a dialog procedure that reads the check while
// handling BN_CLICKED sees the new value. Types without automatic behaviour only notify; their
// check changes when someone sends BM_SETCHECK.
bool ButtonControl::Click() {
  if ((style & WS_DISABLED) || Type() == BS_GROUPBOX) return false;
  switch (Type()) {
    case BS_AUTOCHECKBOX:
      check = check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED;
      break;
    case BS_AUTO3STATE:
      // Cycles 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
      check = (check + 1) % 3;
      break;
    case BS_AUTORADIOBUTTON: {
      if (!parent) {
        check = BST_CHECKED;
        break;
      }
      // The group runs from the nearest WS_GROUP control at or before this one up to the
      // next WS_GROUP control.
      const auto& siblings = parent->children;
      // This control must be listed among its parent's children, since the position found is used
      // as an index straight away.
      const size_t self =
          static_cast<size_t>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
      // With children A (WS_GROUP), B, C and D (WS_GROUP), a click on C walks back from 2 to 0 and
      // forward to 3, so A, B and C form the group and D is left alone. If no control before it
      // has WS_GROUP, the group starts at the first child.
      size_t first = self;
      while (first > 0 && !(siblings[first]->style & WS_GROUP)) --first;
      // Starts after this control, so that its own WS_GROUP does not end the group at once.
      size_t end = self + 1;
      while (end < siblings.size() && !(siblings[end]->style & WS_GROUP)) ++end;
      for (size_t i = first; i < end; ++i) {
        auto* button = dynamic_cast<ButtonControl*>(siblings[i]);
        // Labels, check boxes and other controls may stand inside the group; they are passed over
        // and keep their state.
        if (button && button->IsRadio()) {
          button->Procedure(BM_SETCHECK, button == this ? BST_CHECKED : BST_UNCHECKED, 0);
        }
      }
      break;
    }
    default:
      break;
  }
  NotifyParent(this, BN_CLICKED);
  return true;
}

// ---------------------------------------------------------------------------------------
// Combo boxes.

std::string ComboBoxControl::FieldText() const {
  // A drop-down list derives its text from the selection, so a text that the template gave it is
  // not shown. The other kinds keep a field text of their own, which need not equal any item.
  if (!IsDropDownList()) return text;
  return IsValidIndex(selection, items.size()) ? items[static_cast<size_t>(selection)] : "";
}

LRESULT ComboBoxControl::Procedure(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETTEXT:
      return CopyTextOut(FieldText(), wparam, lparam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(FieldText().size());
    case WM_SETTEXT:
      // Only an edit field takes a text; a drop-down list shows its items alone.
      if (IsDropDownList()) return CB_ERR;
      return PlatformWindow::Procedure(message, wparam, lparam);
    case CB_ADDSTRING:
      if (!lparam) return CB_ERR;
      try {
        items.emplace_back(reinterpret_cast<const char*>(lparam));
      } catch (const std::bad_alloc&) {
        return kErrorSpace;
      }
      // Items go to the end in order of arrival, so the new index is the last one and earlier
      // indexes stay valid.
      return static_cast<LRESULT>(items.size() - 1);
    case CB_GETCOUNT:
      return static_cast<LRESULT>(items.size());
    case CB_GETCURSEL:
      return selection;
    case CB_SETCURSEL: {
      const int index = IndexOf(wparam);
      // Sending -1 is the way to clear the selection, and it too answers CB_ERR, so that answer
      // does not by itself mean a failure.
      if (!IsValidIndex(index, items.size())) {
        selection = -1;
        if (!IsDropDownList()) text.clear();
        return CB_ERR;
      }
      selection = index;
      // The field gets a copy, so a later WM_SETTEXT changes the field and not the item.
      if (!IsDropDownList()) text = items[static_cast<size_t>(index)];
      return index;
    }
    case CB_GETLBTEXT: {
      const int index = IndexOf(wparam);
      if (!IsValidIndex(index, items.size()) || !lparam) return CB_ERR;
      const std::string& item = items[static_cast<size_t>(index)];
      // The message carries no buffer size: the caller must have room for the CB_GETLBTEXTLEN
      // answer plus 1 for the terminator, which is copied but not counted in the result.
      std::memcpy(reinterpret_cast<char*>(lparam), item.c_str(), item.size() + 1);
      return static_cast<LRESULT>(item.size());
    }
    case CB_GETLBTEXTLEN: {
      const int index = IndexOf(wparam);
      if (!IsValidIndex(index, items.size())) return CB_ERR;
      return static_cast<LRESULT>(items[static_cast<size_t>(index)].size());
    }
    case CB_SELECTSTRING: {
      if (!lparam || items.empty()) return CB_ERR;
      const char* prefix = reinterpret_cast<const char*>(lparam);
      const int count = static_cast<int>(items.size());
      // The search starts after item wParam and wraps round to it; -1 (or any index
      // outside the list) searches the whole list from its start.
      int start = IndexOf(wparam);
      if (!IsValidIndex(start, items.size())) start = -1;
      // With three items and a start of 1 the order is 2, 0, 1, so the start item itself is tried
      // last; with -1 it is 0, 1, 2. Beginning at step 1 keeps the index from going negative.
      for (int step = 1; step <= count; ++step) {
        const int index = (start + step) % count;
        if (StartsWithIgnoringCase(items[static_cast<size_t>(index)], prefix)) {
          // Selecting through CB_SETCURSEL also updates the field text and returns the index; the
          // parent gets no notification.
          return Procedure(CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        }
      }
      return CB_ERR;  // the selection stays as it was
    }
    case CB_SETEXTENDEDUI:
      extended_ui = wparam != 0;
      return 0;
    case CB_GETEXTENDEDUI:
      return extended_ui ? 1 : 0;
    default:
      return PlatformWindow::Procedure(message, wparam, lparam);
  }
}

// The user's way to select: unlike CB_SETCURSEL it respects WS_DISABLED and notifies the parent,
// even when the item was already selected.
bool ComboBoxControl::Choose(int index) {
  if ((style & WS_DISABLED) || !IsValidIndex(index, items.size())) return false;
  Procedure(CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  NotifyParent(this, CBN_SELCHANGE);
  return true;
}

// ---------------------------------------------------------------------------------------
// List boxes.

ListBoxControl::Layout ListBoxControl::ComputeLayout() const {
  // Computed afresh at each call from the size, style and item count, so there is no stored layout
  // to refresh when items are added.
  Layout layout{};
  const int edge = (style & WS_BORDER) ? kSunkenEdgePx : 0;
  layout.client_width = std::max(0, DialogUnitsToPixelsX(cx) - 2 * edge);
  layout.client_height = std::max(0, DialogUnitsToPixelsY(cy) - 2 * edge);
  layout.item_height = kFontHeightPx;
  const int count = static_cast<int>(items.size());
  auto fill = [&] {
    // At least one row, even in a list lower than an item, because the row count is used as a
    // divisor here and in ScrollIntoView.
    layout.rows = std::max(1, layout.client_height / layout.item_height);
    // Rounds up: 25 items in 10 rows give (25 + 9) / 10 = 3 columns.
    layout.columns = std::max(1, (count + layout.rows - 1) / layout.rows);
  };
  if (style & LBS_MULTICOLUMN) {
    layout.column_width = kListColumnWidthPx;
    fill();
    if ((style & WS_HSCROLL) && layout.columns * layout.column_width > layout.client_width) {
      layout.horizontal_scroll = true;
      layout.client_height = std::max(0, layout.client_height - kScrollBarPx);
      // The scroll bar takes height, so rows and columns are counted again. Fewer rows can only
      // mean more columns, so the bar is still needed afterwards.
      fill();
    }
  } else {
    layout.rows = std::max(1, layout.client_height / layout.item_height);
    layout.columns = 1;
    // This bar takes width only, so the row count above still holds.
    if ((style & WS_VSCROLL) && count > layout.rows) {
      layout.client_width = std::max(0, layout.client_width - kScrollBarPx);
    }
    layout.column_width = layout.client_width;
  }
  return layout;
}

// Scrolls by the least amount that shows the item and leaves the position alone when it is already
// in view. The index must be valid; the callers check it first.
void ListBoxControl::ScrollIntoView(int index, bool partly) {
  const Layout layout = ComputeLayout();
  // In a multi-column list whole columns scroll; in a single column, rows.
  const bool columns = (style & LBS_MULTICOLUMN) != 0;
  const int unit = columns ? layout.rows : 1;
  const int extent = columns ? layout.client_width : layout.client_height;
  const int step = columns ? layout.column_width : layout.item_height;
  // A client width of 320 with columns of 150 shows 3 columns when partly visible ones count and 2
  // when they must be whole.
  const int visible = std::max(1, partly ? (extent + step - 1) / step : extent / step);
  const int target = index / unit;
  int top = top_index / unit;
  if (target < top) {
    top = target;
  } else if (target >= top + visible) {
    // Puts the target last in view: for column 3 with 2 visible, the top becomes 3 - 2 + 1 = 2.
    top = target - visible + 1;
  }
  // Back to an item index. In a multi-column list this is the first item of a column, even if the
  // row count has changed since the last scroll.
  top_index = top * unit;
}

LRESULT ListBoxControl::Procedure(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case LB_ADDSTRING:
      if (!lparam) return LB_ERR;
      try {
        items.push_back({reinterpret_cast<const char*>(lparam), false});
      } catch (const std::bad_alloc&) {
        return kErrorSpace;
      }
      return static_cast<LRESULT>(items.size() - 1);
    case LB_GETCOUNT:
      return static_cast<LRESULT>(items.size());
    case LB_GETTEXT: {
      const int index = IndexOf(wparam);
      if (!IsValidIndex(index, items.size()) || !lparam) return LB_ERR;
      const std::string& item = items[static_cast<size_t>(index)].text;
      std::memcpy(reinterpret_cast<char*>(lparam), item.c_str(), item.size() + 1);
      return static_cast<LRESULT>(item.size());
    }
    case LB_GETTEXTLEN: {
      const int index = IndexOf(wparam);
      if (!IsValidIndex(index, items.size())) return LB_ERR;
      return static_cast<LRESULT>(items[static_cast<size_t>(index)].text.size());
    }
    case LB_SETSEL: {
      if (!IsMultipleSelection()) return LB_ERR;
      // Here the index travels in lParam and the flag in wParam, the other way round from
      // LB_SETCARETINDEX.
      const int index = IndexOf(static_cast<uintptr_t>(lparam));
      if (index == -1) {  // every item
        for (Item& item : items) item.selected = wparam != 0;
        return 0;
      }
      if (!IsValidIndex(index, items.size())) return LB_ERR;
      items[static_cast<size_t>(index)].selected = wparam != 0;
      // Scrolls when an item is deselected too, but does not move the caret; selecting every item
      // above does not scroll.
      ScrollIntoView(index, false);
      return 0;
    }
    case LB_GETSEL: {
      const int index = IndexOf(wparam);
      if (!IsValidIndex(index, items.size())) return LB_ERR;
      return items[static_cast<size_t>(index)].selected ? 1 : 0;
    }
    case LB_GETSELCOUNT:
      if (!IsMultipleSelection()) return LB_ERR;
      return std::count_if(items.begin(), items.end(), [](const Item& i) { return i.selected; });
    case LB_SETCARETINDEX: {
      const int index = IndexOf(wparam);
      if (!IsValidIndex(index, items.size())) return LB_ERR;
      caret = index;
      // lParam TRUE: scrolled until at least partly visible; FALSE: until fully visible.
      ScrollIntoView(index, lparam != 0);
      return 0;
    }
    case LB_GETCARETINDEX:
      return caret;
    default:
      return PlatformWindow::Procedure(message, wparam, lparam);
  }
}

bool ListBoxControl::Toggle(int index) {
  if ((style & WS_DISABLED) || !IsValidIndex(index, items.size())) return false;
  Item& item = items[static_cast<size_t>(index)];
  if (style & LBS_MULTIPLESEL) {
    item.selected = !item.selected;
  } else {
    // All flags are cleared before the clicked one is set, so clicking an item that is already
    // selected leaves it selected.
    for (Item& other : items) other.selected = false;
    item.selected = true;
  }
  caret = index;
  ScrollIntoView(index, false);
  // Without LBS_NOTIFY the click still takes effect and answers true; the parent just isn't told.
  if (style & LBS_NOTIFY) NotifyParent(this, LBN_SELCHANGE);
  return true;
}
