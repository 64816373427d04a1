// The version record: what the host shows about the component.
#pragma once

#include "host/services.h"

inline constexpr const char kComponentName[] = "Opalsong decoder";
inline constexpr const char kComponentVersion[] = "1.0.3";
// The about text's first line; the DLL's version resource gives it as the description.
#define OPALSONG_ABOUT_TITLE "Opalsong for foobar2000"
inline constexpr const char kAboutTitle[] = OPALSONG_ABOUT_TITLE;
// Four lines, no line feed at the end; the versions are those the module was built against.
extern const char kAboutText[];

// Static; every query answers null.
class AdlibVersionInfo final : public StaticService<VersionInfoService> {
 public:
  // The component label the host assigned; the empty text while it has set none.
  void FileName(TextReceiver* out) override;
  void ComponentName(TextReceiver* out) override;
  void Version(TextReceiver* out) override;
  void AboutText(TextReceiver* out) override;
};
