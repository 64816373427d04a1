// Dialog template 101: the preferences page, registered as a resource of the module that
// contains it.
#pragma once

#include "platform/dialog_template.h"

constexpr WORD kConfigDialogId = 101;

// Control ids of template 101.
constexpr WORD kSampleRateComboId = 1001;
constexpr WORD kMameCoreButtonId = 1008;
constexpr WORD kOrvaneCoreButtonId = 1009;
constexpr WORD kExtensionListId = 1010;

extern const DialogTemplate ConfigDialogTemplate;
