/*
 * Operates a component's preferences page through window messages, as a user would with the mouse,
 * and reports what the page then shows. DrivePage creates a frame window, has the component build
 * its page inside it, finds the controls, makes the requested choices and may keep the window on
 * screen for a while. The report is read back from the controls, not from the request, so it shows
 * what the page really took. The control handles are valid only until the frame is destroyed,
 * which has to come last.
 */
#include "winhost/page_driver.h"

#include <cstdio>

#include "winhost/wide_text.h"

namespace {

constexpr wchar_t kFrameClass[] = L"OpalsongPreferences";

// The page's controls as a user finds them: by kind and by label.
struct PageControls {
  HWND rates = nullptr, extensions = nullptr, mame = nullptr, orvane = nullptr;
};

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = L"";
  GetClassNameW(window, name, 64);
  return name;
}

std::string TextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // GetWindowTextW also writes a terminator, so the buffer has one character more than the text
  // and is cut back afterwards.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(window, &text[0], length + 1);
  text.resize(static_cast<size_t>(length));
  return Utf8FromWide(text);
}

// Looks at the direct children of the page only. A control that is not found stays null, and if
// several match, the last one in window order is kept.
PageControls FindControls(HWND page) {
  PageControls found;
  for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const std::wstring kind = ClassOf(child);
    if (lstrcmpiW(kind.c_str(), L"ComboBox") == 0) found.rates = child;
    if (lstrcmpiW(kind.c_str(), L"ListBox") == 0) found.extensions = child;
    if (lstrcmpiW(kind.c_str(), L"Button") == 0) {
      const std::string label = TextOf(child);
      // Position 0 means that the label begins with the word, so anything after it may vary.
      if (label.rfind("MAME", 0) == 0) found.mame = child;
      if (label.rfind("Orvane", 0) == 0) found.orvane = child;
    }
  }
  return found;
}

// What Windows tells the dialog when the user picks or clicks.
void Notify(HWND page, HWND control, WORD code) {
  // Combo and list boxes send their parent no notification when a message changes the selection,
  // so without this the page would show the choice but never learn of it.
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
               reinterpret_cast<LPARAM>(control));
}

std::string Dotted(std::string extension) {
  return extension.empty() || extension[0] == '.' ? extension : "." + extension;
}

// Brings one extension to the wanted state, where "abc" and ".abc" mean the same item. One that is
// already in that state is left alone, and the page gets no notification.
bool SetClaim(HWND page, HWND list, const std::string& extension, BOOL claimed,
              std::string* problem) {
  const std::wstring text = WideFromUtf8(Dotted(extension));
  // Starting at -1 searches the list from its top. The whole text must match, though case is
  // ignored.
  const LRESULT item = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(text.c_str()));
  if (item == LB_ERR) {
    *problem = "usage: the page lists no extension " + Dotted(extension);
    return false;
  }
  // LB_GETSEL answers with a positive number for a selected item, so both sides are reduced to
  // true or false before they are compared.
  if ((SendMessageW(list, LB_GETSEL, item, 0) > 0) != (claimed != 0)) {
    SendMessageW(list, LB_SETSEL, claimed, item);  // a click toggles the item
    SendMessageW(list, LB_SETCARETINDEX, item, 0);
    Notify(page, list, LBN_SELCHANGE);
  }
  return true;
}

// Works through rate, core, claims and unclaims in that order and stops at the first one the page
// does not offer; choices made before that stay in force. An extension in both lists ends up
// unclaimed.
bool MakeChoices(HWND page, const PageControls& controls, const PageChoices& choices,
                 std::string* problem) {
  if (!choices.rate.empty()) {
    const std::wstring text = WideFromUtf8(choices.rate);
    const LRESULT item = SendMessageW(controls.rates, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(text.c_str()));
    if (item == CB_ERR) {
      *problem = "usage: the page offers no rate " + choices.rate;
      return false;
    }
    SendMessageW(controls.rates, CB_SETCURSEL, item, 0);
    Notify(page, controls.rates, CBN_SELCHANGE);
  }
  if (!choices.core.empty()) {
    // BM_CLICK makes the button notify its parent by itself, so no Notify follows. Any core name
    // other than "mame" clicks the Orvane button.
    SendMessageW(choices.core == "mame" ? controls.mame : controls.orvane, BM_CLICK, 0, 0);
  }
  for (const std::string& extension : choices.claim) {
    if (!SetClaim(page, controls.extensions, extension, TRUE, problem)) return false;
  }
  for (const std::string& extension : choices.unclaim) {
    if (!SetClaim(page, controls.extensions, extension, FALSE, problem)) return false;
  }
  return true;
}

// Gives three lines, for instance "rate: 48000 Hz", "core: mame" and "claimed: .abc .xyz", with
// the extensions in list order.
std::string Report(const PageControls& controls) {
  std::string text = "rate: " + TextOf(controls.rates) + " Hz\ncore: ";
  text += SendMessageW(controls.orvane, BM_GETCHECK, 0, 0) == BST_CHECKED ? "orvane" : "";
  text += SendMessageW(controls.mame, BM_GETCHECK, 0, 0) == BST_CHECKED ? "mame" : "";
  text += "\nclaimed:";
  const LRESULT count = SendMessageW(controls.extensions, LB_GETCOUNT, 0, 0);
  for (LRESULT item = 0; item < count; ++item) {
    if (SendMessageW(controls.extensions, LB_GETSEL, item, 0) <= 0) continue;
    // The length leaves out the terminator that LB_GETTEXT writes, hence the extra character.
    const LRESULT length = SendMessageW(controls.extensions, LB_GETTEXTLEN, item, 0);
    std::wstring name(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(controls.extensions, LB_GETTEXT, item, reinterpret_cast<LPARAM>(&name[0]));
    name.resize(static_cast<size_t>(length));
    text += " " + Utf8FromWide(name);
  }
  return text + "\n";
}

// Shows the frame around the page and keeps it on the screen for `seconds`.
void Show(HWND frame, HWND page, double seconds) {
  RECT page_rect;
  GetWindowRect(page, &page_rect);
  RECT frame_rect = {0, 0, page_rect.right - page_rect.left, page_rect.bottom - page_rect.top};
  // Grows the rectangle from the page's size to that of a window with borders and title around it.
  // Its left and top turn negative, so the size is taken from differences.
  AdjustWindowRectEx(&frame_rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
  SetWindowPos(frame, nullptr, 0, 0, frame_rect.right - frame_rect.left,
               frame_rect.bottom - frame_rect.top, SWP_NOZORDER);
  ShowWindow(frame, SW_SHOWNORMAL);
  ShowWindow(page, SW_SHOW);
  UpdateWindow(frame);
  // Read again because the page has moved along with its frame, and the printed position must be
  // the one on screen.
  GetWindowRect(page, &page_rect);
  std::fprintf(stderr, "page at %ld,%ld size %ldx%ld\n", page_rect.left, page_rect.top,
               page_rect.right - page_rect.left, page_rect.bottom - page_rect.top);
  const DWORD end = GetTickCount() + static_cast<DWORD>(seconds * 1000);
  MSG message;
  // The signed difference stays right when the tick count wraps round to zero: with an end of 5
  // and a present count of 0xFFFFFFFB, 10 milliseconds remain.
  while (static_cast<LONG>(end - GetTickCount()) > 0) {
    // The windows belong to this thread, so they repaint and react only while their messages are
    // dispatched here.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(20);
  }
}

}  // namespace

bool DrivePage(PreferencesPageService* page, const PageChoices& choices, PageReport* report,
               std::string* problem) {
  WNDCLASSW frame_class{};
  frame_class.lpfnWndProc = DefWindowProcW;
  frame_class.hInstance = GetModuleHandleW(nullptr);
  frame_class.lpszClassName = kFrameClass;
  frame_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  RegisterClassW(&frame_class);  // fails harmlessly when already registered
  HWND frame = CreateWindowExW(0, kFrameClass, L"Preferences", WS_OVERLAPPEDWINDOW, 0, 0, 420, 400,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!frame) {
    *problem = "cannot create the preferences window";
    return false;
  }
  HWND dialog = page->CreatePage(frame);
  if (!dialog) {
    DestroyWindow(frame);
    *problem = "the component could not create its page";
    return false;
  }
  const PageControls controls = FindControls(dialog);
  // The functions below send messages to these handles without checking them, so all four must be
  // there.
  if (!controls.rates || !controls.extensions || !controls.mame || !controls.orvane) {
    DestroyWindow(frame);
    *problem = "the page lacks the controls it should have";
    return false;
  }
  const bool made = MakeChoices(dialog, controls, choices, problem);
  if (made && choices.show_seconds > 0) Show(frame, dialog, choices.show_seconds);
  // Must come before DestroyWindow, which takes the controls away. It is also filled in when a
  // choice failed, showing how far the page got.
  report->text = Report(controls);
  DestroyWindow(frame);  // the page goes with it and stores the extension list
  return made;
}
