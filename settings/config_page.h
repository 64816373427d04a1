// The preferences page "Adlib decoder" under "Input": the output rate, the emulator core and
// the claimed extensions, edited in dialog 101 and stored in the settings.
#pragma once

#include <cstdint>

#include "host/services.h"

// The page's dialog procedure. Fills the controls from the settings on WM_INITDIALOG,
// stores a rate or a core the moment the user picks one, and stores both extension masks
// from the list on WM_DESTROY. Answers 0 for every message.
INT_PTR CALLBACK ConfigPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

// Static and stateless; every query answers null.
class AdlibConfigPage final : public StaticService<PreferencesPageService> {
 public:
  // Dialog 101 of the module's own resources as a child of `parent`; null when it cannot
  // be created.
  HWND CreatePage(HWND parent) override;
  const char* PageName() override { return "Adlib decoder"; }
  const char* ParentName() override { return "Input"; }
};
