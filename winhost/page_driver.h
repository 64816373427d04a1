// The preferences page in a frame window of the host, used as a user would use it.
#pragma once

#include <string>
#include <vector>

#include "host/services.h"

struct PageChoices {
  std::string rate;                  // a rate the list offers, or empty
  std::string core;                  // "mame", "orvane" or empty
  std::vector<std::string> claim;    // extensions, with or without their dot
  std::vector<std::string> unclaim;
  // When above 0: the frame is shown, sized to the page, for this long after the choices
  // (for a screenshot), and the page's place on the screen goes to stderr first.
  double show_seconds = 0;
};

struct PageReport {
  std::string text;  // the page as it stood when it was closed, one line per control
};

// Creates the page inside a new frame window, makes `choices` on its controls (a pick from
// the rate list, a click on a core button, a click on each list item to change), reads it,
// and closes the frame, which destroys the page. False, with `problem` set, when the page
// cannot be made or a choice is not offered ("usage: " then).
bool DrivePage(PreferencesPageService* page, const PageChoices& choices, PageReport* report,
               std::string* problem);
