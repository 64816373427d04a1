// foo_opalsong.dll as a Windows process sees it: the PE image, its one export, its imports,
// and the service records the export's interface lists.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "host/class_guids.h"
#include "hostapp/output/audio_output.h"
#include "module_fixture.h"

namespace {

using ModuleWalk = LoadedModule;

const IMAGE_NT_HEADERS32* Headers(HMODULE module) {
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  return reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
}

template <class T>
const T* At(HMODULE module, DWORD rva) {
  return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(module) + rva);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

TEST_F(ModuleWalk, IsA32BitDllWithOneExportByName) {
  const IMAGE_NT_HEADERS32* headers = Headers(module_.Handle());
  EXPECT_EQ(headers->Signature, IMAGE_NT_SIGNATURE);
  EXPECT_EQ(headers->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  EXPECT_TRUE(headers->FileHeader.Characteristics & IMAGE_FILE_DLL);
  EXPECT_EQ(headers->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);

  const IMAGE_DATA_DIRECTORY& directory =
      headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  ASSERT_NE(directory.VirtualAddress, 0u);
  const auto* exports = At<IMAGE_EXPORT_DIRECTORY>(module_.Handle(), directory.VirtualAddress);
  EXPECT_EQ(exports->NumberOfFunctions, 1u);
  ASSERT_EQ(exports->NumberOfNames, 1u);
  const DWORD name = *At<DWORD>(module_.Handle(), exports->AddressOfNames);
  EXPECT_STREQ(At<char>(module_.Handle(), name), "foobar2000_get_interface");
}

// Linked statically: no MinGW runtime DLL, only Windows' own and the host's utf8api.dll.
TEST_F(ModuleWalk, ImportsOnlySystemDllsAndUtf8api) {
  const IMAGE_DATA_DIRECTORY& directory =
      Headers(module_.Handle())->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::vector<std::string> names;
  for (const auto* entry = At<IMAGE_IMPORT_DESCRIPTOR>(module_.Handle(), directory.VirtualAddress);
       entry->Name != 0; ++entry) {
    names.push_back(Lower(At<char>(module_.Handle(), entry->Name)));
  }
  std::sort(names.begin(), names.end());
  const std::vector<std::string> allowed = {"kernel32.dll", "msvcrt.dll", "user32.dll",
                                            "utf8api.dll"};
  for (const std::string& name : names) {
    EXPECT_TRUE(std::binary_search(allowed.begin(), allowed.end(), name)) << name;
  }
  EXPECT_TRUE(std::binary_search(names.begin(), names.end(), "utf8api.dll"));
}

TEST_F(ModuleWalk, ListsTheFiveRecordsInOrder) {
  ComponentInterface* component = module_.Interface();
  EXPECT_EQ(component->Revision(), 35);
  const GUID expected[] = {class_guids::kVersionInfo, class_guids::kSubsongEnumerator,
                           class_guids::kDecoder, class_guids::kFileType,
                           class_guids::kPreferencesPage};
  const std::vector<ServiceFactory*> records = module_.Records();
  ASSERT_EQ(records.size(), std::size(expected));
  for (size_t i = 0; i < records.size(); ++i) EXPECT_TRUE(records[i]->class_guid == expected[i]) << i;
}

TEST_F(ModuleWalk, RecordsGiveWorkingInstances) {
  auto* version = static_cast<VersionInfoService*>(module_.Create(class_guids::kVersionInfo));
  ASSERT_NE(version, nullptr);
  TextBuffer text;
  version->ComponentName(&text);
  EXPECT_EQ(text.Str(), "Opalsong decoder");
  version->Version(&text);
  EXPECT_EQ(text.Str(), "1.0.3");
  version->FileName(&text);
  EXPECT_EQ(text.Str(), "foo_opalsong");  // the label the host gave
  version->AboutText(&text);
  EXPECT_NE(text.Str().find("AdPlug version 2.3.3 by Simon Peter"), std::string::npos) << text.Str();

  auto* file_type = static_cast<FileTypeService*>(module_.Create(class_guids::kFileType));
  ASSERT_NE(file_type, nullptr);
  ASSERT_GE(file_type->TypeCount(), 1u);
  ASSERT_TRUE(file_type->TypeName(0, &text));
  EXPECT_EQ(text.Str(), "AdPlug files");

  // A decoder instance counts its references; the last release frees it.
  auto* decoder = static_cast<DecoderService*>(module_.Create(class_guids::kDecoder));
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(decoder->AddReference(), 2);
  EXPECT_EQ(decoder->ReleaseReference(), 1);
  EXPECT_TRUE(decoder->AcceptsFileName("C:\\music\\song.d00", "d00"));
  EXPECT_FALSE(decoder->AcceptsFileName("C:\\music\\song.mid", "mid"));
  EXPECT_EQ(decoder->ReleaseReference(), 0);
}

TEST_F(ModuleWalk, DecodesASongInBlocksOf8192Frames) {
  RequireCorpus();
  if (IsSkipped() || HasFatalFailure()) return;
  auto* decoder = static_cast<DecoderService*>(module_.Create(class_guids::kDecoder));
  ASSERT_NE(decoder, nullptr);
  TrackRecord record;
  record.Location()->SetPath(CorpusPath("VIB_VOL3.D00").c_str());
  ASSERT_TRUE(decoder->OpenTrack(nullptr, &record, kOpenFillInfo | kOpenDecode));
  EXPECT_GT(record.Length(), 1.0);
  AudioBlock chunk;
  ASSERT_EQ(decoder->RunBlock(&chunk), 1);
  EXPECT_EQ(chunk.samples.size(), 8192u * 2);
  EXPECT_EQ(chunk.sample_rate, 48000u);
  EXPECT_TRUE(std::any_of(chunk.samples.begin(), chunk.samples.end(), [](int16_t s) { return s != 0; }));
  decoder->ReleaseReference();
}

}  // namespace
