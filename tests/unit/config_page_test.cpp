// The preferences page, driven as a user drives it through the dialog manager.
#include "settings/config_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "component/module_values.h"
#include "decoder/extension_claims.h"
#include "host/class_guids.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/dialog_svg.h"
#include "platform/resources.h"
#include "resources/dialog_101.h"
#include "settings/integer_setting.h"

namespace {

// Bit n of this mask stands for row n of the extension list, for rows 0 to 31. Bits 13, 20 and 29
// are clear here, which are the rows ".mid", ".s3m" and ".m".
constexpr uint32_t kDefaultPrimary = 0xdfefdfffu;

// Every test starts from the default settings with the module's handle stored, and a host
// window to hold the page.
class ConfigPageTest : public ::testing::Test {
 protected:
  // The settings are globals that outlive a test, and closing a page writes to them, so each one
  // is set anew here. The module handle must be stored before Open(), because CreatePage returns
  // null without it.
  void SetUp() override {
    FrequencySetting.value = 48000;
    Opl2CoreSetting.value = 0;
    ExtensionSupportSetting.value = static_cast<int32_t>(kDefaultPrimary);
    ExtensionSupport2Setting.value = 7;
    StoreModuleInstance(ModuleOfAddress(&ConfigDialogTemplate));
    frame = CreateFrameWindow();
  }
  // Destroying the frame also destroys a page that a test left open, so tests need not close their
  // own.
  void TearDown() override {
    DestroyWindow(frame);
    StoreModuleInstance(nullptr);
  }

  HWND Open() {
    // EXPECT rather than ASSERT, because gtest's fatal macros return without a value and cannot
    // stand in a function that returns a handle.
    HWND page = service.CreatePage(frame);
    EXPECT_NE(page, nullptr);
    return page;
  }
  // Returns a copy taken at this moment, so it does not follow later changes: read it again after
  // each action. The id must belong to a control of the page, because the lookup's result is
  // dereferenced.
  static ControlState Control(HWND page, int id) { return *ReadDialogState(page).Control(id); }

  AdlibConfigPage service;
  HWND frame = nullptr;
};

TEST_F(ConfigPageTest, DefaultsShow48000MameCoreAndAllButThreeExtensions) {
  HWND page = Open();
  const ControlState rate = Control(page, kSampleRateComboId);
  EXPECT_EQ(rate.text, "48000");
  EXPECT_EQ(rate.items,
            (std::vector<std::string>{"96000", "88200", "48000", "44100", "22050", "11025"}));
  EXPECT_EQ(SendMessageUtf8(GetDlgItem(page, kSampleRateComboId), CB_GETEXTENDEDUI, 0, 0), 1);
  EXPECT_TRUE(Control(page, kMameCoreButtonId).checked);
  EXPECT_FALSE(Control(page, kOrvaneCoreButtonId).checked);

  const ControlState list = Control(page, kExtensionListId);
  // Fatal, because the checks below index row 31 and step to row 32. The 35 rows are 32 from the
  // first mask and 3 from the second; three clear bits leave 32 selected.
  ASSERT_EQ(list.items.size(), 35u);
  EXPECT_EQ(list.SelectedCount(), 32u);
  std::vector<std::string> unselected;
  for (size_t i = 0; i < list.items.size(); ++i) {
    if (!list.selected[i]) unselected.push_back(list.items[i]);
  }
  EXPECT_EQ(unselected, (std::vector<std::string>{".mid", ".s3m", ".m"}));
  EXPECT_EQ(list.items.front(), ".hsc");
  EXPECT_EQ(list.items[31], ".rol");
  // Rows from 32 on belong to the second mask, with bit 0 for row 32. SetUp stores 7 there, bits 0
  // to 2, so none of these three is among the unselected.
  EXPECT_EQ(std::vector<std::string>(list.items.begin() + 32, list.items.end()),
            (std::vector<std::string>{".xsm", ".xms", ".dro"}));
  EXPECT_EQ(list.caret, 0);
  EXPECT_EQ(list.top_index, 0);
}

TEST_F(ConfigPageTest, RateNoRowOffersShows96000AndStaysStoredWhenClosedUntouched) {
  // 32000 is none of the six rows. The page falls back to showing the first row, but only a user's
  // choice may write the setting, so neither opening nor closing may turn it into 96000.
  FrequencySetting.value = 32000;
  HWND page = Open();
  EXPECT_EQ(Control(page, kSampleRateComboId).text, "96000");
  EXPECT_EQ(FrequencySetting.value, 32000);
  CloseDialog(page);
  EXPECT_EQ(FrequencySetting.value, 32000);
}

TEST_F(ConfigPageTest, ChoosingARateStoresItAtOnce) {
  HWND page = Open();
  ASSERT_TRUE(ChooseComboText(page, kSampleRateComboId, "11025"));
  EXPECT_EQ(FrequencySetting.value, 11025);
  ASSERT_TRUE(ChooseComboItem(page, kSampleRateComboId, 1));
  EXPECT_EQ(FrequencySetting.value, 88200);
  CloseDialog(page);
  EXPECT_EQ(FrequencySetting.value, 88200);
}

TEST_F(ConfigPageTest, ComboTextMatchingNoRowStores22050AndOtherCodesAreIgnored) {
  HWND page = Open();
  HWND combo = GetDlgItem(page, kSampleRateComboId);
  const auto combo_lparam = reinterpret_cast<LPARAM>(combo);
  SendMessageUtf8(combo, CB_SETCURSEL, 0, 0);  // shows "96000", but no one has chosen it
  constexpr WORD kCloseUp = 8;                 // CBN_CLOSEUP
  // The combo box now shows "96000" while the setting still holds 48000, so a procedure that
  // stored on any notification code would be caught here storing 96000.
  SendMessageUtf8(page, WM_COMMAND, MAKEWPARAM(kSampleRateComboId, kCloseUp), combo_lparam);
  EXPECT_EQ(FrequencySetting.value, 48000);
  SendMessageUtf8(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);  // the field is empty
  // With the right code but an empty text, the procedure finds no matching rate and stores its
  // fallback, 22050. The setting held 48000 until now, so the new value can only come from this
  // message.
  SendMessageUtf8(page, WM_COMMAND, MAKEWPARAM(kSampleRateComboId, CBN_SELCHANGE), combo_lparam);
  EXPECT_EQ(FrequencySetting.value, 22050);
}

TEST_F(ConfigPageTest, CoreClicksStoreTheCore) {
  HWND page = Open();
  ASSERT_TRUE(ClickButton(page, kOrvaneCoreButtonId));
  EXPECT_EQ(Opl2CoreSetting.value, 1);
  EXPECT_FALSE(Control(page, kMameCoreButtonId).checked);
  ASSERT_TRUE(ClickButton(page, kMameCoreButtonId));
  EXPECT_EQ(Opl2CoreSetting.value, 0);
  EXPECT_FALSE(Control(page, kOrvaneCoreButtonId).checked);
}

// The core buttons store their core whatever notification they send (a double click, focus
// changes), unlike the combo box, which stores only on CBN_SELCHANGE.
TEST_F(ConfigPageTest, CoreButtonsStoreOnEveryNotificationCode) {
  HWND page = Open();
  // The two cores alternate so that each send has to change the setting, from 0 to 1 and back, for
  // every code. The lparam is 0, so the id in the low word of wparam alone decides what is stored.
  for (WORD code : {WORD{BN_CLICKED}, WORD{1}, WORD{5}, WORD{6}, WORD{7}, WORD{0xFFFF}}) {
    SendMessageUtf8(page, WM_COMMAND, MAKEWPARAM(kOrvaneCoreButtonId, code), 0);
    EXPECT_EQ(Opl2CoreSetting.value, 1) << "code " << code;
    SendMessageUtf8(page, WM_COMMAND, MAKEWPARAM(kMameCoreButtonId, code), 0);
    EXPECT_EQ(Opl2CoreSetting.value, 0) << "code " << code;
  }
  // Another control's command stores nothing.
  Opl2CoreSetting.value = 7;
  // The 7 set above is a value that neither button stores, so a write from either command would
  // show. The id 1007 belongs to no control of the page.
  SendMessageUtf8(page, WM_COMMAND, MAKEWPARAM(kExtensionListId, BN_CLICKED), 0);
  SendMessageUtf8(page, WM_COMMAND, MAKEWPARAM(1007, BN_CLICKED), 0);
  EXPECT_EQ(Opl2CoreSetting.value, 7);
  EXPECT_EQ(FrequencySetting.value, 48000);
}

// The procedure answers 0 to every message, WM_INITDIALOG included, so the dialog manager
// leaves the keyboard focus alone.
TEST_F(ConfigPageTest, ProcedureAnswersZeroToEveryMessage) {
  HWND page = Open();
  const struct {
    UINT message;
    WPARAM wparam;
  } messages[] = {
      {WM_INITDIALOG, 0},
      {WM_COMMAND, MAKEWPARAM(kSampleRateComboId, CBN_SELCHANGE)},
      {WM_COMMAND, MAKEWPARAM(kSampleRateComboId, 8)},
      {WM_COMMAND, MAKEWPARAM(kMameCoreButtonId, BN_CLICKED)},
      {WM_COMMAND, MAKEWPARAM(kOrvaneCoreButtonId, 5)},
      {WM_COMMAND, MAKEWPARAM(kExtensionListId, 1)},
      {WM_DESTROY, 0},
      {0x0400 /* WM_USER */, 1},
  };
  // The procedure is called directly, so the result is its own answer and not one the dialog
  // manager has processed. WM_DESTROY sent this way destroys no window; the page lives until
  // TearDown.
  for (const auto& m : messages) {
    EXPECT_EQ(ConfigPageProc(page, m.message, m.wparam, 0), 0) << "message " << m.message;
  }
}

TEST_F(ConfigPageTest, AnyNonZeroCoreMarksTheSecondCore) {
  // The page reads any value but 0 as the second core and must not normalise the stored 5 to 1
  // just by showing it.
  Opl2CoreSetting.value = 5;
  HWND page = Open();
  EXPECT_TRUE(Control(page, kOrvaneCoreButtonId).checked);
  EXPECT_FALSE(Control(page, kMameCoreButtonId).checked);
  EXPECT_EQ(Opl2CoreSetting.value, 5);
}

TEST_F(ConfigPageTest, ExtensionToggleIsStoredWhenThePageCloses) {
  // The item number is both the row and the bit that the toggle flips. Row 0 clears bit 0, so the
  // mask's last digit goes from f to e; row 20 sets bit 20, so 0xdfef becomes 0xdfff in the upper
  // half.
  struct Case {
    int item;
    const char* text;
    const char* extension;
    uint32_t stored;
    bool claimed_after;
  };
  const Case cases[] = {
      {0, ".hsc", "HSC", 0xdfefdffeu, false},  // deselected
      {20, ".s3m", "s3m", 0xdfffdfffu, true},  // selected: bit 20
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The case before has stored its own mask on closing, so each case starts again from the
    // default.
    ExtensionSupportSetting.value = static_cast<int32_t>(kDefaultPrimary);
    HWND page = Open();
    ASSERT_EQ(Control(page, kExtensionListId).items[static_cast<size_t>(c.item)], c.text);
    ASSERT_TRUE(ToggleListItem(page, kExtensionListId, c.item));
    // Until the page closes the claim test keeps the masks it had.
    EXPECT_EQ(static_cast<uint32_t>(ExtensionSupportSetting.value), kDefaultPrimary);
    // A toggle reverses the claim, so before the page closes the answer must still be the opposite
    // of the final one. "HSC" in capitals also shows that the test ignores case.
    EXPECT_EQ(IsClaimedExtension(c.extension), !c.claimed_after);
    CloseDialog(page);
    EXPECT_EQ(static_cast<uint32_t>(ExtensionSupportSetting.value), c.stored);
    EXPECT_EQ(IsClaimedExtension(c.extension), c.claimed_after);
    EXPECT_EQ(ExtensionSupport2Setting.value, 7);
  }
  // The file type's mask is fixed text, whatever is claimed.
  EXPECT_EQ(std::string(kFileTypeMask).find("s3m"), std::string::npos);
}

TEST_F(ConfigPageTest, ClosingRewritesTheMasksDroppingBitsBeyondTheRows) {
  ExtensionSupport2Setting.value = 0xFF;
  HWND page = Open();
  const std::vector<bool> selected = Control(page, kExtensionListId).selected;
  EXPECT_EQ(std::vector<bool>(selected.begin() + 32, selected.end()),
            (std::vector<bool>{true, true, true}));
  CloseDialog(page);
  EXPECT_EQ(ExtensionSupport2Setting.value, 7);
  EXPECT_EQ(static_cast<uint32_t>(ExtensionSupportSetting.value), kDefaultPrimary);

  ExtensionSupport2Setting.value = 0x5;  // ".xsm" and ".dro"
  page = Open();
  // 0x5 selects rows 32 and 34. Toggling row 32 clears bit 0, which leaves 0x4, bit 2 for row 34.
  ToggleListItem(page, kExtensionListId, 32);
  CloseDialog(page);
  EXPECT_EQ(ExtensionSupport2Setting.value, 0x4);
}

TEST_F(ConfigPageTest, CreateFailsWithoutTheModulesTemplateOrAParent) {
  StoreModuleInstance(nullptr);
  EXPECT_EQ(service.CreatePage(frame), nullptr);
  // The handle is put back so that the missing parent is the only reason left for the next
  // failure.
  StoreModuleInstance(ModuleOfAddress(&ConfigDialogTemplate));
  EXPECT_EQ(service.CreatePage(nullptr), nullptr);  // a child page needs the host's window
  EXPECT_EQ(FrequencySetting.value, 48000);
  EXPECT_EQ(static_cast<uint32_t>(ExtensionSupportSetting.value), kDefaultPrimary);
}

TEST_F(ConfigPageTest, ServiceAnswersAsAStaticPage) {
  // Both calls answer 1 whatever came before: the fixture owns the object as a member, so its life
  // does not depend on a count.
  EXPECT_EQ(service.AddReference(), 1);
  EXPECT_EQ(service.ReleaseReference(), 1);
  EXPECT_EQ(service.QueryService(&class_guids::kPreferencesPage), nullptr);
  EXPECT_STREQ(service.PageName(), "Adlib decoder");
  EXPECT_STREQ(service.ParentName(), "Input");
}

// The committed picture of the page (docs/prefs-page.svg) is what the dialog manager draws
// at the defaults (the list shows its first three columns, the third in part).
// OPALSONG_UPDATE_PICTURES=1 rewrites it.
TEST_F(ConfigPageTest, DefaultPageDrawsAsTheCommittedPicture) {
  HWND page = Open();
  const std::string svg = RenderDialogSvg(page);
  for (const char* text :
       {">Sample rate:<", ">Hz<", ">Quality<", ">Option<", ">OPL2 emulation<", ">MAME core<",
        ">Orvane's core<", ">Support extension<", ">48000<", ">.hsc<", ">.xsm<"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
  const std::string path = std::string(OPALSONG_SOURCE_DIR) + "/docs/prefs-page.svg";
  const char* update = std::getenv("OPALSONG_UPDATE_PICTURES");
  // Only the exact value "1" rewrites the picture; the comparison below then reads back what was
  // just written.
  if (update && std::string(update) == "1") {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is opened again for reading. Binary mode keeps the bytes exact on both sides.
    std::ofstream(path, std::ios::binary) << svg;
  }
  std::ifstream committed(path, std::ios::binary);
  ASSERT_TRUE(committed) << path << " is missing; run with OPALSONG_UPDATE_PICTURES=1";
  std::stringstream bytes;
  bytes << committed.rdbuf();
  EXPECT_EQ(bytes.str(), svg) << "the page draws differently from " << path;
}

}  // namespace
