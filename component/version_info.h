// The version record: what the host shows about the component.
#pragma once

#include "host/services.h"

inline constexpr const char kComponentName[] = "Opalsong decoder";
inline constexpr const char kComponentVersion[] = "1.0.3";
// Four lines, no line feed at the end; the versions are those the module was built against.
extern const char kAboutText[];

class AdlibVersionInfo final : public VersionInfoService {
 public:
  int32_t ReleaseReference() override { return 1; }
  int32_t AddReference() override { return 1; }
  ServiceBase* QueryService(const GUID*) override { return nullptr; }
  // The component label the host assigned; the empty text while it has set none.
  void FileName(TextReceiver* out) override;
  void ComponentName(TextReceiver* out) override;
  void Version(TextReceiver* out) override;
  void AboutText(TextReceiver* out) override;
};
