// Which files the component takes, decided by extension alone, and the file type it shows
// in the host's open-file dialog.
#pragma once

#include <cstdint>

#include "host/services.h"

struct ExtensionRow {
  const char* text;  // with its leading dot; null in the end row
  uint32_t bit;      // row i carries bit i; 0 in the end row
};

// Row order is binding: the preferences page rebuilds the masks from list positions.
extern const ExtensionRow PrimaryExtensionTable[33];    // bits of "extension support"
extern const ExtensionRow SecondaryExtensionTable[4];  // bits of "extension support2"
constexpr int kPrimaryRows = 32;
constexpr int kSecondaryRows = 3;

// Whether `extension` (no dot) is claimed under the current masks; reads each mask once.
bool IsClaimedExtension(const char* extension);

// The extension of `path` without its dot, at most 31 characters, or the empty text.
struct PathExtension {
  char text[32];
};
PathExtension ExtensionOfPath(const char* path);

// The decoder's filename test: the host's extension decides, the path is not read.
bool AcceptsFileNameTest(const char* path, const char* extension);

inline constexpr const char kFileTypeName[] = "AdPlug files";
extern const char kFileTypeMask[];

class AdlibFileType final : public StaticService<FileTypeService, &class_guids::kFileType> {
 public:
  uint32_t TypeCount() override { return 1; }
  bool TypeName(uint32_t index, TextReceiver* out) override;
  bool TypeMask(uint32_t index, TextReceiver* out) override;
};
