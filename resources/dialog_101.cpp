// Dialog template 101 as data, and the resource table that makes it the module's own.
#include "resources/dialog_101.h"

#include <iterator>

#include "platform/resources.h"

namespace {

// Every control is a visible child of the page.
constexpr DWORD kControl = WS_CHILD | WS_VISIBLE;
constexpr DWORD kLabel = kControl | SS_LEFT | WS_GROUP;
constexpr DWORD kGroupBox = kControl | BS_GROUPBOX;
constexpr DWORD kRateCombo = kControl | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kFirstRadio = kControl | BS_AUTORADIOBUTTON | WS_GROUP;
constexpr DWORD kRadio = kControl | BS_AUTORADIOBUTTON;
// A multi-column list in which each click toggles one item.
constexpr DWORD kExtensionList = kControl | LBS_NOTIFY | LBS_MULTIPLESEL | LBS_NOINTEGRALHEIGHT |
                                 LBS_MULTICOLUMN | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP;

// clang-format off
constexpr DialogItemTemplate kConfigDialogItems[] = {
  // id                 class       text                 x    y    cx   cy   style           ex
  {kNoControlId,        "static",   "Sample rate:",      15,  16,  44,  8,   kLabel,         0},
  {kNoControlId,        "static",   "Hz",                121, 16,  9,   8,   kLabel,         0},
  {kSampleRateComboId,  "combobox", "",                  62,  13,  54,  80,  kRateCombo,     0},
  {kNoControlId,        "button",   "Quality",           7,   2,   242, 74,  kGroupBox,      0},
  {kNoControlId,        "button",   "Option",            7,   80,  242, 138, kGroupBox,      0},
  {kNoControlId,        "button",   "OPL2 emulation",    15,  29,  224, 40,  kGroupBox,      0},
  {kMameCoreButtonId,   "button",   "MAME core",         27,  41,  51,  10,  kFirstRadio,    0},
  {kOrvaneCoreButtonId, "button",   "Orvane's core",     27,  54,  81,  10,  kRadio,         0},
  {kExtensionListId,    "listbox",  "",                  15,  105, 226, 104, kExtensionList, 0},
  {kNoControlId,        "static",   "Support extension", 16,  93,  60,  8,   kLabel,         0},
};
// clang-format on

}  // namespace

// A child page without caption or menu; the host shows it, so it is not visible at creation.
// clang-format off
constexpr DialogTemplate ConfigDialogTemplate = {
    WS_CHILD | DS_SETFONT | DS_FIXEDSYS,  // style
    0,                                    // ex-style
    0, 0, 260, 233,                       // x, y, cx, cy
    "MS Shell Dlg",                       // font name
    8,                                    // point size
    400,                                  // weight
    0,                                    // italic
    1,                                    // character set (the default one)
    kConfigDialogItems,                   // controls
    std::size(kConfigDialogItems),        // control count
};
// clang-format on

namespace {

constexpr ResourceEntry kModuleResources[] = {
    // id           dialog template
    {kConfigDialogId, &ConfigDialogTemplate},
};

// Registered while the module is loaded, as the loader maps a DLL's resources with it.
const ResourceTable kModuleResourceTable(kModuleResources, kModuleResources,
                                         std::size(kModuleResources));

}  // namespace
