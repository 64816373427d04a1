// Everything the module sets up at load, in one translation unit so that the order of
// construction (and the reverse order of destruction at unload) is certain:
//   1. the component label (unset)            5. the file-type record
//   2. AdPlug's static data (its own library) 6. the emulator slot's lock
//   3. the four settings                      7. the decoder record
//   4. the preferences-page record            8. the subsong-enumerator record
//                                             9. the version record, head of the list
#include "component/module_values.h"
#include "component/service_records.h"
#include "component/version_info.h"
#include "decoder/adlib_input.h"
#include "decoder/emulator_slot.h"
#include "decoder/extension_claims.h"
#include "decoder/subsong_enumerator.h"
#include "host/class_guids.h"
#include "platform/resources.h"
#include "platform/sync.h"
#include "settings/config_page.h"
#include "settings/integer_setting.h"

// 1. The component label: unset until the host sets its texts; defined first so that it is
// destroyed last, freeing the copy after every other clean-up has run.
ComponentLabelStorage ComponentLabelCopy;

// 3. The settings, each becoming the head of the settings list as it is created.
IntegerSetting FrequencySetting("frequency", 48000);
IntegerSetting Opl2CoreSetting("opl2 core", 0);
IntegerSetting ExtensionSupportSetting("extension support", static_cast<int32_t>(0xdfefdfffu));
IntegerSetting ExtensionSupport2Setting("extension support2", 7);

// 4. and 5. The static services that need nothing else at load.
SingleInstanceRecord<AdlibConfigPage> ConfigPageRecord(class_guids::kPreferencesPage);
SingleInstanceRecord<AdlibFileType> FileTypeRecord(class_guids::kFileType);

// 6. The emulator slot, free, with its lock; the lock is deleted at unload before the
// settings go.
EmulatorSlot ProcessEmulatorSlot;

// 7. to 9. The decoder, the subsong enumerator and the version record, which heads the list.
NewInstanceRecord InputRecord(class_guids::kDecoder,
                              []() -> ServiceBase* { return CreateAdlibInput(); });
SingleInstanceRecord<AdlibSubsongEnumerator> SubsongEnumeratorRecord(
    class_guids::kSubsongEnumerator);
SingleInstanceRecord<AdlibVersionInfo> VersionInfoRecord(class_guids::kVersionInfo);

// Windows would now deliver the process-attach notification; the module wants no per-thread
// notifications, which is all it does there.
const BOOL ThreadNotificationsDisabled =
    DisableThreadLibraryCalls(ModuleOfAddress(&ThreadNotificationsDisabled));
