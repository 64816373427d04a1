/*
 * Opens the component's preferences page in a frame window, reads its controls into a snapshot and
 * picks out those the host uses. ReadPageOffer wraps this in a collect and restore of the
 * settings, so that looking at the page leaves them as they were.
 */
#include "hostapp/host_objects/preferences_window.h"

#include <string>

#include "host/class_guids.h"
#include "platform/dialog.h"
#include "platform/dialog_template.h"
#include "hostapp/host_objects/ascii_case.h"
#include "hostapp/host_objects/settings_store.h"

PreferencesWindow::~PreferencesWindow() {
  // The frame may already have been destroyed by other means, hence the IsWindow test.
  if (frame_ && IsWindow(frame_)) DestroyWindow(frame_);
}

bool IsRadio(const ControlState& control) {
  // The button type is a number in the low style bits, not a set of flags, so it is masked out and
  // compared whole.
  unsigned long type = control.style & BS_TYPEMASK;
  return control.window_class == "button" && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
}

// The pointers lead into `state.controls`, so `state` must outlive the result and stay unchanged.
// The first combo box and list box win, but the last matching radio button does.
PageControls FindControls(const DialogState& state) {
  PageControls found;
  for (const ControlState& control : state.controls) {
    if (control.window_class == "combobox" && !found.rates) found.rates = &control;
    if (control.window_class == "listbox" && !found.extensions) found.extensions = &control;
    if (IsRadio(control) && StartsWithNoCase(control.text, "MAME")) found.mame = &control;
    if (IsRadio(control) && StartsWithNoCase(control.text, "Orvane")) found.orvane = &control;
  }
  return found;
}

PageOffer ReadPageOffer(const ComponentModule& component) {
  PageOffer offer;
  auto service = component.Create<PreferencesPageService>(class_guids::kPreferencesPage);
  if (!service) return offer;
  ByteCollector before;
  component.Interface()->CollectSettings(&before);
  {
    PreferencesWindow window;
    HWND page = window.Frame() ? service->CreatePage(window.Frame()) : nullptr;
    if (!page) return offer;
    DialogState state = ReadDialogState(page);
    PageControls controls = FindControls(state);
    // Copied, since `state` ends with this block.
    if (controls.rates) offer.rates = controls.rates->items;
    if (controls.extensions) offer.extensions = controls.extensions->items;
    CloseDialog(page);
  }
  // Comes after the block, once page and frame are closed, so that nothing the closing stores
  // outlasts it.
  component.Interface()->RestoreSettings(before.data.data(), static_cast<uint32_t>(before.data.size()));
  return offer;
}
