/*
 * Answers the component's lookups by class and index, and prints its console messages to stderr. A
 * class or index the host does not serve gives null.
 */
#include "hostapp/host_objects/host_services.h"

#include <cstdio>

#include "host/class_guids.h"
#include "hostapp/host_objects/host_files.h"
#include "hostapp/host_objects/status_line.h"

void StderrConsole::Print(int32_t, const char* text, const char* source) {
  // The status line is cleared first so the message does not run into it.
  ClearStatusLine();
  if (source && *source) {
    std::fprintf(stderr, "[%s] %s\n", source, text ? text : "");
  } else {
    std::fprintf(stderr, "%s\n", text ? text : "");
  }
  std::fflush(stderr);
}

ServiceBase* OpalsongHost::Lookup(const GUID& class_guid, int32_t index) {
  if (class_guid == class_guids::kConsole && index == 0) return &console_;
  if (class_guid == class_guids::kFileSystem) {
    if (index == 0) return &HostArchiveFiles();
    if (index == 1) return &HostLocalFiles();
  }
  return nullptr;
}
