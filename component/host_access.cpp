// Opening files through the host's file systems.
#include "component/host_access.h"

#include "component/module_values.h"
#include "host/class_guids.h"

namespace {

ServiceRef<FileSystemService> FileSystemAt(HostServices* services, int32_t index) {
  return ServiceRef<FileSystemService>(
      static_cast<FileSystemService*>(services->Lookup(class_guids::kFileSystem, index)));
}

}  // namespace

HostFile* OpenHostFile(const char* path, int32_t mode) {
  HostServices* services = StoredHostServices();
  if (!services || !path) return nullptr;

  // The first file system that knows a canonical form of the path decides it.
  TextBuffer canonical;
  bool have_canonical = false;
  for (int32_t index = 0; !have_canonical; ++index) {
    ServiceRef<FileSystemService> system = FileSystemAt(services, index);
    if (!system) break;
    canonical.Set("");
    have_canonical = system->CanonicalForm(path, &canonical) != 0;
  }
  const char* opened_path = have_canonical ? canonical.Get() : path;

  // The first file system that serves that path makes the file; no other one is asked.
  for (int32_t index = 0;; ++index) {
    ServiceRef<FileSystemService> system = FileSystemAt(services, index);
    if (!system) return nullptr;
    if (system->Owns(opened_path) == 0) continue;
    ServiceRef<HostFile> file(system->CreateHostFile(opened_path));
    if (!file || !file->Open(opened_path, mode)) return nullptr;
    return file.release();
  }
}
