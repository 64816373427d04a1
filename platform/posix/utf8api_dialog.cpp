// The dialog calls of utf8api over the dialog manager, whose texts are UTF-8 already.
#include <string>

#include "host/utf8api.h"
#include "platform/dialog.h"
#include "platform/window.h"

BOOL uGetDlgItemText(HWND dialog, UINT id, TextReceiver* out) {
  if (!out) return 0;
  ManagerCall call;  // the control stays as it is between the two messages
  HWND control = GetDlgItem(dialog, static_cast<int>(id));
  if (!control) {
    out->Set("");
    return 0;
  }
  try {
    const LRESULT length = SendMessageUtf8(control, WM_GETTEXTLENGTH, 0, 0);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const LRESULT copied =
        SendMessageUtf8(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    out->Set(text.c_str(), static_cast<int32_t>(copied));
    return 1;
  } catch (...) {
    return 0;  // no room for the text
  }
}

LRESULT uSendDlgItemMessage(HWND dialog, UINT id, UINT message, WPARAM wparam, LPARAM lparam) {
  ManagerCall call;
  HWND control = GetDlgItem(dialog, static_cast<int>(id));
  return control ? SendMessageUtf8(control, message, wparam, lparam) : 0;
}

LRESULT uSendDlgItemMessageText(HWND dialog, UINT id, UINT message, WPARAM wparam,
                                const char* text) {
  return uSendDlgItemMessage(dialog, id, message, wparam, reinterpret_cast<LPARAM>(text));
}
