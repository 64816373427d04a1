// The real dialog's geometry under Wine, against what the stand-in's layout says: each
// control's rectangle, and the extension list's items and columns.
#include <cstring>
#include <string>

#include "module_fixture.h"
#include "platform/dialog_metrics.h"
#include "resources/dialog_101.h"

namespace {

class PageGeometry : public ModuleWithFrame {
 protected:
  void SetUp() override {
    ModuleWithFrame::SetUp();
    if (HasFatalFailure()) return;
    page_ = service_->CreatePage(frame_);
    ASSERT_NE(page_, nullptr);
  }
  // A control's rectangle in the page's client pixels.
  RECT ControlRect(HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, page_, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }

  HWND page_ = nullptr;
};

// The stand-in's layout rule (template units times the font's base units, rounded as MulDiv
// rounds) with the real dialog's base units. Vertically those are the stand-in's ("MS Shell
// Dlg" 8 pt: 13 px per 8 units); horizontally Wine's substitute font is wider than "MS Shell
// Dlg" (7 px per 4 units, against 6), which is the one difference, and the font's alone.
TEST_F(PageGeometry, ControlsSitWhereTheStandInsRulePutsThemWithTheRealFont) {
  RECT base = {0, 0, 4, 8};
  MapDialogRect(page_, &base);
  EXPECT_EQ(base.bottom, DialogUnitsToPixelsY(8));
  EXPECT_EQ(base.right, 7) << "Wine's substitute font changed: update the README";
  const auto x_pixels = [&](int units) { return MulDiv(units, base.right, 4); };

  HWND control = GetWindow(page_, GW_CHILD);
  for (size_t i = 0; i < ConfigDialogTemplate.item_count; ++i, control = GetWindow(control, GW_HWNDNEXT)) {
    const DialogItemTemplate& item = ConfigDialogTemplate.items[i];
    SCOPED_TRACE(std::string("control \"") + item.text + "\" of class " + item.window_class);
    ASSERT_NE(control, nullptr);
    const RECT rect = ControlRect(control);
    EXPECT_EQ(rect.left, x_pixels(item.x));
    EXPECT_EQ(rect.right - rect.left, x_pixels(item.cx));
    EXPECT_EQ(rect.top, DialogUnitsToPixelsY(item.y));
    // A closed drop-down list is as high as its selection field, not as its template.
    if (std::strcmp(item.window_class, "combobox") != 0) {
      EXPECT_EQ(rect.bottom - rect.top, DialogUnitsToPixelsY(item.cy));
    }
  }
}

// The list's columns and items are the stand-in's: 150 px columns (the list box's default
// column width), items as high as the font.
TEST_F(PageGeometry, ListColumnsAreTheStandInsWidthAndItemsTheFontsHeight) {
  HWND list = GetDlgItem(page_, kExtensionListId);
  RECT first, below, beside;
  ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)), LB_ERR);
  ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&below)), LB_ERR);
  const LRESULT item_height = SendMessageW(list, LB_GETITEMHEIGHT, 0, 0);
  EXPECT_EQ(item_height, kFontHeightPx);
  EXPECT_EQ(below.top - first.top, kFontHeightPx);
  EXPECT_EQ(first.right - first.left, kListColumnWidthPx);

  RECT client;
  GetClientRect(list, &client);
  const int rows = client.bottom / static_cast<int>(item_height);
  ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, rows, reinterpret_cast<LPARAM>(&beside)), LB_ERR);
  EXPECT_EQ(beside.left, first.left + kListColumnWidthPx);  // the next column
  EXPECT_EQ(beside.top, first.top);
  // 35 items in columns of that width do not fit: the list scrolls sideways.
  EXPECT_TRUE(GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL);
  SCROLLINFO scroll{};
  scroll.cbSize = sizeof scroll;
  scroll.fMask = SIF_RANGE | SIF_PAGE;
  EXPECT_TRUE(GetScrollInfo(list, SB_HORZ, &scroll));
  EXPECT_GT(scroll.nMax, 0);
}

}  // namespace
