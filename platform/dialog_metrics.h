// Pixel metrics of the page as the stand-in lays it out, at 96 dpi: the Windows build's
// tests compare the real dialog with them.
#pragma once

#include <cmath>

// Dialog units of "MS Shell Dlg" 8 pt at 96 dpi, whose average character is 6 by 13
// pixels: a horizontal unit is a quarter of the width, a vertical unit an eighth of the
// height. Rounded to the nearest pixel as MulDiv rounds.
inline int DialogUnitsToPixelsX(int units) { return static_cast<int>(std::lround(units * 1.5)); }
inline int DialogUnitsToPixelsY(int units) { return static_cast<int>(std::lround(units * 1.625)); }

constexpr int kFontHeightPx = 13;  // "MS Shell Dlg" 8 pt at 96 dpi: a list item's height
// The default column width of an LBS_MULTICOLUMN list, as the real list box gives it.
constexpr int kListColumnWidthPx = 150;
