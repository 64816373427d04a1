// The component's preferences page opened in a frame window standing in for the player's
// preferences window, and its controls found as a user finds them.
#pragma once

#include <string>
#include <vector>

#include "hostapp/host_objects/component_module.h"
#include "platform/dialog_automation.h"

// Owns the frame window, and with it the page inside it, which goes when the frame goes.
class PreferencesWindow {
 public:
  PreferencesWindow() : frame_(CreateFrameWindow()) {}
  ~PreferencesWindow();
  PreferencesWindow(const PreferencesWindow&) = delete;
  PreferencesWindow& operator=(const PreferencesWindow&) = delete;
  HWND Frame() const { return frame_; }

 private:
  HWND frame_;
};

// The controls the page is used through: the rate list, the extension list, and the core
// buttons by their labels.
struct PageControls {
  const ControlState* rates = nullptr;
  const ControlState* extensions = nullptr;
  const ControlState* mame = nullptr;
  const ControlState* orvane = nullptr;
};

bool IsRadio(const ControlState& control);
PageControls FindControls(const DialogState& state);

// What the page's lists offer, as they list them: the rates ("48000") and the extensions
// (".hsc"). Both empty when the page cannot be opened. The page is opened and closed as the
// player would; closing it stores its extension list, so the settings are put back after.
struct PageOffer {
  std::vector<std::string> rates;
  std::vector<std::string> extensions;
};
PageOffer ReadPageOffer(const ComponentModule& component);

// What differs by system, provided by each host program: the page drawn as SVG at its real
// size (the Linux host's dialog manager draws it), and the frame with the page shown on the
// screen for `seconds`, its place on the screen written to stderr first (the Windows test
// host, for a screenshot of the real dialog). Each is called only where the host offers it.
bool HostDrawsPages();
std::string DrawPageSvg(HWND page);
bool HostShowsPages();
void ShowPageOnScreen(HWND frame, HWND page, double seconds);
