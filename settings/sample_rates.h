// The output rates the preferences page offers, in list order. The page lists them and the
// host programs check a rate chosen for one run against them, so both read this one table.
#pragma once

#include <cstdint>

struct SampleRateRow {
  const char* text;  // the rate as the combo box lists it; null in the end row
  int32_t value;     // Hz; the end row's is stored when the combo box's text matches no row
};

// clang-format off
inline constexpr SampleRateRow SampleRateTable[7] = {
    // text     value (Hz)
    {"96000",   96000},
    {"88200",   88200},
    {"48000",   48000},
    {"44100",   44100},
    {"22050",   22050},
    {"11025",   11025},
    {nullptr,   22050},  // end row: the rate for a text that matches no row
};
// clang-format on
