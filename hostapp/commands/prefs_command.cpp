// opalsong prefs [--rate HZ] [--core mame|orvane] [--claim EXT]... [--unclaim EXT]...
//                [--render FILE.svg] [--json]
// Opens the component's preferences page in a frame window, does to its controls what a
// user would, closes it (which stores the extension list), collects the settings into the
// store and prints the page as it stood when closed.
#include <algorithm>
#include <cstdio>
#include <set>

#include "host/class_guids.h"
#include "hostapp/commands/command_line.h"
#include "hostapp/commands/command_support.h"
#include "hostapp/commands/commands.h"
#include "hostapp/host_objects/ascii_case.h"
#include "hostapp/host_objects/local_files.h"
#include "hostapp/host_objects/preferences_window.h"
#include "hostapp/host_objects/standard_output.h"
#include "hostapp/output/json_text.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"

// Makes the choices given on the command line on a live preferences page. RunPrefs first checks
// what needs no page, then starts a session, creates the page and takes a snapshot of its
// controls. The remaining choices are checked against that snapshot and applied to the page, and a
// second snapshot feeds PageText or PageJson. Reading, drawing and showing the page must come
// before CloseDialog, and SaveSettings after it. ExtensionItem serves both the check and the
// clicks, so an extension that passed the check has an item to toggle.
const CommandGrammar kPrefsCommand = {
    "prefs",
    "",
    "change settings on the preferences page and show it",
    "Opens the preferences page through the component, makes the given choices on it as a\n"
    "user would, closes it, saves the settings into the store and prints the page as it\n"
    "stood when it was closed. With no choices it shows the page and saves it unchanged.",
    0,
    0,
    {{"rate", 0, "HZ", "choose the sample rate (one the page offers)"},
     {"core", 0, "CORE", "choose the OPL2 emulator: mame or orvane"},
     {"claim", 0, "EXT", "claim files ending in .EXT (may be repeated)"},
     {"unclaim", 0, "EXT", "stop claiming files ending in .EXT (may be repeated)"},
     {"render", 0, "FILE.svg", "draw the page as it stood when closed", &HostDrawsPages},
     {"show", 0, "SECONDS", "show the page on the screen this long before it is closed",
      &HostShowsPages},
     {"json", 0, nullptr, "print the page's controls as JSON"}},
    "Examples:\n"
    "  opalsong prefs\n"
    "  opalsong prefs --rate 44100 --core orvane\n"
    "  opalsong prefs --claim mid --claim s3m --unclaim rol --render page.svg\n"};

namespace {

// The separator goes in only once there is text before it, so "mame" and "orvane" give "mame,
// orvane" and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

// The list item for an extension given with or without its dot, any case; -1 for none.
int ExtensionItem(const ControlState& list, std::string extension) {
  // The list's items are compared with their dot, so "mid" becomes ".mid" here while ".MID" stays
  // as it is and matches through the lower-casing below.
  if (extension.empty() || extension[0] != '.') extension = "." + extension;
  for (size_t i = 0; i < list.items.size(); ++i)
    if (AsciiLower(list.items[i]) == AsciiLower(extension)) return static_cast<int>(i);
  return -1;
}

// The page for people: the rate, the core and the extension list with its marks.
std::string PageText(const PageControls& page, const std::string& name, const std::string& parent) {
  std::string out = name + " (" + parent + ")\n";
  if (page.rates)
    out += "  Sample rate:        " + page.rates->text + " Hz   (offered: " +
           Joined(page.rates->items) + ")\n";
  // A missing button counts as unmarked, so the line can still be printed when the page has only
  // one of the two.
  auto mark = [](const ControlState* c) { return c && c->checked ? "(*) " : "( ) "; };
  if (page.mame || page.orvane)
    out += std::string("  OPL2 emulation:     ") + mark(page.mame) +
           (page.mame ? page.mame->text : "") + "   " + mark(page.orvane) +
           (page.orvane ? page.orvane->text : "") + "\n";
  if (page.extensions) {
    const ControlState& list = *page.extensions;
    out += "  Support extension:  " + std::to_string(list.SelectedCount()) + " of " +
           std::to_string(list.items.size()) + " claimed";
    for (size_t i = 0; i < list.items.size(); ++i) {
      // Seven items go on a row. The break comes before items 0, 7 and 14, so the first row also
      // starts below the heading.
      if (i % 7 == 0) out += "\n   ";
      std::string item = std::string(list.selected[i] ? " [x] " : " [ ] ") + list.items[i];
      // Pads each cell to 11 characters to line up the columns: " [x] .mid" has 9 and gets two
      // spaces. The max keeps resize from cutting a longer name.
      item.resize(std::max<size_t>(item.size(), 11), ' ');
      out += item;
    }
    out += "\n";
  }
  return out;
}

// Writes the controls in the order of the snapshot. Every control has its class, id, text and
// rectangle; the other keys appear only on the kinds of control they apply to, so a reader of the
// JSON must expect them to be absent.
std::string PageJson(const DialogState& state, const std::string& name, const std::string& parent) {
  JsonValue controls = JsonValue::array();
  for (const ControlState& c : state.controls) {
    JsonValue control = {{"class", c.window_class},
                         {"id", c.id},
                         {"text", c.text},
                         {"rect", {c.x, c.y, c.cx, c.cy}}};
    if (IsRadio(c)) control["checked"] = c.checked;
    if (c.window_class == "combobox" || c.window_class == "listbox") control["items"] = c.items;
    if (c.window_class == "combobox") control["selection"] = c.selection;
    if (c.window_class == "listbox") control["selected"] = c.selected;
    controls.push_back(std::move(control));
  }
  return JsonText({{"page", name}, {"parent", parent}, {"controls", std::move(controls)}});
}

}  // namespace

int RunPrefs(const GlobalOptions& options, const ParsedCommand& args) {
  std::string problem;
  std::string core = args.Value("core");
  // An unknown core is refused before a session is started. Later code relies on this: it takes 0
  // for mame and any other number for orvane.
  if (args.Has("core") && CoreNumber(core) < 0)
    return UsageError("prefs", "--core is mame or orvane, not '" + core + "'");
  std::set<std::string> claimed, unclaimed;
  for (std::string ext : args.Values("claim")) claimed.insert(ext);
  for (std::string ext : args.Values("unclaim")) {
    if (claimed.count(ext)) return UsageError("prefs", "." + ext + " is both claimed and unclaimed");
    unclaimed.insert(ext);
  }

  double show_seconds = 0;
  // A value that parses can still be zero, which is why the range is tested apart from the
  // parsing.
  if (args.Has("show") && (!ParseSeconds(args.Value("show"), &show_seconds) || show_seconds <= 0))
    return UsageError("prefs", "--show needs seconds above 0, not '" + args.Value("show") + "'");

  Session session;
  if (!StartSession(&session, options)) return kExitFailure;
  auto service = session.Component().Create<PreferencesPageService>(class_guids::kPreferencesPage);
  if (!service) {
    PrintError("the component offers no preferences page");
    return kExitFailure;
  }
  // A null name becomes an empty one, because a std::string must not be built from a null pointer.
  const std::string name = service->PageName() ? service->PageName() : "";
  const std::string parent = service->ParentName() ? service->ParentName() : "";
  // Declared after the session and the service, so on every return the window is destroyed before
  // them.
  PreferencesWindow window;
  HWND page = window.Frame() ? service->CreatePage(window.Frame()) : nullptr;
  if (!page) {
    PrintError("the preferences page could not be created");
    return kExitFailure;
  }
  DialogState before = ReadDialogState(page);
  PageControls controls = FindControls(before);

  // Check every choice against the page before doing any of them; on a usage error the
  // window goes without the settings being saved.
  std::string rate = args.Value("rate");
  // The rate is compared as text with the items of the combo box, so it must be spelled exactly as
  // the page offers it. A page without that box refuses every rate.
  if (args.Has("rate") &&
      (!controls.rates || std::find(controls.rates->items.begin(), controls.rates->items.end(),
                                    rate) == controls.rates->items.end())) {
    return UsageError("prefs", "--rate " + rate + ": the page offers " +
                                   (controls.rates ? Joined(controls.rates->items) : "no rates"));
  }
  if (args.Has("core") && !(CoreNumber(core) == 0 ? controls.mame : controls.orvane)) {
    return UsageError("prefs", "--core " + core + ": the page has no such button");
  }
  // Passing this loop is what allows the toggling below to dereference the extension list and to
  // use the item number as an index without testing them again.
  for (const auto* set : {&claimed, &unclaimed}) {
    for (const std::string& ext : *set) {
      if (!controls.extensions || ExtensionItem(*controls.extensions, ext) < 0) {
        return UsageError("prefs", "." + ext + " is not on the page's extension list" +
                                       (controls.extensions
                                            ? " (" + Joined(controls.extensions->items) + ")"
                                            : ""));
      }
    }
  }

  // As a user would: pick the rate, click the core, toggle each list item that differs.
  if (args.Has("rate")) ChooseComboText(page, controls.rates->id, rate.c_str());
  if (args.Has("core"))
    ClickButton(page, (CoreNumber(core) == 0 ? controls.mame : controls.orvane)->id);
  for (const auto* set : {&claimed, &unclaimed}) {
    // The loop runs over the two sets by address, so comparing the address tells which one this
    // is: items in the first should end up selected, those in the second not.
    bool wanted = set == &claimed;
    for (const std::string& ext : *set) {
      int item = ExtensionItem(*controls.extensions, ext);
      // The state comes from the snapshot taken before any click. Claiming an extension that is
      // already claimed therefore clicks nothing, where a blind toggle would drop the claim.
      if (controls.extensions->selected[static_cast<size_t>(item)] != wanted)
        ToggleListItem(page, controls.extensions->id, item);
    }
  }

  DialogState after = ReadDialogState(page);
  // Drawn while the page is still open, but kept in memory and written only once the settings are
  // saved.
  std::string svg = args.Has("render") ? DrawPageSvg(page) : std::string();
  if (args.Has("show")) ShowPageOnScreen(window.Frame(), page, show_seconds);
  // Closing is what stores the extension list, so saving before this would miss the items toggled
  // above.
  CloseDialog(page);
  if (!session.SaveSettings(&problem)) {
    PrintError(problem);
    return kExitFailure;
  }
  // The settings are already saved here, so a drawing that cannot be written gives a failure
  // status but does not undo the choices.
  if (args.Has("render") && !ReplaceFile(args.Value("render"), svg, false, &problem)) {
    PrintError(problem);
    return kExitFailure;
  }
  // JSON is printed even in a quiet session; quiet silences only the text form and its closing
  // line.
  if (args.Has("json")) {
    PrintOut(PageJson(after, name, parent));
  } else if (!session.Quiet()) {
    PrintOut(PageText(FindControls(after), name, parent) + "Saved the settings in " +
             session.Store().Path() + "\n");
  }
  return kExitOk;
}
