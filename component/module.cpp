// Everything the module sets up at load, in one translation unit so that the order of
// construction (and the reverse order of destruction at unload) is certain:
//   1. the component label (unset)            5. the file-type record
//   2. AdPlug's static data (its own library) 6. the emulator slot's lock
//   3. the four settings                      7. the decoder record
//   4. the preferences-page record            8. the subsong-enumerator record
//                                             9. the version record, head of the list
#include "component/module_values.h"
#include "decoder/emulator_slot.h"
#include "settings/integer_setting.h"

// 1. The component label: unset until the host sets its texts; defined first so that it is
// destroyed last, freeing the copy after every other clean-up has run.
ComponentLabelStorage ComponentLabelCopy;

// 3. The settings, each becoming the head of the settings list as it is created.
IntegerSetting FrequencySetting("frequency", 48000);
IntegerSetting Opl2CoreSetting("opl2 core", 0);
IntegerSetting ExtensionSupportSetting("extension support", static_cast<int32_t>(0xdfefdfffu));
IntegerSetting ExtensionSupport2Setting("extension support2", 7);

// 6. The emulator slot, free, with its lock; the lock is deleted at unload before the
// settings go.
EmulatorSlot ProcessEmulatorSlot;
