// The preferences page as a real Win32 dialog (Wine's user32, null graphics driver): made
// from the DLL's own resource inside a frame window, filled from the settings, and used as
// a user would use it.
#include <string>

#include "module_fixture.h"
#include "resources/dialog_101.h"
#include "winhost/wide_text.h"

namespace {

class Page : public ModuleWithFrame {
 protected:
  void Open() {
    page_ = service_->CreatePage(frame_);
    ASSERT_NE(page_, nullptr);
  }
  // Closing the frame destroys the page inside it, as the host's preferences window does.
  void Close() {
    DestroyWindow(frame_);
    frame_ = nullptr;
  }
  LRESULT Send(int id, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    return SendDlgItemMessageW(page_, id, message, wparam, lparam);
  }
  std::string Text(int id) {
    wchar_t text[64] = L"";
    GetDlgItemTextW(page_, id, text, 64);
    return Utf8FromWide(text);
  }
  std::string ListItem(int index) {
    wchar_t text[64] = L"";
    Send(kExtensionListId, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text));
    return Utf8FromWide(text);
  }
  // What Windows sends the dialog when the user picks or clicks.
  void Notify(int id, WORD code) {
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(id, code),
                 reinterpret_cast<LPARAM>(GetDlgItem(page_, id)));
  }
  void RestoreSetting(const char* key, int32_t value) {
    std::string stream;
    auto put32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) stream += static_cast<char>(v >> (8 * i));
    };
    put32(static_cast<uint32_t>(std::strlen(key)));
    stream += key;
    put32(4);
    put32(static_cast<uint32_t>(value));
    module_.Interface()->RestoreSettings(stream.data(), static_cast<uint32_t>(stream.size()));
  }

  HWND page_ = nullptr;
};

TEST_F(Page, OpensWithTheDefaults) {
  Open();
  EXPECT_EQ(service_->PageName(), std::string("Adlib decoder"));
  EXPECT_EQ(service_->ParentName(), std::string("Input"));
  EXPECT_TRUE(GetWindowLongW(page_, GWL_STYLE) & WS_CHILD);
  EXPECT_EQ(GetParent(page_), frame_);

  EXPECT_EQ(Text(kSampleRateComboId), "48000");
  EXPECT_EQ(Send(kSampleRateComboId, CB_GETCOUNT), 6);
  EXPECT_EQ(Send(kSampleRateComboId, CB_GETEXTENDEDUI), TRUE);
  EXPECT_EQ(Send(kMameCoreButtonId, BM_GETCHECK), BST_CHECKED);
  EXPECT_EQ(Send(kOrvaneCoreButtonId, BM_GETCHECK), BST_UNCHECKED);

  ASSERT_EQ(Send(kExtensionListId, LB_GETCOUNT), 35);
  EXPECT_EQ(Send(kExtensionListId, LB_GETSELCOUNT), 32);
  EXPECT_EQ(ListItem(0), ".hsc");
  EXPECT_EQ(ListItem(34), ".dro");
  std::string unselected;
  for (int i = 0; i < 35; ++i) {
    if (Send(kExtensionListId, LB_GETSEL, i) == 0) unselected += ListItem(i) + " ";
  }
  EXPECT_EQ(unselected, ".mid .s3m .m ");
  EXPECT_EQ(Send(kExtensionListId, LB_GETCARETINDEX), 0);
}

TEST_F(Page, StoresARateAndACoreTheMomentTheyArePicked) {
  Open();
  Send(kSampleRateComboId, CB_SETCURSEL, 5);  // "11025", as the user's pick leaves it
  Notify(kSampleRateComboId, CBN_SELCHANGE);
  EXPECT_EQ(StoredSetting("frequency"), 11025);

  Send(kOrvaneCoreButtonId, BM_CLICK);  // Windows notifies the dialog itself
  EXPECT_EQ(StoredSetting("opl2 core"), 1);
  EXPECT_EQ(Send(kMameCoreButtonId, BM_GETCHECK), BST_UNCHECKED);  // one radio group
  Send(kMameCoreButtonId, BM_CLICK);
  EXPECT_EQ(StoredSetting("opl2 core"), 0);
}

TEST_F(Page, StoresTheExtensionListWhenItIsDestroyed) {
  Open();
  Send(kExtensionListId, LB_SETSEL, FALSE, 0);  // ".hsc" off
  Send(kExtensionListId, LB_SETSEL, TRUE, 20);  // ".s3m" on
  Notify(kExtensionListId, LBN_SELCHANGE);
  EXPECT_EQ(StoredSetting("extension support"), 0xdfefdfff);  // not before the page goes
  Close();
  EXPECT_EQ(StoredSetting("extension support"), 0xdfffdffe);
  EXPECT_EQ(StoredSetting("extension support2"), 7);
}

TEST_F(Page, ARateNoRowOffersShowsTheFirstAndStaysStored) {
  RestoreSetting("frequency", 32000);
  RestoreSetting("extension support2", 0xFF);
  Open();
  EXPECT_EQ(Text(kSampleRateComboId), "96000");
  Close();
  EXPECT_EQ(StoredSetting("frequency"), 32000);
  EXPECT_EQ(StoredSetting("extension support2"), 7);
}

}  // namespace
