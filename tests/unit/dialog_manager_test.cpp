// The dialog manager: dialogs from templates, the control messages with their Windows
// meaning, what a user's actions notify, destruction, and the SVG drawing.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/utf8api.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/dialog_svg.h"
#include "platform/resources.h"
#include "resources/dialog_101.h"

namespace {

// Templates of this test only, registered beside template 101 in this executable.
constexpr WORD kBadClassDialogId = 201;
// This template is a pop-up, so it can be created without a parent. The test that does so must
// destroy it itself, because destroying the fixture's frame does not reach it.
constexpr WORD kRadioGroupsDialogId = 202;

constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
// Without WS_GROUP, which the items below add where a new group starts. A button with this style
// alone joins the group of the button before it.
constexpr DWORD kAutoRadio = kShown | BS_AUTORADIOBUTTON;

// clang-format off
constexpr DialogItemTemplate kBadClassItems[] = {
  // id  class      text   x  y   cx  cy  style   ex
  {1,    "static",  "ok",  0, 0,  10, 8,  kShown, 0},
  {2,    "edit",    "",    0, 10, 10, 8,  kShown, 0},
};
// Two radio groups: 11 and 12 share one, 13 starts the next; and a group box with an id.
constexpr DialogItemTemplate kRadioGroupItems[] = {
  // id  class      text   x  y   cx  cy  style                     ex
  {11,   "BUTTON",  "a",   0, 0,  20, 10, kAutoRadio | WS_GROUP,    0},
  {12,   "Button",  "b",   0, 10, 20, 10, kAutoRadio,               0},
  {13,   "button",  "c",   0, 20, 20, 10, kAutoRadio | WS_GROUP,    0},
  {14,   "button",  "d",   0, 30, 20, 10, kAutoRadio,               0},
  {15,   "button",  "box", 0, 0,  40, 40, kShown | BS_GROUPBOX,     0},
};
// The last column must equal the length of the item array beside it, since the array is passed as
// a bare pointer. In the first template the "static" item is valid and the "edit" item is not a
// known class, so creation has to fail after a good control.
constexpr DialogTemplate kTestTemplates[] = {
  // style    ex x  y  cx  cy  font            size weight italic charset items             count
  {WS_CHILD,  0, 0, 0, 50, 50, "MS Shell Dlg", 8,   400,   0,     1,      kBadClassItems,   2},
  {WS_POPUP,  0, 0, 0, 50, 50, "MS Shell Dlg", 8,   400,   0,     1,      kRadioGroupItems, 5},
};
constexpr ResourceEntry kTestResources[] = {
  // id                   dialog
  {kBadClassDialogId,     &kTestTemplates[0]},
  {kRadioGroupsDialogId,  &kTestTemplates[1]},
};
// clang-format on
const ResourceTable kTestResourceTable(kTestResources, kTestResources, 2);

// One call of the dialog procedure, with its arguments as they came. The window handle may be dead
// by the time a test looks at it, so it serves for comparison only.
struct Message {
  HWND window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

// What the recording procedure saw, and what it does on each message.
std::vector<Message> received;
// Set by a test to act inside the procedure, for example to query controls or destroy the dialog
// while a message is being handled. An empty function means that messages are only recorded.
std::function<void(HWND, UINT, WPARAM, LPARAM)> on_message;

// The dialog manager takes a plain function, which cannot capture anything, so the record and the
// hook are globals. The message is recorded before the hook runs, so it is kept even when the hook
// destroys the window.
INT_PTR RecordingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  received.push_back({window, message, wparam, lparam});
  if (on_message) on_message(window, message, wparam, lparam);
  return 0;
}

// Filters out the notifications, since the record also holds messages such as WM_INITDIALOG. The
// result is a copy of this moment, so tests call it again after each action to see the new count.
std::vector<Message> Commands() {
  std::vector<Message> commands;
  for (const Message& m : received) {
    if (m.message == WM_COMMAND) commands.push_back(m);
  }
  return commands;
}

// Any address inside this executable would do to find its module; the template's is used because
// the module must be the one that holds the registered templates.
HINSTANCE ThisModule() { return ModuleOfAddress(&ConfigDialogTemplate); }

// Gives each test an empty record, no hook and a live parent window. Pages are made as children of
// the frame, so destroying it in TearDown cleans up those a test left open.
class DialogManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    received.clear();
    on_message = nullptr;
    frame = CreateFrameWindow();
  }
  void TearDown() override {
    on_message = nullptr;  // it may refer to the test's locals
    // A page still open gets WM_DESTROY from this call and passes it to RecordingProc, which is
    // why the hook has to be cleared first.
    DestroyWindow(frame);
  }

  // The parameter arrives as the lparam of WM_INITDIALOG. That message is delivered during this
  // call, so a hook meant to see it must be set before.
  HWND Create(WORD id, LPARAM param = 0) {
    return CreateDialogParamA(ThisModule(), MAKEINTRESOURCEA(id), frame, RecordingProc, param);
  }
  // Template 101 with its list box filled with `count` items named "i0", "i1", ...
  HWND CreateWithListItems(int count) {
    // The list box has no sorting style, so every item is appended at the end and item n carries
    // the text "i" followed by n.
    HWND page = Create(kConfigDialogId);
    for (int i = 0; i < count; ++i) {
      const std::string text = "i" + std::to_string(i);
      uSendDlgItemMessageText(page, kExtensionListId, LB_ADDSTRING, 0, text.c_str());
    }
    return page;
  }

  HWND frame = nullptr;
};

// --- Template to controls -------------------------------------------------------------

struct ExpectedControl {
  // Labels and group boxes share the id 0xFFFF, so they can be told apart only by their place in
  // the order, not by a lookup.
  int id;
  const char* window_class;
  const char* text;
  // In dialog units, as the template gives them, not in pixels.
  int x, y, cx, cy;
  unsigned long style;
};

TEST_F(DialogManagerTest, Template101BuildsItsTenControlsInTemplateOrder) {
  constexpr unsigned long kChild = WS_CHILD | WS_VISIBLE;
  // The order matters beyond the drawing: the core buttons form one radio group because 1008
  // carries WS_GROUP and 1009, right after it, does not.
  const ExpectedControl expected[] = {
      // id, class, text, x, y, cx, cy, style
      {0xFFFF, "static", "Sample rate:", 15, 16, 44, 8, kChild | SS_LEFT | WS_GROUP},
      {0xFFFF, "static", "Hz", 121, 16, 9, 8, kChild | SS_LEFT | WS_GROUP},
      {1001, "combobox", "", 62, 13, 54, 80, kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
      {0xFFFF, "button", "Quality", 7, 2, 242, 74, kChild | BS_GROUPBOX},
      {0xFFFF, "button", "Option", 7, 80, 242, 138, kChild | BS_GROUPBOX},
      {0xFFFF, "button", "OPL2 emulation", 15, 29, 224, 40, kChild | BS_GROUPBOX},
      {1008, "button", "MAME core", 27, 41, 51, 10, kChild | BS_AUTORADIOBUTTON | WS_GROUP},
      {1009, "button", "Orvane's core", 27, 54, 81, 10, kChild | BS_AUTORADIOBUTTON},
      {1010, "listbox", "", 15, 105, 226, 104,
       kChild | LBS_NOTIFY | LBS_MULTIPLESEL | LBS_NOINTEGRALHEIGHT | LBS_MULTICOLUMN | WS_BORDER |
           WS_VSCROLL | WS_HSCROLL | WS_TABSTOP},
      {0xFFFF, "static", "Support extension", 16, 93, 60, 8, kChild | SS_LEFT | WS_GROUP},
  };
  HWND page = Create(kConfigDialogId);
  ASSERT_NE(page, nullptr);
  const DialogState state = ReadDialogState(page);
  ASSERT_TRUE(state.exists);
  EXPECT_EQ(state.cx, 260);
  EXPECT_EQ(state.cy, 233);
  // Fatal, because the loop below indexes both lists with the same number.
  ASSERT_EQ(state.controls.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const ExpectedControl& want = expected[i];
    const ControlState& got = state.controls[i];
    SCOPED_TRACE("control " + std::to_string(i + 1) + " " + want.text);
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.window_class, want.window_class);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.cx, want.cx);
    EXPECT_EQ(got.cy, want.cy);
    EXPECT_EQ(got.style, want.style);
  }
  // The page itself: a hidden child with the shell font, no caption.
  EXPECT_EQ(ConfigDialogTemplate.style, WS_CHILD | DS_SETFONT | DS_FIXEDSYS);
  EXPECT_STREQ(ConfigDialogTemplate.font_name, "MS Shell Dlg");
  EXPECT_EQ(ConfigDialogTemplate.point_size, 8);
  EXPECT_EQ(ConfigDialogTemplate.weight, 400);
  EXPECT_EQ(ConfigDialogTemplate.italic, 0);
  EXPECT_EQ(ConfigDialogTemplate.charset, 1);
}

TEST_F(DialogManagerTest, InitDialogComesFirstWithTheControlsInPlace) {
  // A start value that no count message returns, so the 0 expected below proves that the hook ran.
  LRESULT combo_count_at_init = -5;
  on_message = [&](HWND page, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
      combo_count_at_init = uSendDlgItemMessage(page, kSampleRateComboId, CB_GETCOUNT, 0, 0);
    }
  };
  // 0x1234 is an arbitrary marker that must come back unchanged as the lparam of the first
  // message.
  HWND page = Create(kConfigDialogId, 0x1234);
  ASSERT_NE(page, nullptr);
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received[0].message, WM_INITDIALOG);
  EXPECT_EQ(received[0].window, page);
  EXPECT_EQ(received[0].lparam, 0x1234);
  // The first control with a tab stop is proposed for the focus.
  EXPECT_EQ(reinterpret_cast<HWND>(received[0].wparam), GetDlgItem(page, kSampleRateComboId));
  EXPECT_EQ(combo_count_at_init, 0);
  EXPECT_EQ(GetDlgCtrlID(GetDlgItem(page, kExtensionListId)), kExtensionListId);
}

TEST_F(DialogManagerTest, CreationFailsWithoutTemplateParentOrKnownClasses) {
  // Yields a handle that was once valid, to show that a parent is checked for being alive and not
  // just for being non-null.
  HWND gone = CreateFrameWindow();
  DestroyWindow(gone);
  struct Case {
    const char* what;
    HINSTANCE module;
    LPCSTR name;
    HWND parent;
  };
  // Each row spoils one argument of a call that would otherwise succeed, so a null result can be
  // put down to that argument.
  const Case cases[] = {
      {"unknown template number", ThisModule(), MAKEINTRESOURCEA(999), frame},
      {"named template", ThisModule(), "CONFIG", frame},
      {"no module", nullptr, MAKEINTRESOURCEA(kConfigDialogId), frame},
      {"another module's handle", ModuleOfAddress(reinterpret_cast<const void*>(&IsWindow)),
       MAKEINTRESOURCEA(kConfigDialogId), frame},
      {"child without parent", ThisModule(), MAKEINTRESOURCEA(kConfigDialogId), nullptr},
      {"destroyed parent", ThisModule(), MAKEINTRESOURCEA(kConfigDialogId), gone},
      {"unknown control class", ThisModule(), MAKEINTRESOURCEA(kBadClassDialogId), frame},
  };
  for (const Case& c : cases) {
    received.clear();
    EXPECT_EQ(CreateDialogParamA(c.module, c.name, c.parent, RecordingProc, 0), nullptr) << c.what;
    // A failed creation must be silent: the procedure gets neither WM_INITDIALOG nor WM_DESTROY,
    // even for the template whose first control could be built.
    EXPECT_TRUE(received.empty()) << c.what << ": the procedure was called";
  }
  // A pop-up needs no parent.
  HWND popup = CreateDialogParamA(ThisModule(), MAKEINTRESOURCEA(kRadioGroupsDialogId), nullptr,
                                  RecordingProc, 0);
  EXPECT_NE(popup, nullptr);
  DestroyWindow(popup);
}

// --- Destruction ----------------------------------------------------------------------

TEST_F(DialogManagerTest, DestroyTellsTheProcedureWhileControlsStillAnswer) {
  HWND page = CreateWithListItems(3);
  HWND list = GetDlgItem(page, kExtensionListId);
  LRESULT count_at_destroy = -5;
  // The list must still answer with its 3 items during WM_DESTROY, because a page may read its
  // controls there to store what the user selected. Controls destroyed before the message would
  // lose that.
  on_message = [&](HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_DESTROY) {
      count_at_destroy = uSendDlgItemMessage(window, kExtensionListId, LB_GETCOUNT, 0, 0);
    }
  };
  EXPECT_TRUE(CloseDialog(page));
  EXPECT_EQ(count_at_destroy, 3);
  EXPECT_FALSE(IsWindow(page));
  EXPECT_FALSE(IsWindow(list));
  EXPECT_FALSE(ReadDialogState(page).exists);
  // Messages to a destroyed dialog are harmless and answer 0, which is not the LB_ERR that a live
  // list gives for a bad index.
  EXPECT_EQ(uSendDlgItemMessage(page, kExtensionListId, LB_GETCOUNT, 0, 0), 0);
  // The buffer starts with a text so that the empty string below proves the failed call cleared
  // it.
  TextBuffer text("stale");
  EXPECT_EQ(uGetDlgItemText(page, kSampleRateComboId, &text), 0);
  EXPECT_STREQ(text.Get(), "");
  EXPECT_EQ(DestroyWindow(page), 0);
  EXPECT_TRUE(IsWindow(frame));
}

TEST_F(DialogManagerTest, DestroyingTheHostWindowDestroysThePage) {
  HWND page = Create(kConfigDialogId);
  // Drops the messages of creation, so that the single entry expected below is the WM_DESTROY that
  // comes through the parent.
  received.clear();
  DestroyWindow(frame);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message, WM_DESTROY);
  EXPECT_EQ(received[0].window, page);
  EXPECT_FALSE(IsWindow(page));
}

TEST_F(DialogManagerTest, ProcedureMayDestroyItsDialogFromANotificationOrInit) {
  on_message = [](HWND page, UINT message, WPARAM, LPARAM) {
    if (message == WM_COMMAND) DestroyWindow(page);
  };
  HWND page = Create(kConfigDialogId);
  // The page dies inside its own notification, yet the click still counts as delivered. Whatever
  // sends the notification must not use the control or the page after the procedure returns.
  EXPECT_TRUE(ClickButton(page, kOrvaneCoreButtonId));
  EXPECT_FALSE(IsWindow(page));

  on_message = [](HWND page, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) DestroyWindow(page);
  };
  // A dialog destroyed during WM_INITDIALOG must be reported as not created; otherwise the caller
  // would get a dead handle.
  EXPECT_EQ(Create(kConfigDialogId), nullptr);
}

// --- Combo box ------------------------------------------------------------------------

TEST_F(DialogManagerTest, ComboSelectStringFindsAPrefixIgnoringCaseAfterTheStart) {
  HWND page = Create(kConfigDialogId);
  // Items 0, 1 and 3 share the beginning "ap" in different case, so the index found tells where
  // the search began. Item 4 starts with a capital E acute in UTF-8.
  const char* items[] = {"apple", "Apricot", "banana", "APPLE pie",
                         "\xC3\x89"
                         "clair"};
  for (size_t i = 0; i < std::size(items); ++i) {
    EXPECT_EQ(uSendDlgItemMessageText(page, kSampleRateComboId, CB_ADDSTRING, 0, items[i]),
              static_cast<LRESULT>(i));
  }
  // The search begins with the item after start and wraps round, coming to the start item last.
  // From 1 with "AP" it passes over item 2, "banana", and finds item 3; from 3 it passes item 4
  // and wraps to item 0.
  struct Case {
    intptr_t start;
    const char* prefix;
    LRESULT found;
  };
  // clang-format off
  const Case cases[] = {
      // start  prefix          found
      {-1,      "ap",           0},       // the whole list from its start
      {0,       "ap",           1},       // after item 0
      {1,       "AP",           3},       // case ignored
      {3,       "ap",           0},       // wraps round
      {-1,      "apple",        0},       // the whole text is a prefix too
      {-1,      "apples",       CB_ERR},  // longer than the item
      {-1,      "nan",          CB_ERR},  // not at the start of the item
      {99,      "ban",          2},       // a start outside the list searches it all
      {-1,      "\xC3\xA9" "c", 4},       // e acute folds to E acute
      {-1,      "",             0},       // every item begins with the empty text
  };
  // clang-format on
  for (const Case& c : cases) {
    // Every case starts with item 2 selected, so a miss can be seen to leave it there and no case
    // depends on the one before.
    uSendDlgItemMessage(page, kSampleRateComboId, CB_SETCURSEL, 2, 0);
    const LRESULT found = uSendDlgItemMessageText(page, kSampleRateComboId, CB_SELECTSTRING,
                                                  static_cast<WPARAM>(c.start), c.prefix);
    EXPECT_EQ(found, c.found) << "start " << c.start << " prefix '" << c.prefix << "'";
    // The match becomes the selection; a miss leaves the selection alone.
    EXPECT_EQ(uSendDlgItemMessage(page, kSampleRateComboId, CB_GETCURSEL, 0, 0),
              c.found == CB_ERR ? 2 : c.found);
  }
  EXPECT_TRUE(Commands().empty()) << "programmatic selection must not notify";
}

TEST_F(DialogManagerTest, DropDownListTextIsTheSelectedItem) {
  HWND page = Create(kConfigDialogId);
  TextBuffer text;
  // The return value tells success and not length: it is nonzero here although the text is empty,
  // while a destroyed page gives 0.
  EXPECT_NE(uGetDlgItemText(page, kSampleRateComboId, &text), 0);
  EXPECT_STREQ(text.Get(), "");
  uSendDlgItemMessageText(page, kSampleRateComboId, CB_ADDSTRING, 0, "48000");
  uSendDlgItemMessageText(page, kSampleRateComboId, CB_ADDSTRING, 0, "44100");
  EXPECT_EQ(uSendDlgItemMessage(page, kSampleRateComboId, CB_SETCURSEL, 1, 0), 1);
  uGetDlgItemText(page, kSampleRateComboId, &text);
  EXPECT_STREQ(text.Get(), "44100");
  // A drop-down list has no edit field to take a text.
  EXPECT_EQ(uSendDlgItemMessageText(page, kSampleRateComboId, WM_SETTEXT, 0, "x"), CB_ERR);
  // An index outside the list clears the selection.
  EXPECT_EQ(uSendDlgItemMessage(page, kSampleRateComboId, CB_SETCURSEL, 2, 0), CB_ERR);
  // The failed CB_SETCURSEL did more than refuse the index: item 1 was selected before it and is
  // no longer.
  EXPECT_EQ(uSendDlgItemMessage(page, kSampleRateComboId, CB_GETCURSEL, 0, 0), CB_ERR);
  uGetDlgItemText(page, kSampleRateComboId, &text);
  EXPECT_STREQ(text.Get(), "");

  EXPECT_EQ(uSendDlgItemMessage(page, kSampleRateComboId, CB_GETEXTENDEDUI, 0, 0), 0);
  uSendDlgItemMessage(page, kSampleRateComboId, CB_SETEXTENDEDUI, 1, 0);
  EXPECT_EQ(uSendDlgItemMessage(page, kSampleRateComboId, CB_GETEXTENDEDUI, 0, 0), 1);
}

TEST_F(DialogManagerTest, ChoosingAComboItemSelectsItAndNotifiesSelChange) {
  HWND page = Create(kConfigDialogId);
  uSendDlgItemMessageText(page, kSampleRateComboId, CB_ADDSTRING, 0, "96000");
  uSendDlgItemMessageText(page, kSampleRateComboId, CB_ADDSTRING, 0, "11025");
  std::string text_at_notify;
  // Reads the combo box inside the notification, as a real page would. A selection made only after
  // the notification would give the old text here.
  on_message = [&](HWND window, UINT message, WPARAM, LPARAM) {
    if (message != WM_COMMAND) return;
    TextBuffer text;
    uGetDlgItemText(window, kSampleRateComboId, &text);
    text_at_notify = text.Str();
  };
  ASSERT_TRUE(ChooseComboText(page, kSampleRateComboId, "11025"));
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].wparam, MAKEWPARAM(kSampleRateComboId, CBN_SELCHANGE));
  EXPECT_EQ(reinterpret_cast<HWND>(Commands()[0].lparam), GetDlgItem(page, kSampleRateComboId));
  EXPECT_EQ(text_at_notify, "11025");  // the selection is made before the dialog is told
  EXPECT_TRUE(ChooseComboItem(page, kSampleRateComboId, 0));
  EXPECT_EQ(ReadDialogState(page).Control(kSampleRateComboId)->text, "96000");

  EXPECT_FALSE(ChooseComboItem(page, kSampleRateComboId, 2));
  // The text must match a whole item: "1102" is only the beginning of "11025", which
  // CB_SELECTSTRING would have accepted.
  EXPECT_FALSE(ChooseComboText(page, kSampleRateComboId, "1102"));
  EXPECT_FALSE(ChooseComboItem(page, kExtensionListId, 0));  // not a combo box
  // One notification for each of the two successful choices; the three refused ones sent none.
  EXPECT_EQ(Commands().size(), 2u);
}

// --- Buttons --------------------------------------------------------------------------

TEST_F(DialogManagerTest, ClickingAnAutoRadioButtonChecksItAloneInItsGroup) {
  HWND page = Create(kConfigDialogId);
  uSendDlgItemMessage(page, kMameCoreButtonId, BM_SETCHECK, BST_CHECKED, 0);
  ASSERT_TRUE(ClickButton(page, kOrvaneCoreButtonId));
  EXPECT_EQ(uSendDlgItemMessage(page, kOrvaneCoreButtonId, BM_GETCHECK, 0, 0), BST_CHECKED);
  // The first button was checked by a message and not by a click; the click on its neighbour has
  // to clear it all the same.
  EXPECT_EQ(uSendDlgItemMessage(page, kMameCoreButtonId, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].wparam, MAKEWPARAM(kOrvaneCoreButtonId, BN_CLICKED));
  EXPECT_EQ(reinterpret_cast<HWND>(Commands()[0].lparam), GetDlgItem(page, kOrvaneCoreButtonId));
  // Clicking the checked button again still notifies and keeps it checked.
  ASSERT_TRUE(ClickButton(page, kOrvaneCoreButtonId));
  EXPECT_EQ(Commands().size(), 2u);
  EXPECT_TRUE(ReadDialogState(page).Control(kOrvaneCoreButtonId)->checked);
}

TEST_F(DialogManagerTest, RadioGroupEndsAtTheNextGroupStyleAndGroupBoxesTakeNoClick) {
  HWND popup = CreateDialogParamA(ThisModule(), MAKEINTRESOURCEA(kRadioGroupsDialogId), nullptr,
                                  RecordingProc, 0);
  // Leaves 13 and 14 checked together, a state that clicks cannot produce but BM_SETCHECK can, as
  // it does not touch the rest of the group. A click that cleared too much would then show on
  // either.
  for (int id : {11, 13, 14}) uSendDlgItemMessage(popup, id, BM_SETCHECK, BST_CHECKED, 0);
  // The group of 12 runs back to 11, which has WS_GROUP, and stops before 13, which has it again.
  // So only 11 may be cleared.
  ClickButton(popup, 12);
  const DialogState state = ReadDialogState(popup);
  EXPECT_FALSE(state.Control(11)->checked);  // same group: unchecked
  EXPECT_TRUE(state.Control(12)->checked);
  EXPECT_TRUE(state.Control(13)->checked);  // the next group is left alone
  EXPECT_TRUE(state.Control(14)->checked);

  // A group box keeps no check and takes no click.
  received.clear();
  uSendDlgItemMessage(popup, 15, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(uSendDlgItemMessage(popup, 15, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_FALSE(ClickButton(popup, 15));
  uSendDlgItemMessage(popup, 15, BM_CLICK, 0, 0);
  EXPECT_TRUE(Commands().empty());
  // The pop-up was created without a parent, so TearDown would not destroy it.
  DestroyWindow(popup);
}

TEST_F(DialogManagerTest, SetCheckIsProgrammaticAndBmClickIsAClick) {
  HWND page = Create(kConfigDialogId);
  // BM_SETCHECK neither notifies nor unchecks the group's other buttons.
  uSendDlgItemMessage(page, kMameCoreButtonId, BM_SETCHECK, BST_CHECKED, 0);
  uSendDlgItemMessage(page, kOrvaneCoreButtonId, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(uSendDlgItemMessage(page, kMameCoreButtonId, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(uSendDlgItemMessage(page, kOrvaneCoreButtonId, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(Commands().empty());
  // BM_CLICK is a click, notification included.
  uSendDlgItemMessage(page, kMameCoreButtonId, BM_CLICK, 0, 0);
  // Both buttons were checked until now, so the click alone has cleared this one, just as a user's
  // click would.
  EXPECT_EQ(uSendDlgItemMessage(page, kOrvaneCoreButtonId, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(Commands().size(), 1u);
}

// --- List box -------------------------------------------------------------------------

TEST_F(DialogManagerTest, MultipleSelectionListMessages) {
  HWND page = CreateWithListItems(4);
  // All messages of this test go to the one list of four items, whose valid indexes are 0 to 3.
  auto send = [&](UINT message, WPARAM wparam, LPARAM lparam) {
    return uSendDlgItemMessage(page, kExtensionListId, message, wparam, lparam);
  };
  EXPECT_EQ(send(LB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(send(LB_GETSELCOUNT, 0, 0), 0);
  EXPECT_EQ(send(LB_SETSEL, 1, -1), 0);  // -1: every item
  EXPECT_EQ(send(LB_GETSELCOUNT, 0, 0), 4);
  EXPECT_EQ(send(LB_SETSEL, 0, 2), 0);
  EXPECT_EQ(send(LB_GETSEL, 2, 0), 0);
  EXPECT_GT(send(LB_GETSEL, 3, 0), 0);
  // All four items were selected and item 2 was then cleared, which leaves 3.
  EXPECT_EQ(send(LB_GETSELCOUNT, 0, 0), 3);
  EXPECT_EQ(send(LB_SETSEL, 1, 4), LB_ERR);
  EXPECT_EQ(send(LB_GETSEL, 4, 0), LB_ERR);
  EXPECT_EQ(send(LB_SETCARETINDEX, 2, 0), 0);
  EXPECT_EQ(send(LB_GETCARETINDEX, 0, 0), 2);
  EXPECT_EQ(send(LB_SETCARETINDEX, 4, 0), LB_ERR);
  // A refused index leaves the caret where it was, unlike CB_SETCURSEL, which clears the
  // selection.
  EXPECT_EQ(send(LB_GETCARETINDEX, 0, 0), 2);
  EXPECT_EQ(send(LB_GETTEXTLEN, 3, 0), 2);
  // LB_GETTEXT takes only a pointer and no size, so the buffer must already have room for the text
  // and its terminating null: 3 bytes for "i3". The length returned leaves the null out.
  char text[8] = {};
  EXPECT_EQ(send(LB_GETTEXT, 3, reinterpret_cast<LPARAM>(text)), 2);
  EXPECT_STREQ(text, "i3");
  EXPECT_TRUE(Commands().empty()) << "programmatic selection must not notify";
}

TEST_F(DialogManagerTest, ClickingAListItemTogglesItAndNotifiesSelChange) {
  HWND page = CreateWithListItems(4);
  // Item 1 starts selected and item 3 does not, so the two clicks below cover both directions of
  // the toggle.
  uSendDlgItemMessage(page, kExtensionListId, LB_SETSEL, 1, 1);
  ASSERT_TRUE(ToggleListItem(page, kExtensionListId, 1));
  ASSERT_TRUE(ToggleListItem(page, kExtensionListId, 3));
  const ControlState list = *ReadDialogState(page).Control(kExtensionListId);
  EXPECT_EQ(list.selected, (std::vector<bool>{false, false, false, true}));
  // The caret follows the last item clicked.
  EXPECT_EQ(list.caret, 3);
  const std::vector<Message> commands = Commands();
  ASSERT_EQ(commands.size(), 2u);
  for (const Message& m : commands) {
    EXPECT_EQ(m.wparam, MAKEWPARAM(kExtensionListId, LBN_SELCHANGE));
    EXPECT_EQ(reinterpret_cast<HWND>(m.lparam), GetDlgItem(page, kExtensionListId));
  }
  EXPECT_FALSE(ToggleListItem(page, kExtensionListId, 4));
  EXPECT_EQ(Commands().size(), 2u);
}

TEST_F(DialogManagerTest, MultiColumnListScrollsWholeColumnsIntoView) {
  // 12 rows of 13 px fit the page's list; of its 150 px columns 2 are visible whole and a
  // third in part.
  HWND page = CreateWithListItems(100);
  // Reads the page anew on each call, so it gives the first visible item after the latest scroll.
  auto top = [&] { return ReadDialogState(page).Control(kExtensionListId)->top_index; };
  EXPECT_EQ(top(), 0);
  // 100 items need a scroll bar, which leaves 11 rows: item 99 is in column 9.
  uSendDlgItemMessage(page, kExtensionListId, LB_SETCARETINDEX, 99, 0);
  // Two columns fit whole, so with column 9 as the last whole one the view starts at column 8,
  // whose first item is 8 * 11 = 88.
  EXPECT_EQ(top(), 8 * 11);
  uSendDlgItemMessage(page, kExtensionListId, LB_SETCARETINDEX, 0, 1);
  EXPECT_EQ(top(), 0);
  // A column that shows in part counts only when partly visible is enough.
  uSendDlgItemMessage(page, kExtensionListId, LB_SETCARETINDEX, 2 * 11, 1);
  // Item 22 opens column 2, the one that shows in part while the view starts at column 0. With
  // lparam 1 that is enough and nothing scrolls.
  EXPECT_EQ(top(), 0);
  uSendDlgItemMessage(page, kExtensionListId, LB_SETCARETINDEX, 2 * 11, 0);
  // With lparam 0 the column has to show whole. The view moves by one column and no further, to
  // columns 1 and 2, so the top item is 11.
  EXPECT_EQ(top(), 11);
  EXPECT_NE(RenderDialogSvg(page).find("class=\"scrollbar\""), std::string::npos);
}

// --- SVG ------------------------------------------------------------------------------

struct SvgControl {
  std::string window_class;
  int id;
  // In pixels, taken from the drawing's translate, unlike the dialog units of ControlState.
  int x, y;
  std::string body;
};

// The top-level control groups of a drawing, in drawing order: each opens with
// <g class="CLASS" data-id="ID" transform="translate(X,Y)">, and its body runs to the next.
std::vector<SvgControl> SvgControls(const std::string& svg) {
  std::vector<SvgControl> controls;
  // Runs parallel to the controls: entry i is where the group of control i begins in the text.
  std::vector<size_t> starts;
  for (size_t at = svg.find("<g class=\""); at != std::string::npos;
       at = svg.find("<g class=\"", at + 1)) {
    SvgControl control;
    // The scan format reads at most 15 letters, which with the terminating null just fill this
    // buffer. All four conversions must succeed, so a nested group without id and place is passed
    // over and stays part of its control's body.
    char window_class[16] = {};
    if (std::sscanf(svg.c_str() + at,
                    "<g class=\"%15[a-z]\" data-id=\"%d\" transform=\"translate(%d,%d)\">",
                    window_class, &control.id, &control.x, &control.y) != 4) {
      continue;  // a group inside a control
    }
    control.window_class = window_class;
    controls.push_back(control);
    starts.push_back(at);
  }
  // A closing entry at the end of the text, so that the last control also has a next start to
  // measure its body against.
  starts.push_back(svg.size());
  for (size_t i = 0; i < controls.size(); ++i) {
    controls[i].body = svg.substr(starts[i], starts[i + 1] - starts[i]);
  }
  return controls;
}

TEST_F(DialogManagerTest, SvgDrawsEachControlAtItsPixelPlaceWithItsState) {
  HWND page = CreateWithListItems(5);
  uSendDlgItemMessage(page, kExtensionListId, LB_SETSEL, 1, 1);
  uSendDlgItemMessage(page, kExtensionListId, LB_SETSEL, 1, 4);
  // The text holds two characters that XML reserves, so it must appear escaped in the drawing.
  uSendDlgItemMessageText(page, kSampleRateComboId, CB_ADDSTRING, 0, "a<b&c");
  uSendDlgItemMessage(page, kSampleRateComboId, CB_SETCURSEL, 0, 0);
  uSendDlgItemMessage(page, kOrvaneCoreButtonId, BM_SETCHECK, BST_CHECKED, 0);

  const std::string svg = RenderDialogSvg(page);
  // A unit is 1.5 pixels wide and 1.625 high: 260 * 1.5 = 390, and 233 * 1.625 = 378.625, which
  // rounds to 379.
  EXPECT_NE(svg.find("width=\"390\" height=\"379\""), std::string::npos);  // 260 x 233 units
  const std::vector<SvgControl> drawn = SvgControls(svg);
  const DialogState state = ReadDialogState(page);
  ASSERT_EQ(drawn.size(), state.controls.size());
  // Drawn from the bottom of the z-order up: the template's last control first.
  for (size_t i = 0; i < drawn.size(); ++i) {
    // Counts back from the end, so drawing 0 is compared with the last of the ten controls.
    const ControlState& control = state.controls[state.controls.size() - 1 - i];
    SCOPED_TRACE(control.window_class + " " + control.text);
    EXPECT_EQ(drawn[i].window_class, control.window_class);
    EXPECT_EQ(drawn[i].id, control.id);
    // Adding 0.5 before the cast rounds to the nearest pixel: x = 15 gives 22.5 and so 23.
    EXPECT_EQ(drawn[i].x, static_cast<int>(control.x * 1.5 + 0.5));
    EXPECT_EQ(drawn[i].y, static_cast<int>(control.y * 1.625 + 0.5));
    // The escaped text is left out because it does not appear literally; it is checked on its own
    // below.
    if (!control.text.empty() && control.text != "a<b&c") {
      EXPECT_NE(drawn[i].body.find(">" + control.text + "</text>"), std::string::npos)
          << drawn[i].body;
    }
  }
  // Returns the first match, so it suits only ids that are unique on the page, not the 0xFFFF of
  // the labels. An unknown id gives an empty body.
  auto body_of = [&](int id) {
    for (const SvgControl& c : drawn) {
      if (c.id == id) return c.body;
    }
    return std::string();
  };
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_NE(body_of(kSampleRateComboId).find(">a&lt;b&amp;c</text>"), std::string::npos);
  EXPECT_EQ(count(body_of(kOrvaneCoreButtonId), "class=\"mark\""), 1u);
  EXPECT_EQ(count(body_of(kMameCoreButtonId), "class=\"mark\""), 0u);
  const std::string list = body_of(kExtensionListId);
  EXPECT_EQ(count(list, "class=\"item\""), 5u);
  // Items 1 and 4 were selected above; the other three must be drawn without the highlight.
  EXPECT_EQ(count(list, "class=\"selected\""), 2u);
  // Five items fit into the first column, so unlike the list of 100 this one needs no scroll bar.
  EXPECT_EQ(count(list, "class=\"scrollbar\""), 0u);

  EXPECT_EQ(RenderDialogSvg(nullptr), "");
}

}  // namespace
