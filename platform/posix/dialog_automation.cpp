// User actions, state snapshots and the frame window, over the manager's windows.
#include "platform/dialog_automation.h"

#include <algorithm>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window.h"

namespace {

// The live control `id` of `dialog` as class `Control`, or null.
template <typename Control>
Control* FindControl(HWND dialog, int id) {
  // LiveWindow reads the registry without taking the lock, so the caller must already hold a
  // ManagerCall. The pointer returned is borrowed and stays good while that call lasts.
  PlatformWindow* window = LiveWindow(dialog);
  if (!window) return nullptr;
  for (PlatformWindow* child : window->children) {
    // The first child with the id settles the search: if it is of another class the result is null
    // and later children are not tried. The cast keeps the low 16 bits, so 65537 finds control 1.
    if (child->id == static_cast<WORD>(id)) return dynamic_cast<Control*>(child);
  }
  return nullptr;
}

}  // namespace

HWND CreateFrameWindow() {
  ManagerCall call;
  auto frame = std::make_unique<PlatformWindow>("frame");
  frame->style = WS_VISIBLE;
  // The registry owns the frame from here on. The handle stays good until DestroyWindow, which
  // also retires the dialogs created under it.
  return AdoptWindow(std::move(frame), nullptr);
}

bool ChooseComboItem(HWND dialog, int id, int index) {
  ManagerCall call;
  auto* combo = FindControl<ComboBoxControl>(dialog, id);
  return combo && combo->Choose(index);
}

bool ChooseComboText(HWND dialog, int id, const char* text) {
  ManagerCall call;
  auto* combo = FindControl<ComboBoxControl>(dialog, id);
  // std::find compares std::string items with `text`, which must not be null there.
  if (!combo || !text) return false;
  auto found = std::find(combo->items.begin(), combo->items.end(), text);
  // The bytes must match exactly, and of equal items the first is chosen.
  return found != combo->items.end() &&
         combo->Choose(static_cast<int>(found - combo->items.begin()));
}

bool ClickButton(HWND dialog, int id) {
  ManagerCall call;
  auto* button = FindControl<ButtonControl>(dialog, id);
  return button && button->Click();
}

bool ToggleListItem(HWND dialog, int id, int index) {
  ManagerCall call;
  auto* list = FindControl<ListBoxControl>(dialog, id);
  return list && list->Toggle(index);
}

// Takes no ManagerCall itself, as DestroyWindow does. False means the handle was not live or its
// destruction had already begun.
bool CloseDialog(HWND dialog) { return DestroyWindow(dialog) != 0; }

size_t ControlState::SelectedCount() const {
  return static_cast<size_t>(std::count(selected.begin(), selected.end(), true));
}

const ControlState* DialogState::Control(int id) const {
  for (const ControlState& control : controls) {
    // The pointer reaches into `controls`, so it lasts no longer than this state or the next
    // change to that vector.
    if (control.id == id) return &control;
  }
  return nullptr;
}

DialogState ReadDialogState(HWND dialog) {
  ManagerCall call;
  DialogState state;
  PlatformWindow* window = LiveWindow(dialog);
  if (!window) return state;
  state.exists = true;
  state.x = window->x;
  state.y = window->y;
  state.cx = window->cx;
  state.cy = window->cy;
  for (PlatformWindow* child : window->children) {
    ControlState control;
    control.window_class = child->window_class;
    control.id = child->id;
    control.style = child->style;
    control.x = child->x;
    control.y = child->y;
    control.cx = child->cx;
    control.cy = child->cy;
    control.visible = (child->style & WS_VISIBLE) != 0;
    control.enabled = (child->style & WS_DISABLED) == 0;
    control.text = child->text;
    if (auto* button = dynamic_cast<ButtonControl*>(child)) {
      // A button without a check reads as unchecked whatever its `check` holds, and so does one in
      // the indeterminate state.
      control.checked = button->HasCheck() && button->check == BST_CHECKED;
    } else if (auto* combo = dynamic_cast<ComboBoxControl*>(child)) {
      // Replaces the window text copied above with what the selection field shows.
      control.text = combo->FieldText();
      control.items = combo->items;
      control.selection = combo->selection;
    } else if (auto* list = dynamic_cast<ListBoxControl*>(child)) {
      for (const ListBoxControl::Item& item : list->items) {
        // Text and selection are pushed in pairs, so one index serves both vectors.
        control.items.push_back(item.text);
        control.selected.push_back(item.selected);
      }
      control.caret = list->caret;
      control.top_index = list->top_index;
    }
    state.controls.push_back(std::move(control));
  }
  return state;
}
