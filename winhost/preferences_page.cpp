// The Windows test host's preferences page: the real dialog, which it can show on the screen
// (for a screenshot under a virtual X screen) but not draw as SVG.
#include <cstdio>

#include "hostapp/host_objects/preferences_window.h"

bool HostDrawsPages() { return false; }
std::string DrawPageSvg(HWND) { return std::string(); }
bool HostShowsPages() { return true; }

void ShowPageOnScreen(HWND frame, HWND page, double seconds) {
  RECT page_rect;
  GetWindowRect(page, &page_rect);
  RECT frame_rect = {0, 0, page_rect.right - page_rect.left, page_rect.bottom - page_rect.top};
  AdjustWindowRectEx(&frame_rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
  SetWindowPos(frame, nullptr, 0, 0, frame_rect.right - frame_rect.left,
               frame_rect.bottom - frame_rect.top, SWP_NOZORDER);
  ShowWindow(frame, SW_SHOWNORMAL);
  ShowWindow(page, SW_SHOW);
  UpdateWindow(frame);
  GetWindowRect(page, &page_rect);
  std::fprintf(stderr, "page at %ld,%ld size %ldx%ld\n", page_rect.left, page_rect.top,
               page_rect.right - page_rect.left, page_rect.bottom - page_rect.top);
  std::fflush(stderr);
  const DWORD end = GetTickCount() + static_cast<DWORD>(seconds * 1000);
  MSG message;
  while (static_cast<LONG>(end - GetTickCount()) > 0) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(20);
  }
}
