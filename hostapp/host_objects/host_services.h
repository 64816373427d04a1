// The host's services object, handed to the component with the export: the console and the
// two file systems. All are static; lookups answer the same objects every time.
#pragma once

#include "host/services.h"

// Prints the component's messages on stderr as "[SOURCE] TEXT", SOURCE being the component
// label the message carries; shown whatever the level, since the component only reports
// failures.
class StderrConsole final : public StaticService<ConsoleService, &class_guids::kConsole> {
 public:
  void Print(int32_t level, const char* text, const char* source) override;
};

class OpalsongHost final : public HostServices {
 public:
  // kConsole index 0: the console; kFileSystem index 0: archives, index 1: local files.
  ServiceBase* Lookup(const GUID& class_guid, int32_t index) override;

 private:
  StderrConsole console_;
};
