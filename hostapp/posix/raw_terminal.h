// The terminal's modes as they were before the keys were read raw, for the crash report's
// handler to put back. Internal to the Linux program.
#pragma once

// Puts the terminal's modes back if keys are being read raw. Async-signal-safe.
void RestoreTerminalModes();
