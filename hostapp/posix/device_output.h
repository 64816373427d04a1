// Decoded audio played through the sound device, with SDL2. The device is opened at the
// decoder's rate, 16-bit stereo, so that what reaches it is the decoder's blocks unchanged
// (SDL converts only for a device that refuses that format).
#pragma once

#include <memory>
#include <string>

#include "hostapp/output/audio_output.h"

// Opens the default device; null, with `problem` set (naming -o), when there is none.
std::unique_ptr<AudioWriter> OpenDeviceWriter(int sample_rate, int channels, std::string* problem);
