// Opening files through the host's file systems.
#include "component/host_access.h"

#include "component/module_values.h"
#include "host/class_guids.h"

namespace {

FileSystemService* FileSystemAt(HostServices* services, int32_t index) {
  return static_cast<FileSystemService*>(services->Lookup(class_guids::kFileSystem, index));
}

}  // namespace

HostFile* OpenHostFile(const char* path, int32_t mode) {
  HostServices* services = StoredHostServices();
  if (!services || !path) return nullptr;

  // The first file system that knows a canonical form of the path decides it.
  TextBuffer canonical;
  bool have_canonical = false;
  for (int32_t index = 0; !have_canonical; ++index) {
    FileSystemService* system = FileSystemAt(services, index);
    if (!system) break;
    canonical.Set("");
    have_canonical = system->CanonicalForm(path, &canonical) != 0;
    system->ReleaseReference();
  }
  const char* opened_path = have_canonical ? canonical.Get() : path;

  // The first file system that serves that path makes the file; no other one is asked.
  for (int32_t index = 0;; ++index) {
    FileSystemService* system = FileSystemAt(services, index);
    if (!system) return nullptr;
    if (system->Owns(opened_path) == 0) {
      system->ReleaseReference();
      continue;
    }
    HostFile* file = system->CreateHostFile(opened_path);
    system->ReleaseReference();
    if (!file) return nullptr;
    if (file->Open(opened_path, mode)) return file;
    file->ReleaseReference();
    return nullptr;
  }
}
