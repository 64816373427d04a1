// The preferences page's dialog procedure. All control traffic goes through utf8api.
#include "settings/config_page.h"

#include "component/module_values.h"
#include "decoder/extension_claims.h"
#include "host/utf8api.h"
#include "platform/dialog.h"
#include "platform/text_compare.h"
#include "resources/dialog_101.h"
#include "settings/integer_setting.h"
#include "settings/sample_rates.h"

namespace {

void Store(IntegerSetting& setting, int32_t value) {
  setting.value.store(value, std::memory_order_relaxed);
  setting.NotifyChanged();
}

// Fills the controls from the settings; the stored values are left as they are.
void InitPage(HWND page) {
  uSendDlgItemMessage(page, kSampleRateComboId, CB_SETEXTENDEDUI, 1, 0);
  for (const SampleRateRow* row = SampleRateTable; row->text; ++row) {
    uSendDlgItemMessageText(page, kSampleRateComboId, CB_ADDSTRING, 0, row->text);
  }
  // A rate no row offers shows the first row.
  const int32_t frequency = FrequencySetting.value.load(std::memory_order_relaxed);
  const SampleRateRow* shown = &SampleRateTable[0];
  for (const SampleRateRow* row = SampleRateTable; row->text; ++row) {
    if (row->value == frequency) {
      shown = row;
      break;
    }
  }
  uSendDlgItemMessageText(page, kSampleRateComboId, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                          shown->text);

  const UINT core_button = Opl2CoreSetting.value.load(std::memory_order_relaxed) != 0
                               ? kOrvaneCoreButtonId
                               : kMameCoreButtonId;
  uSendDlgItemMessage(page, core_button, BM_SETCHECK, BST_CHECKED, 0);

  // Item i stands for row i of the primary table, item 32 + j for row j of the secondary.
  const uint32_t primary =
      static_cast<uint32_t>(ExtensionSupportSetting.value.load(std::memory_order_relaxed));
  for (int i = 0; PrimaryExtensionTable[i].text; ++i) {
    uSendDlgItemMessageText(page, kExtensionListId, LB_ADDSTRING, 0, PrimaryExtensionTable[i].text);
    uSendDlgItemMessage(page, kExtensionListId, LB_SETSEL,
                        (primary & PrimaryExtensionTable[i].bit) ? 1 : 0, i);
  }
  const uint32_t secondary =
      static_cast<uint32_t>(ExtensionSupport2Setting.value.load(std::memory_order_relaxed));
  for (int j = 0; SecondaryExtensionTable[j].text; ++j) {
    uSendDlgItemMessageText(page, kExtensionListId, LB_ADDSTRING, 0,
                            SecondaryExtensionTable[j].text);
    uSendDlgItemMessage(page, kExtensionListId, LB_SETSEL,
                        (secondary & SecondaryExtensionTable[j].bit) ? 1 : 0, kPrimaryRows + j);
  }
  // The caret on the first item; partly visible is enough.
  uSendDlgItemMessage(page, kExtensionListId, LB_SETCARETINDEX, 0, 1);
}

// Stores the rate whose text the combo box shows.
void StoreChosenRate(HWND page) {
  TextBuffer text;
  uGetDlgItemText(page, kSampleRateComboId, &text);
  const SampleRateRow* row = SampleRateTable;
  while (row->text && lstrcmpiA(text.Get(), row->text) != 0) ++row;
  Store(FrequencySetting, row->value);  // the end row's when no row matched
}

// Rebuilds both masks from the list's selection, replacing every bit.
void StoreExtensionMasks(HWND page) {
  uint32_t primary = 0;
  for (int i = 0; PrimaryExtensionTable[i].text; ++i) {
    if (uSendDlgItemMessage(page, kExtensionListId, LB_GETSEL, i, 0) != 0) primary |= 1u << i;
  }
  Store(ExtensionSupportSetting, static_cast<int32_t>(primary));
  uint32_t secondary = 0;
  for (int j = 0; SecondaryExtensionTable[j].text; ++j) {
    if (uSendDlgItemMessage(page, kExtensionListId, LB_GETSEL, kPrimaryRows + j, 0) != 0) {
      secondary |= 1u << j;
    }
  }
  Store(ExtensionSupport2Setting, static_cast<int32_t>(secondary));
}

}  // namespace

INT_PTR CALLBACK ConfigPageProc(HWND page, UINT message, WPARAM wparam, LPARAM) {
  try {
    switch (message) {
      case WM_INITDIALOG:
        InitPage(page);
        break;
      case WM_COMMAND:
        switch (LOWORD(wparam)) {
          case kSampleRateComboId:
            if (HIWORD(wparam) == CBN_SELCHANGE) StoreChosenRate(page);
            break;
          case kMameCoreButtonId:
            Store(Opl2CoreSetting, 0);
            break;
          case kOrvaneCoreButtonId:
            Store(Opl2CoreSetting, 1);
            break;
          default:
            break;
        }
        break;
      case WM_DESTROY:
        StoreExtensionMasks(page);
        break;
      default:
        break;
    }
  } catch (...) {
    // Nothing leaves a dialog procedure; a page that could not be filled stays as it is.
  }
  // 0 for WM_INITDIALOG too, so the dialog manager leaves the keyboard focus alone.
  return 0;
}

HWND AdlibConfigPage::CreatePage(HWND parent) {
  return CreateDialogParamA(ModuleInstanceHandle(), MAKEINTRESOURCEA(kConfigDialogId), parent,
                            ConfigPageProc, 0);
}
