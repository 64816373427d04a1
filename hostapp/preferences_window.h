// The component's preferences page opened in a frame window standing in for the player's
// preferences window, and its controls found as a user finds them.
#pragma once

#include <string>
#include <vector>

#include "hostapp/component_module.h"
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

// The rates the page's list offers, as it lists them; empty when the page cannot be opened.
// Closing the page stores its extension list into the settings, so callers restore the
// settings they want afterwards.
std::vector<std::string> OfferedRates(const ComponentModule& component);
