// The object behind an HWND, shared by the parts of the dialog manager (creation and
// destruction, the controls, the host's automation, drawing). The component never sees it:
// it holds only handles and goes through the calls of platform/dialog.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dialog_metrics.h"
#include "platform/dialog_template.h"

struct PlatformWindow {
  explicit PlatformWindow(std::string window_class) : window_class(std::move(window_class)) {}
  virtual ~PlatformWindow() = default;
  PlatformWindow(const PlatformWindow&) = delete;
  PlatformWindow& operator=(const PlatformWindow&) = delete;

  // The window procedure of the window's class. This one is the default processing:
  // WM_GETTEXT, WM_GETTEXTLENGTH and WM_SETTEXT on `text`; every other message answers 0.
  virtual LRESULT Procedure(UINT message, WPARAM wparam, LPARAM lparam);

  std::string window_class;               // in lower case: "static", "button", ...
  PlatformWindow* parent = nullptr;       // null for a top-level window
  std::vector<PlatformWindow*> children;  // in creation order, which is the tab order
  DWORD style = 0;
  DWORD ex_style = 0;
  WORD id = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units of the dialog that holds it
  std::string text;                    // UTF-8
  bool destroying = false;             // WM_DESTROY has been sent
};

// A dialog box made from a template; its messages go to the dialog procedure.
struct DialogWindow : PlatformWindow {
  DialogWindow() : PlatformWindow("#32770") {}

  // The dialog procedure sees every message first; when it answers 0 the default
  // processing runs. WM_INITDIALOG answers what the procedure answered; other messages
  // answer 0, the message result this manager keeps for every dialog.
  LRESULT Procedure(UINT message, WPARAM wparam, LPARAM lparam) override;

  const DialogTemplate* dialog_template = nullptr;
  DLGPROC dialog_procedure = nullptr;
};

// Copies `text` into a caller's buffer of `capacity` bytes as WM_GETTEXT does: at most
// capacity - 1 bytes and a terminator. Answers the bytes copied, without the terminator.
LRESULT CopyTextOut(const std::string& text, WPARAM capacity, LPARAM buffer);

// Sends WM_COMMAND with `code` and the control's id to the control's parent, as a control
// notifies its dialog.
void NotifyParent(PlatformWindow* control, WORD code);

// Every public call of the dialog manager runs inside one ManagerCall. It serialises the
// manager (re-entrant on one thread, since window procedures call back in) and keeps the
// memory of destroyed windows until the outermost call ends, so a window procedure may
// destroy its own window, or its dialog, while it still runs.
class ManagerCall {
 public:
  ManagerCall();
  ~ManagerCall();
  ManagerCall(const ManagerCall&) = delete;
  ManagerCall& operator=(const ManagerCall&) = delete;
};

// The window behind `handle` while it exists, otherwise null. Inside a ManagerCall.
PlatformWindow* LiveWindow(HWND handle);
// Makes `window` a live window, the last child of `parent` (or top-level when null), and
// answers its handle. Inside a ManagerCall.
HWND AdoptWindow(std::unique_ptr<PlatformWindow> window, PlatformWindow* parent);
