// The dialog manager: modeless dialogs and their controls built from a module's dialog
// template (platform/resources.h), with the Win32 names and, for the messages it implements,
// the Win32 behaviour. Texts inside the manager are UTF-8, so a text parameter or buffer of
// any message is UTF-8 and its length counts bytes. Windows belong to the thread that
// uses them, as on Windows; the calls are serialised, so another thread's call waits.
//
// Controls implemented, by template class, and the messages each answers:
//   "static"    WM_GETTEXT, WM_GETTEXTLENGTH, WM_SETTEXT
//   "button"    the text messages; BM_GETCHECK, BM_SETCHECK, BM_CLICK
//   "combobox"  the text messages (a drop-down list's text is its selected item's);
//               CB_ADDSTRING, CB_GETCOUNT, CB_GETCURSEL, CB_SETCURSEL, CB_GETLBTEXT,
//               CB_GETLBTEXTLEN, CB_SELECTSTRING, CB_SETEXTENDEDUI, CB_GETEXTENDEDUI
//   "listbox"   the text messages; LB_ADDSTRING, LB_GETCOUNT, LB_GETTEXT, LB_GETTEXTLEN,
//               LB_SETSEL, LB_GETSEL, LB_GETSELCOUNT, LB_SETCARETINDEX, LB_GETCARETINDEX
// Lists keep their items in the order they were added (CBS_SORT and LBS_SORT are not
// implemented). Programmatic changes send no notification, as on Windows; what a user does
// is in platform/dialog_automation.h.
#pragma once

#include "platform/win32_types.h"

// Creates a modeless dialog from dialog template `template_name` (a MAKEINTRESOURCEA number)
// of module `instance`, as a child of `parent` when the template has WS_CHILD. Creates the
// controls in template order, then sends WM_INITDIALOG to `procedure` with the first
// WS_TABSTOP control as wParam and `init_param` as lParam. Answers the dialog, or null when
// the template is not found, a WS_CHILD dialog has no parent or the parent is not a window,
// a control's class is unknown, or the procedure destroyed the dialog during WM_INITDIALOG.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR template_name, HWND parent, DLGPROC procedure,
                        LPARAM init_param);

// Destroys `window` and its children: WM_DESTROY goes to the window first and then to each
// child, while all of them still exist, so a dialog procedure can read its controls when
// it is told; then the handles become invalid. Answers 0 when `window` is not a window or
// is already being destroyed.
BOOL DestroyWindow(HWND window);

// Whether `window` names an existing window.
BOOL IsWindow(HWND window);

// The first control of `dialog` with id `id`, or null.
HWND GetDlgItem(HWND dialog, int id);

// The id of a control, or 0 when `window` is not a window.
int GetDlgCtrlID(HWND window);

// Calls the window procedure of `window` and answers its result; 0 when `window` is not a
// window.
LRESULT SendMessageUtf8(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
