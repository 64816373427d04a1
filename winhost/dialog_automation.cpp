// What a user does to the real dialog's controls, and the state they show, through Win32
// messages: the same calls the Linux host makes of its platform's dialog manager.
#include "platform/dialog_automation.h"

#include <algorithm>
#include <cctype>

#include "winhost/wide_text.h"

namespace {

constexpr wchar_t kFrameClass[] = L"OpalsongPreferences";

// Windows reports names such as "ComboBox" and "Button"; lower case lets callers compare with
// plain literals.
std::string ClassOf(HWND window) {
  wchar_t name[64] = L"";
  GetClassNameW(window, name, 64);
  std::string text = Utf8FromWide(name);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The extra character makes room for the terminator that GetWindowTextW writes; it is cut off
// again afterwards.
std::string TextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(window, &text[0], length + 1);
  text.resize(static_cast<size_t>(length));
  return Utf8FromWide(text);
}

// Serves combo boxes and list boxes, whose message numbers differ. The control copies the text
// without being told the buffer's size, so its length must be asked first. An error (-1) and an
// empty item both give an empty string.
std::string ItemText(HWND control, UINT length_message, UINT text_message, WPARAM item) {
  const LRESULT length = SendMessageW(control, length_message, item, 0);
  if (length <= 0) return std::string();
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(control, text_message, item, reinterpret_cast<LPARAM>(&text[0]));
  text.resize(static_cast<size_t>(length));
  return Utf8FromWide(text);
}

// What Windows tells the dialog when the user picks or clicks.
void Notify(HWND dialog, HWND control, WORD code) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
               reinterpret_cast<LPARAM>(control));
}

// Messages would reach a disabled control all the same, so this check is what keeps the automation
// to what a user could do. The class is checked because the same message number means different
// things to different controls.
HWND EnabledControl(HWND dialog, int id, const char* window_class) {
  HWND control = GetDlgItem(dialog, id);
  if (!control || !IsWindowEnabled(control) || ClassOf(control) != window_class) return nullptr;
  return control;
}

// A rectangle of `dialog`'s client area in pixels, in dialog units.
void ToDialogUnits(HWND dialog, const RECT& pixels, int* x, int* y, int* cx, int* cy) {
  // MapDialogRect converts only from units to pixels, so a known rectangle is mapped and the ratio
  // inverted. If 400 units map to 600 pixels, 76 pixels give (76 * 400 + 300) / 600 = 51 units.
  RECT unit = {0, 0, 400, 800};  // 400 horizontal and 800 vertical units, for the rounding
  MapDialogRect(dialog, &unit);
  // Halves round away from zero: division truncates, so the half added takes the value's sign. A
  // zero extent gives 0 instead of a division by zero.
  auto scale = [](long value, long units, long px) {
    return px ? static_cast<int>((value * units + (value >= 0 ? px / 2 : -px / 2)) / px) : 0;
  };
  *x = scale(pixels.left, 400, unit.right);
  *y = scale(pixels.top, 800, unit.bottom);
  *cx = scale(pixels.right - pixels.left, 400, unit.right);
  *cy = scale(pixels.bottom - pixels.top, 800, unit.bottom);
}

}  // namespace

size_t ControlState::SelectedCount() const {
  return static_cast<size_t>(std::count(selected.begin(), selected.end(), true));
}

// The first match wins where ids repeat. The pointer leads into `controls` and lasts only as long
// as that vector is unchanged.
const ControlState* DialogState::Control(int id) const {
  for (const ControlState& control : controls)
    if (control.id == id) return &control;
  return nullptr;
}

HWND CreateFrameWindow() {
  WNDCLASSW frame_class{};
  frame_class.lpfnWndProc = DefWindowProcW;
  frame_class.hInstance = GetModuleHandleW(nullptr);
  frame_class.lpszClassName = kFrameClass;
  // A window class takes a system colour as its index plus one, so that no colour is mistaken for
  // a null brush.
  frame_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  RegisterClassW(&frame_class);  // fails harmlessly when already registered
  // Without WS_VISIBLE the frame is created hidden.
  return CreateWindowExW(0, kFrameClass, L"Preferences", WS_OVERLAPPEDWINDOW, 0, 0, 420, 400,
                         nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

bool ChooseComboItem(HWND dialog, int id, int index) {
  HWND combo = EnabledControl(dialog, id, "combobox");
  if (!combo || index < 0 || index >= SendMessageW(combo, CB_GETCOUNT, 0, 0)) return false;
  // CB_SETCURSEL sends the dialog no notification, so Notify must follow, and only after the
  // selection is set, as the handler may read it. It is sent even if the item was already
  // selected.
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  Notify(dialog, combo, CBN_SELCHANGE);
  return true;
}

bool ChooseComboText(HWND dialog, int id, const char* text) {
  HWND combo = EnabledControl(dialog, id, "combobox");
  if (!combo || !text) return false;
  const std::wstring wide = WideFromUtf8(text);
  // Starting at -1 searches from the first item. The whole text must match, but case is ignored.
  const LRESULT item = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(wide.c_str()));
  return item != CB_ERR && ChooseComboItem(dialog, id, static_cast<int>(item));
}

bool ClickButton(HWND dialog, int id) {
  HWND button = EnabledControl(dialog, id, "button");
  // A group box is also of class "button", yet there is nothing on it to click.
  if (!button || (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX) return false;
  SendMessageW(button, BM_CLICK, 0, 0);  // changes the state and sends BN_CLICKED
  return true;
}

bool ToggleListItem(HWND dialog, int id, int index) {
  HWND list = EnabledControl(dialog, id, "listbox");
  if (!list || index < 0 || index >= SendMessageW(list, LB_GETCOUNT, 0, 0)) return false;
  const LONG style = GetWindowLongW(list, GWL_STYLE);
  // With multiple selection the item is flipped; in a single-selection list it is selected, and
  // choosing it again does not clear it.
  if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
    const bool selected = SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
    // LB_SETSEL takes the flag first and the index last, unlike LB_GETSEL.
    SendMessageW(list, LB_SETSEL, selected ? FALSE : TRUE, index);
  } else {
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
  SendMessageW(list, LB_SETCARETINDEX, static_cast<WPARAM>(index), 0);
  // A list box without LBS_NOTIFY tells its parent nothing when a user clicks, so nothing is sent
  // here either.
  if (style & LBS_NOTIFY) Notify(dialog, list, LBN_SELCHANGE);
  return true;
}

// The dialog gets WM_DESTROY but no WM_CLOSE. DestroyWindow fails for a window of another thread,
// so this must run on the one that created the dialog.
bool CloseDialog(HWND dialog) { return DestroyWindow(dialog) != 0; }

DialogState ReadDialogState(HWND dialog) {
  DialogState state;
  if (!IsWindow(dialog)) return state;
  state.exists = true;
  RECT rect;
  GetWindowRect(dialog, &rect);
  // The rectangle is passed as two points, from screen to the parent's client area. Without a
  // parent it stays in screen coordinates.
  MapWindowPoints(nullptr, GetParent(dialog), reinterpret_cast<POINT*>(&rect), 2);
  ToDialogUnits(dialog, rect, &state.x, &state.y, &state.cx, &state.cy);
  // A dialog's children, in the order they were made: the template's.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    ControlState control;
    control.window_class = ClassOf(child);
    control.id = GetDlgCtrlID(child);
    control.style = static_cast<unsigned long>(GetWindowLongW(child, GWL_STYLE));
    control.text = TextOf(child);
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    ToDialogUnits(dialog, rect, &control.x, &control.y, &control.cx, &control.cy);
    // IsWindowVisible also requires every ancestor to be visible, so a control inside a hidden
    // window reads as not visible whatever its own style.
    control.visible = IsWindowVisible(child) != 0;
    control.enabled = IsWindowEnabled(child) != 0;
    // The third state of a three-state box counts as not checked.
    if (control.window_class == "button")
      control.checked = SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (control.window_class == "combobox") {
      const LRESULT count = SendMessageW(child, CB_GETCOUNT, 0, 0);
      for (LRESULT item = 0; item < count; ++item)
        control.items.push_back(ItemText(child, CB_GETLBTEXTLEN, CB_GETLBTEXT, item));
      // With nothing selected this is CB_ERR, -1.
      control.selection = static_cast<int>(SendMessageW(child, CB_GETCURSEL, 0, 0));
    }
    if (control.window_class == "listbox") {
      const LRESULT count = SendMessageW(child, LB_GETCOUNT, 0, 0);
      for (LRESULT item = 0; item < count; ++item) {
        control.items.push_back(ItemText(child, LB_GETTEXTLEN, LB_GETTEXT, item));
        // An error is -1, hence the test for more than zero.
        control.selected.push_back(SendMessageW(child, LB_GETSEL, item, 0) > 0);
      }
      control.caret = static_cast<int>(SendMessageW(child, LB_GETCARETINDEX, 0, 0));
      control.top_index = static_cast<int>(SendMessageW(child, LB_GETTOPINDEX, 0, 0));
    }
    state.controls.push_back(std::move(control));
  }
  return state;
}
