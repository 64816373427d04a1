// Dialog templates as data: what a Windows DIALOGEX resource holds, in the form in which a
// module keeps it here (see platform/resources.h). Positions and sizes are in dialog units.
#pragma once

#include <cstddef>

#include "platform/win32_types.h"
#include "platform/window_styles.h"

// The id that resource scripts give controls nobody addresses (IDC_STATIC, -1 as a WORD).
constexpr WORD kNoControlId = 0xFFFF;

struct DialogItemTemplate {
  WORD id;                   // kNoControlId when the control has none
  const char* window_class;  // "static", "button", "combobox", "listbox" (any letter case)
  const char* text;          // UTF-8; never null
  short x, y, cx, cy;        // dialog units, relative to the dialog's client area
  DWORD style;
  DWORD ex_style;
};

struct DialogTemplate {
  DWORD style;
  DWORD ex_style;
  short x, y, cx, cy;     // dialog units, relative to the parent's client area
  const char* font_name;  // with DS_SETFONT
  WORD point_size;
  WORD weight;
  BYTE italic;
  BYTE charset;
  const DialogItemTemplate* items;  // in template order, which is also the tab order
  size_t item_count;
};
