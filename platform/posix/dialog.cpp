// The window registry, dialog creation from templates, and destruction.
#include "platform/dialog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/controls.h"
#include "platform/resources.h"
#include "platform/window.h"

namespace {

struct Manager {
  std::recursive_mutex lock;
  int depth = 0;  // nesting of ManagerCall on the thread that holds the lock
  std::unordered_map<const PlatformWindow*, std::unique_ptr<PlatformWindow>> live;
  std::vector<std::unique_ptr<PlatformWindow>> destroyed;  // freed when depth returns to 0
};

// Never destroyed, so windows a host leaves open at exit are not torn down behind it.
Manager& TheManager() {
  static Manager* manager = new Manager;
  return *manager;
}

// Sends WM_DESTROY to `window` and then to its children, each while all still exist.
void SendDestroy(PlatformWindow* window) {
  window->destroying = true;
  window->Procedure(WM_DESTROY, 0, 0);
  // A procedure may destroy children of its own while it is told; copy the list first.
  const std::vector<PlatformWindow*> children = window->children;
  for (PlatformWindow* child : children) {
    if (LiveWindow(child) && !child->destroying) SendDestroy(child);
  }
}

// Moves `window` and its children from the live windows to those awaiting their free.
void Retire(PlatformWindow* window) {
  Manager& manager = TheManager();
  for (PlatformWindow* child : window->children) Retire(child);
  window->children.clear();
  auto found = manager.live.find(window);
  if (found == manager.live.end()) return;
  manager.destroyed.push_back(std::move(found->second));
  manager.live.erase(found);
}

// Takes `window` from its parent's children and retires it with its own.
void Unlink(PlatformWindow* window) {
  if (window->parent) {
    auto& siblings = window->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  }
  Retire(window);
}

// The first control with a tab stop, which WM_INITDIALOG proposes for the focus.
PlatformWindow* FirstTabStop(const PlatformWindow* dialog) {
  for (PlatformWindow* child : dialog->children) {
    if ((child->style & WS_TABSTOP) && (child->style & WS_VISIBLE) &&
        !(child->style & WS_DISABLED)) {
      return child;
    }
  }
  return nullptr;
}

bool IsIntResource(LPCSTR name) { return reinterpret_cast<uintptr_t>(name) <= 0xFFFF; }

}  // namespace

ManagerCall::ManagerCall() {
  Manager& manager = TheManager();
  manager.lock.lock();
  ++manager.depth;
}

ManagerCall::~ManagerCall() {
  Manager& manager = TheManager();
  if (--manager.depth == 0) {
    // Freeing runs a window's destructor only, never a procedure, so nothing re-enters.
    std::vector<std::unique_ptr<PlatformWindow>> freed;
    freed.swap(manager.destroyed);
    freed.clear();
  }
  manager.lock.unlock();
}

PlatformWindow* LiveWindow(HWND handle) {
  Manager& manager = TheManager();
  auto found = manager.live.find(handle);
  return found == manager.live.end() ? nullptr : found->second.get();
}

HWND AdoptWindow(std::unique_ptr<PlatformWindow> window, PlatformWindow* parent) {
  PlatformWindow* raw = window.get();
  raw->parent = parent;
  TheManager().live.emplace(raw, std::move(window));
  if (parent) parent->children.push_back(raw);
  return raw;
}

LRESULT PlatformWindow::Procedure(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETTEXT:
      return CopyTextOut(text, wparam, lparam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(text.size());
    case WM_SETTEXT:
      text = lparam ? reinterpret_cast<const char*>(lparam) : "";
      return 1;
    default:
      return 0;
  }
}

LRESULT DialogWindow::Procedure(UINT message, WPARAM wparam, LPARAM lparam) {
  INT_PTR answer = dialog_procedure ? dialog_procedure(this, message, wparam, lparam) : 0;
  if (message == WM_INITDIALOG) return answer;
  if (answer == 0) return PlatformWindow::Procedure(message, wparam, lparam);
  return 0;
}

LRESULT CopyTextOut(const std::string& text, WPARAM capacity, LPARAM buffer) {
  if (capacity == 0 || buffer == 0) return 0;
  size_t count = std::min(text.size(), static_cast<size_t>(capacity - 1));
  char* out = reinterpret_cast<char*>(buffer);
  std::memcpy(out, text.data(), count);
  out[count] = '\0';
  return static_cast<LRESULT>(count);
}

void NotifyParent(PlatformWindow* control, WORD code) {
  if (!control->parent) return;
  control->parent->Procedure(WM_COMMAND, MAKEWPARAM(control->id, code),
                             reinterpret_cast<LPARAM>(control));
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR template_name, HWND parent, DLGPROC procedure,
                        LPARAM init_param) {
  ManagerCall call;
  // Resources here are numbered only; a named template is never found.
  if (!IsIntResource(template_name)) return nullptr;
  const WORD id = static_cast<WORD>(reinterpret_cast<uintptr_t>(template_name));
  const DialogTemplate* dialog_template = FindDialogResource(instance, id);
  if (!dialog_template) return nullptr;

  PlatformWindow* parent_window = nullptr;
  if (parent) {
    parent_window = LiveWindow(parent);
    if (!parent_window) return nullptr;
  } else if (dialog_template->style & WS_CHILD) {
    return nullptr;  // a child window needs a parent
  }
  // Without DS_NOFAILCREATE one control that cannot be made fails the whole dialog.
  for (size_t i = 0; i < dialog_template->item_count; ++i) {
    if (!IsControlClass(dialog_template->items[i].window_class)) return nullptr;
  }

  PlatformWindow* window = nullptr;
  try {
    auto dialog = std::make_unique<DialogWindow>();
    dialog->dialog_template = dialog_template;
    dialog->dialog_procedure = procedure;
    dialog->style = dialog_template->style;
    dialog->ex_style = dialog_template->ex_style;
    dialog->x = dialog_template->x;
    dialog->y = dialog_template->y;
    dialog->cx = dialog_template->cx;
    dialog->cy = dialog_template->cy;
    window = AdoptWindow(std::move(dialog), parent_window);
    for (size_t i = 0; i < dialog_template->item_count; ++i) {
      AdoptWindow(CreateControl(dialog_template->items[i]), window);
    }
  } catch (const std::bad_alloc&) {
    // The procedure has not been told of the dialog, so it is not told of its end either.
    if (window) Unlink(window);
    return nullptr;
  }

  window->Procedure(WM_INITDIALOG, reinterpret_cast<WPARAM>(FirstTabStop(window)), init_param);
  return LiveWindow(window) ? window : nullptr;
}

BOOL DestroyWindow(HWND handle) {
  ManagerCall call;
  PlatformWindow* window = LiveWindow(handle);
  if (!window || window->destroying) return 0;
  SendDestroy(window);
  if (LiveWindow(window)) Unlink(window);  // unless a procedure destroyed it while told
  return 1;
}

BOOL IsWindow(HWND handle) {
  ManagerCall call;
  return LiveWindow(handle) ? 1 : 0;
}

HWND GetDlgItem(HWND dialog, int id) {
  ManagerCall call;
  PlatformWindow* window = LiveWindow(dialog);
  if (!window) return nullptr;
  for (PlatformWindow* child : window->children) {
    if (child->id == static_cast<WORD>(id)) return child;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND handle) {
  ManagerCall call;
  PlatformWindow* window = LiveWindow(handle);
  return window ? window->id : 0;
}

LRESULT SendMessageUtf8(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  ManagerCall call;
  PlatformWindow* window = LiveWindow(handle);
  if (!window) return 0;
  try {
    return window->Procedure(message, wparam, lparam);
  } catch (...) {
    return 0;  // a text that could not be stored: WM_SETTEXT's failure
  }
}
