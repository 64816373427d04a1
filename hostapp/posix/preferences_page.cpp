// The Linux host's preferences page: the platform's dialog manager draws it; it has no screen.
#include "hostapp/host_objects/preferences_window.h"
#include "platform/dialog_svg.h"

bool HostDrawsPages() { return true; }
std::string DrawPageSvg(HWND page) { return RenderDialogSvg(page); }
bool HostShowsPages() { return false; }
void ShowPageOnScreen(HWND, HWND, double) {}
