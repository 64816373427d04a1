// foo_opalsong.dll as a Windows process sees it: the PE image, its one export, its imports,
// its version resource, and the service records the export's interface lists.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/class_guids.h"
#include "hostapp/output/audio_output.h"
#include "module_fixture.h"
#include "winhost/wide_text.h"

namespace {

using ModuleWalk = LoadedModule;

// An HMODULE is the address the image is mapped at, so the DOS header lies right there and its
// e_lfanew holds the offset of the NT headers. The result points into the mapped image and is good
// only while the module stays loaded.
const IMAGE_NT_HEADERS32* Headers(HMODULE module) {
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  return reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
}

// Directory entries hold RVAs, offsets from the image base as mapped: with the base at 0x10000000,
// RVA 0x5000 is read at 0x10005000. This suits a loaded module, not the raw bytes of the file,
// whose sections lie at other offsets.
template <class T>
const T* At(HMODULE module, DWORD rva) {
  return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(module) + rva);
}

std::string Lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for a negative char, which a
  // byte above 0x7F would be where char is signed.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

TEST_F(ModuleWalk, IsA32BitDllWithOneExportByName) {
  const IMAGE_NT_HEADERS32* headers = Headers(module_.Handle());
  EXPECT_EQ(headers->Signature, IMAGE_NT_SIGNATURE);
  EXPECT_EQ(headers->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  EXPECT_TRUE(headers->FileHeader.Characteristics & IMAGE_FILE_DLL);
  // The IMAGE_NT_HEADERS32 layout that Headers casts to holds only with this magic; a PE32+ image
  // keeps its data directories at other offsets.
  EXPECT_EQ(headers->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);

  const IMAGE_DATA_DIRECTORY& directory =
      headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  // A zero RVA means there is no export directory, and At would then read the DOS header as one,
  // so the test stops here.
  ASSERT_NE(directory.VirtualAddress, 0u);
  const auto* exports = At<IMAGE_EXPORT_DIRECTORY>(module_.Handle(), directory.VirtualAddress);
  // This count includes functions exported by ordinal alone, so one function together with one
  // name leaves no room for a nameless export.
  EXPECT_EQ(exports->NumberOfFunctions, 1u);
  ASSERT_EQ(exports->NumberOfNames, 1u);
  // AddressOfNames is the RVA of an array of RVAs, hence two steps through At to reach the text.
  // Only element 0 is read, which the assertion of one name allows.
  const DWORD name = *At<DWORD>(module_.Handle(), exports->AddressOfNames);
  EXPECT_STREQ(At<char>(module_.Handle(), name), "foobar2000_get_interface");
}

// Linked statically: no MinGW runtime DLL, only Windows' own and the host's utf8api.dll.
TEST_F(ModuleWalk, ImportsOnlySystemDllsAndUtf8api) {
  const IMAGE_DATA_DIRECTORY& directory =
      Headers(module_.Handle())->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::vector<std::string> names;
  // The import table carries no count; it ends with a zeroed descriptor, recognised here by its
  // zero Name.
  for (const auto* entry = At<IMAGE_IMPORT_DESCRIPTOR>(module_.Handle(), directory.VirtualAddress);
       entry->Name != 0; ++entry) {
    names.push_back(Lower(At<char>(module_.Handle(), entry->Name)));
  }
  std::sort(names.begin(), names.end());
  // Keep this list in alphabetical order and lower case: binary_search needs it sorted, and the
  // imported names pass through Lower before they are compared.
  const std::vector<std::string> allowed = {"kernel32.dll", "msvcrt.dll", "user32.dll",
                                            "utf8api.dll"};
  for (const std::string& name : names) {
    EXPECT_TRUE(std::binary_search(allowed.begin(), allowed.end(), name)) << name;
  }
  // The loop above only forbids DLLs outside the list and would pass if one were not imported at
  // all; this line makes utf8api.dll required. It relies on names having been sorted.
  EXPECT_TRUE(std::binary_search(names.begin(), names.end(), "utf8api.dll"));
}

// The PE header names Windows XP (5.1) as the oldest system, and the image carries no time
// stamp, so that the same sources link the same bytes.
TEST_F(ModuleWalk, NamesWindowsXpAsItsOldestSystem) {
  const IMAGE_NT_HEADERS32* headers = Headers(module_.Handle());
  const IMAGE_OPTIONAL_HEADER32& optional = headers->OptionalHeader;
  EXPECT_EQ(optional.MajorOperatingSystemVersion, 5);
  EXPECT_EQ(optional.MinorOperatingSystemVersion, 1);
  // The loader compares the subsystem version with the running system, so a higher number here
  // would keep XP from loading the DLL.
  EXPECT_EQ(optional.MajorSubsystemVersion, 5);
  EXPECT_EQ(optional.MinorSubsystemVersion, 1);
  EXPECT_EQ(headers->FileHeader.TimeDateStamp, 0u);
}

// (DLL in lower case, function) -> the oldest Windows that has it, from the list beside the
// DLL's sources.
std::map<std::pair<std::string, std::string>, std::string> AllowedImports() {
  std::map<std::pair<std::string, std::string>, std::string> allowed;
  // A list that cannot be opened gives no lines and so an empty map; the caller checks the map's
  // size to notice that.
  std::ifstream list(SourcePath("component/foo_opalsong.imports"));
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string dll, function, oldest;
    fields >> dll >> function >> oldest;
    // A line "KERNEL32.dll Sleep 2000" becomes {"kernel32.dll", "Sleep"} -> "2000". The function
    // keeps its case, since export names are case-sensitive. If a pair is listed twice, the later
    // line wins.
    allowed[{Lower(dll), function}] = oldest;
  }
  return allowed;
}

// Each function the DLL imports, by name, is on the list with a system no newer than XP (or
// is the host's). GetTickCount64, which the thread runtime calls, is answered by our own
// fallback instead (see ThreadRuntimeTickCount below).
TEST_F(ModuleWalk, ImportsOnlyListedFunctionsOfXp) {
  const auto allowed = AllowedImports();
  ASSERT_GT(allowed.size(), 100u) << "the list of allowed imports was not read";
  const IMAGE_DATA_DIRECTORY& directory =
      Headers(module_.Handle())->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  size_t imported = 0;
  for (const auto* entry = At<IMAGE_IMPORT_DESCRIPTOR>(module_.Handle(), directory.VirtualAddress);
       entry->Name != 0; ++entry) {
    const std::string dll = Lower(At<char>(module_.Handle(), entry->Name));
    // The names, from the table the loader leaves as it is (it fills the other with addresses).
    ASSERT_NE(entry->OriginalFirstThunk, 0u) << dll;
    // Each DLL's lookup table is an array of thunks ended by a zero one.
    for (const auto* thunk = At<IMAGE_THUNK_DATA32>(module_.Handle(), entry->OriginalFirstThunk);
         thunk->u1.AddressOfData != 0; ++thunk) {
      ++imported;
      // The top bit of a thunk marks an import by ordinal. The rest is then a number and not an
      // RVA, so there is no name to look up and the loop must move on before At is used on it.
      if (IMAGE_SNAP_BY_ORDINAL32(thunk->u1.Ordinal)) {
        ADD_FAILURE() << dll << " ordinal " << IMAGE_ORDINAL32(thunk->u1.Ordinal);
        continue;
      }
      // A thunk by name holds the RVA of a 16-bit hint followed by the text; going through Name
      // steps over the hint.
      const std::string function =
          At<IMAGE_IMPORT_BY_NAME>(module_.Handle(), thunk->u1.AddressOfData)->Name;
      const auto found = allowed.find({dll, function});
      if (found == allowed.end()) {
        ADD_FAILURE() << dll << " " << function << " is imported but not listed";
      } else {
        const std::string& oldest = found->second;
        // The "host" mark counts only for utf8api.dll, so a Windows function marked that way in
        // the list still fails.
        EXPECT_TRUE(oldest == "2000" || oldest == "XP" ||
                    (oldest == "host" && dll == "utf8api.dll"))
            << dll << " " << function << " needs Windows " << oldest;
      }
    }
  }
  // Without this, an empty import table would pass, since the loop would have checked nothing.
  EXPECT_GT(imported, 0u);
  // The list itself must leave this function out; otherwise an import of it could pass the loop
  // above.
  EXPECT_EQ(allowed.count({"kernel32.dll", "GetTickCount64"}), 0u);
}

TEST_F(ModuleWalk, ListsTheFiveRecordsInOrder) {
  ComponentInterface* component = module_.Interface();
  EXPECT_EQ(component->Revision(), 35);
  const GUID expected[] = {class_guids::kVersionInfo, class_guids::kSubsongEnumerator,
                           class_guids::kDecoder, class_guids::kFileType,
                           class_guids::kPreferencesPage};
  const std::vector<ServiceFactory*> records = module_.Records();
  // This has to be fatal, because the loop below indexes expected by the number of records.
  ASSERT_EQ(records.size(), std::size(expected));
  for (size_t i = 0; i < records.size(); ++i) EXPECT_TRUE(records[i]->class_guid == expected[i]) << i;
}

TEST_F(ModuleWalk, RecordsGiveWorkingInstances) {
  // The static_cast is not checked at run time, so the class named here must be the one that
  // belongs to the GUID asked for.
  auto* version = static_cast<VersionInfoService*>(module_.Create(class_guids::kVersionInfo));
  ASSERT_NE(version, nullptr);
  TextBuffer text;
  // One buffer serves all the calls, and the whole text is compared, so an answer that appended
  // instead of replacing would fail.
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
  // Create hands over one reference, so the counts run 2, 1 and finally 0. The name checks come
  // while one reference is still held; after the 0 the pointer must not be used.
  EXPECT_EQ(decoder->AddReference(), 2);
  EXPECT_EQ(decoder->ReleaseReference(), 1);
  EXPECT_TRUE(decoder->AcceptsFileName("C:\\music\\song.d00", "d00"));
  EXPECT_FALSE(decoder->AcceptsFileName("C:\\music\\song.mid", "mid"));
  EXPECT_EQ(decoder->ReleaseReference(), 0);
}

// One string of the version resource's U.S. English table, or "(none)".
std::string VersionString(const std::vector<char>& block, const std::wstring& name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = L"\\StringFileInfo\\040904B0\\" + name;
  // The value found is a pointer into block, not a copy, so it is converted to a string of its own
  // before returning. A missing or empty entry becomes "(none)", which shows up readably in a
  // failed comparison.
  if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0) return "(none)";
  return Utf8FromWide(static_cast<const wchar_t*>(value));
}

// Windows' file properties show what the version record says: the file and product version
// 1.0.3, the component's name, the about text's first line as the description.
TEST_F(ModuleWalk, CarriesTheVersionRecordAsItsVersionResource) {
  wchar_t file[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(module_.Handle(), file, MAX_PATH), 0u);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
  ASSERT_GT(size, 0u) << "no version resource";
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(file, 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The path "\\" asks for the root block, the fixed binary record. The pointer it gives lies
  // inside block, which must outlive its use.
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // Each DWORD packs two 16-bit numbers, the higher word first: 0x00010000 is 1 and 0, and
  // 0x00030000 is 3 and 0, together 1.0.3.0.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);  // 1.0
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00030000u);  // .3.0
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00030000u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

  auto* version = static_cast<VersionInfoService*>(module_.Create(class_guids::kVersionInfo));
  ASSERT_NE(version, nullptr);
  TextBuffer name, number, about;
  version->ComponentName(&name);
  version->Version(&number);
  version->AboutText(&about);
  // When the text has no line break, find gives npos and substr takes the whole text.
  const std::string title = about.Str().substr(0, about.Str().find('\n'));
  EXPECT_EQ(title, "Opalsong for foobar2000");
  // The name, description and product version are compared with what the running service answers,
  // so a change made in only one of the two places fails here.
  EXPECT_EQ(VersionString(block, L"ProductName"), name.Str());
  EXPECT_EQ(VersionString(block, L"FileDescription"), title);
  EXPECT_EQ(VersionString(block, L"FileVersion"), "1.0.3");
  EXPECT_EQ(VersionString(block, L"ProductVersion"), number.Str());
  EXPECT_EQ(VersionString(block, L"OriginalFilename"), "foo_opalsong.dll");
  EXPECT_NE(VersionString(block, L"LegalCopyright").find("LGPL 2.1 or later"), std::string::npos);
}

TEST_F(ModuleWalk, DecodesASongInBlocksOf8192Frames) {
  RequireCorpus();
  // A skip or fatal failure inside RequireCorpus returns only from that function, so the body has
  // to stop itself.
  if (IsSkipped() || HasFatalFailure()) return;
  auto* decoder = static_cast<DecoderService*>(module_.Create(class_guids::kDecoder));
  ASSERT_NE(decoder, nullptr);
  TrackRecord record;
  record.Location()->SetPath(CorpusPath("VIB_VOL3.D00").c_str());
  ASSERT_TRUE(decoder->OpenTrack(nullptr, &record, kOpenFillInfo | kOpenDecode));
  EXPECT_GT(record.Length(), 1.0);
  AudioBlock chunk;
  ASSERT_EQ(decoder->RunBlock(&chunk), 1);
  // Samples are counted per channel: 8192 stereo frames are 16384 values.
  EXPECT_EQ(chunk.samples.size(), 8192u * 2);
  EXPECT_EQ(chunk.sample_rate, 48000u);
  // A block of the right size could still be silent; one nonzero sample shows that something was
  // played.
  EXPECT_TRUE(std::any_of(chunk.samples.begin(), chunk.samples.end(), [](int16_t s) { return s != 0; }));
  decoder->ReleaseReference();
}

}  // namespace
