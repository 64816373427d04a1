// Paths that are not ASCII, on a real Windows file system, with the ANSI code page 1252.
// AdPlug opens files by a narrow path, so every path it is given must name exactly the file
// meant, or the open fails with its message: never a look-alike ("Łódź" best fitted to
// "Lódz", a fullwidth "／" to "/", "．．＼" to "..\"). Each case plants the file that a
// best-fit path would reach and watches every fopen of the DLL (through its import table):
// the planted file is never opened, and archive members are read only inside their private
// staging folder. Nothing is ever left behind.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "host/class_guids.h"
#include "hostapp/host_objects/host_files.h"
#include "hostapp/host_objects/module_loader.h"
#include "hostapp/output/audio_output.h"
#include "module_fixture.h"
#include "winhost/wide_text.h"

namespace {

// The two messages of the component about names, as the console shows them.
constexpr char kCodePageMessage[] =
    "the file name cannot be given to AdPlug in this system's code page";
constexpr char kUnsafeMemberNameMessage[] =
    "the archive member's name cannot be a file name on Windows";

// --- What the DLL opens, seen through its import table ---

// The import slot of `function` from `dll` in the loaded `module`; null when it has none.
void** ImportSlot(HMODULE module, const char* dll, const char* function) {
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       entry->Name != 0; ++entry) {
    if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
    const DWORD names_at =
        entry->OriginalFirstThunk ? entry->OriginalFirstThunk : entry->FirstThunk;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + names_at);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* named =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(named->Name), function) == 0) {
        return reinterpret_cast<void**>(&slots->u1.Function);
      }
    }
  }
  return nullptr;
}

// Points an import slot elsewhere; answers what it pointed to.
void* Redirect(void** slot, void* target) {
  DWORD protection = 0;
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
  void* previous = *slot;
  *slot = target;
  VirtualProtect(slot, sizeof *slot, protection, &protection);
  return previous;
}

using FopenFunction = FILE* (*)(const char*, const char*);
FopenFunction g_fopen = nullptr;
std::vector<std::string> g_fopened;  // every path the DLL gave fopen, as it gave it

FILE* RecordingFopen(const char* path, const char* mode) {
  g_fopened.push_back(path ? path : "");
  return g_fopen(path, mode);
}

// GetShortPathNameW as on a volume that keeps no 8.3 names: the long path itself.
DWORD WINAPI NoShortNames(LPCWSTR path, LPWSTR out, DWORD room) {
  if (!path || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  const DWORD length = static_cast<DWORD>(std::wcslen(path));
  if (!out || room <= length) return length + 1;
  std::wmemcpy(out, path, length + 1);
  return length;
}

// The file a path names: whole, ".." resolved, every part in its long form.
std::wstring Resolved(const std::wstring& path) {
  wchar_t full[4 * MAX_PATH];
  if (GetFullPathNameW(path.c_str(), 4 * MAX_PATH, full, nullptr) == 0) return path;
  wchar_t long_form[4 * MAX_PATH];
  const DWORD length = GetLongPathNameW(full, long_form, 4 * MAX_PATH);
  return length > 0 && length < 4 * MAX_PATH ? long_form : full;
}

std::wstring ResolvedUtf8(const std::string& path) { return Resolved(WideFromUtf8(path)); }

// A path as the DLL gave it to fopen: in the ANSI code page.
std::wstring ResolvedAnsi(const std::string& path) {
  wchar_t wide[4 * MAX_PATH];
  const int units = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, 4 * MAX_PATH);
  return Resolved(units > 0 ? wide : L"");
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }
std::wstring NameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

// --- A host that keeps the component's console messages ---

class RecordingConsole final : public StaticService<ConsoleService, &class_guids::kConsole> {
 public:
  void Print(int32_t, const char* text, const char*) override { texts.push_back(text ? text : ""); }
  std::vector<std::string> texts;
};

// The Windows test host's file systems, with a console that keeps what it is told.
class RecordingHost final : public HostServices {
 public:
  ServiceBase* Lookup(const GUID& class_guid, int32_t index) override {
    if (class_guid == class_guids::kConsole) return index == 0 ? &console : nullptr;
    if (class_guid != class_guids::kFileSystem) return nullptr;
    if (index == 0) return &HostArchiveFiles();
    return index == 1 ? &HostLocalFiles() : nullptr;
  }
  RecordingConsole console;
};

void WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  ASSERT_EQ(written, bytes.size()) << path;
}

void MakeFolder(const std::string& path) { CreateDirectoryW(WideFromUtf8(path).c_str(), nullptr); }

// What one open for decoding and information gave.
struct Played {
  bool opened = false;
  std::string title;
  std::vector<int16_t> first_block;
  std::vector<std::string> messages;  // the console's, during the open and the release
  std::vector<std::string> fopened;   // the paths AdPlug opened, in the ANSI code page
};

class LocalPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    RequireCorpus();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string problem;
    ASSERT_TRUE(module_.Load(DefaultComponentPath(), &host_, &problem)) << problem;
    void** fopen_slot = ImportSlot(Module(), "msvcrt.dll", "fopen");
    ASSERT_NE(fopen_slot, nullptr) << "the DLL imports no fopen: AdPlug's opens cannot be seen";
    g_fopen = reinterpret_cast<FopenFunction>(
        Redirect(fopen_slot, reinterpret_cast<void*>(&RecordingFopen)));
  }

  // Makes GetShortPathNameW answer as a volume without 8.3 names does, for this DLL.
  void WithoutShortNames() {
    void** slot = ImportSlot(Module(), "kernel32.dll", "GetShortPathNameW");
    ASSERT_NE(slot, nullptr);
    Redirect(slot, reinterpret_cast<void*>(&NoShortNames));
  }

  Played Play(const std::string& path) {
    Played played;
    host_.console.texts.clear();
    g_fopened.clear();
    auto* decoder = static_cast<DecoderService*>(module_.Create(class_guids::kDecoder));
    if (!decoder) return played;
    TrackRecord record;
    record.Location()->SetPath(path.c_str());
    played.opened = decoder->OpenTrack(nullptr, &record, kOpenFillInfo | kOpenDecode);
    AudioBlock chunk;
    if (played.opened && decoder->RunBlock(&chunk) == 1) played.first_block = chunk.samples;
    for (const auto& field : record.Meta()) {
      if (field.first == "title") played.title = field.second;
    }
    decoder->ReleaseReference();
    played.messages = host_.console.texts;
    played.fopened = g_fopened;
    return played;
  }

  // Whether `played` is the song `song` of the corpus, as an ASCII path plays it.
  void ExpectSong(const Played& played, const std::string& song) {
    const Played reference = Play(CorpusPath(song));
    ASSERT_TRUE(reference.opened) << song;
    EXPECT_TRUE(played.opened);
    EXPECT_EQ(played.title, reference.title);
    EXPECT_EQ(played.first_block.size(), 8192u * 2);
    EXPECT_TRUE(played.first_block == reference.first_block) << "not the samples of " << song;
    EXPECT_TRUE(played.messages.empty());
  }

  HMODULE Module() const { return reinterpret_cast<HMODULE>(module_.Handle()); }

  RecordingHost host_;
  ComponentModule module_;
};

// The names of the cases: in the code page but best fitted from another letter, fullwidth
// separators and dots, and a script the code page does not hold.
constexpr char kLodz[] = "\305\201\303\263d\305\272.xad";                // "Łódź.xad"
constexpr char kSlash[] = "a\xEF\xBC\x8Fx.xad";                          // "a／x.xad"
constexpr char kBackslash[] = "a\xEF\xBC\xBCx.xad";                      // "a＼x.xad"
constexpr char kDotsUp[] = "\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\xBCx.xad";  // "．．＼x.xad"
constexpr char kCyrillic[] =
    "\xD0\x90\xD0\xB4\xD0\xB0\xD0\xB6\xD0\xB8\xD0\xBE.xad";  // "Адажио.xad"

// A song under a name, and where the best-fit form of its path would lead (relative to the
// folder that holds the song's folder "in"; empty when it leads nowhere planted).
struct NamedCase {
  const char* name;
  const char* best_fit;
};
const NamedCase kLocalCases[] = {
    {kLodz, "in\\L\303\263dz.xad"},  // "Lódz.xad" beside it
    {kSlash, "in\\a\\x.xad"},        // "a\x.xad" in a folder beside it
    {kBackslash, "in\\a\\x.xad"},
    {kDotsUp, "x.xad"},  // "..\x.xad": out of the song's folder
    {kCyrillic, ""},
};

// Local files: each plays its own song by its short (8.3) name; the planted neighbour is
// never opened. flash.xad is the song; the neighbour holds another (VIB_VOL3.D00, which
// AdPlug plays whatever its extension).
TEST_F(LocalPaths, ASongWhoseNameTheCodePageCannotHoldPlaysItselfByItsShortName) {
  for (const NamedCase& c : kLocalCases) {
    SCOPED_TRACE(c.name);
    TestFolder root("local");
    MakeFolder(root.Path() + "\\in");
    MakeFolder(root.Path() + "\\in\\a");
    const std::string song = root.CopySong("flash.xad", std::string("in\\") + c.name);
    std::string planted;
    if (c.best_fit[0]) planted = root.CopySong("VIB_VOL3.D00", c.best_fit);

    const Played played = Play(song);
    ExpectSong(played, "flash.xad");
    ASSERT_FALSE(played.fopened.empty());
    for (const std::string& opened : played.fopened) {
      EXPECT_TRUE(SamePath(ResolvedAnsi(opened), ResolvedUtf8(song))) << "opened " << opened;
    }
  }
}

// Where the volume keeps no short names, the open fails with its message, and AdPlug is
// given no path at all (so the neighbour cannot be read either).
TEST_F(LocalPaths, WithoutShortNamesSuchASongFailsWithTheCodePageMessage) {
  WithoutShortNames();
  for (const NamedCase& c : kLocalCases) {
    SCOPED_TRACE(c.name);
    TestFolder root("local");
    MakeFolder(root.Path() + "\\in");
    MakeFolder(root.Path() + "\\in\\a");
    const std::string song = root.CopySong("flash.xad", std::string("in\\") + c.name);
    if (c.best_fit[0]) root.CopySong("VIB_VOL3.D00", c.best_fit);

    const Played played = Play(song);
    EXPECT_FALSE(played.opened);
    EXPECT_EQ(played.messages, std::vector<std::string>{kCodePageMessage});
    EXPECT_TRUE(played.fopened.empty());
  }
  // A name the code page holds needs no short name.
  TestFolder plain("plain");
  EXPECT_TRUE(Play(plain.CopySong("flash.xad", "t\xC3\xBCne.xad")).opened);  // "tüne.xad"
}

// Archive members (the stand-in's "FOLDER|MEMBER") of the same names play their own song
// from a copy whose name AdPlug can be given exactly, with or without short names, and
// AdPlug reads nothing outside the private staging folder: not the member's best-fit
// neighbour in the archive (which the provider would have staged as a companion), not the
// file "．．＼" would reach from the staging folder.
TEST_F(LocalPaths, AMemberOfAnyNamePlaysItselfReadingOnlyItsStagingFolder) {
  for (const bool short_names : {true, false}) {
    if (!short_names) WithoutShortNames();
    for (const char* name : {kLodz, kSlash, kBackslash, kDotsUp, kCyrillic}) {
      SCOPED_TRACE(std::string(name) + (short_names ? "" : " without short names"));
      TestFolder archive("archive");
      TestFolder temporary("temp");
      TemporaryFolderAt here(temporary.Path());
      archive.CopySong("flash.xad", name);
      archive.CopySong("VIB_VOL3.D00", "L\303\263dz.xad");  // "Lódz.xad"
      temporary.CopySong("VIB_VOL3.D00", "x.xad");          // "opalsong-…\..\x.xad"

      const Played played = Play(archive.Path() + "|" + name);
      ExpectSong(played, "flash.xad");
      ASSERT_FALSE(played.fopened.empty());
      for (const std::string& opened : played.fopened) {
        const std::wstring file = ResolvedAnsi(opened);
        EXPECT_TRUE(SamePath(FolderOf(FolderOf(file)), ResolvedUtf8(temporary.Path())) &&
                    NameOf(FolderOf(file)).rfind(L"opalsong-", 0) == 0)
            << "opened " << opened << ", outside a staging folder";
      }
      EXPECT_EQ(temporary.Entries(), std::vector<std::string>{"x.xad"});
    }
  }
}

// A member staged under a generated name still finds its companions: the fixed one of a
// ".sci" (the first three bytes of the member's name and "patch.003"), the bank a ".rol"
// loader asks for, and the ".ins" an AdTrack ".sng" loader derives from the song's name.
TEST_F(LocalPaths, AMemberUnderAGeneratedNameFindsItsCompanions) {
  TestFolder archive("archive");
  TestFolder temporary("temp");
  TemporaryFolderAt here(temporary.Path());
  // Each loads only with its companion beside it.
  const std::string sierra = "\305\201ce.sci";  // "Łce.sci"
  archive.CopySong("ice_thnk.sci", sierra);
  EXPECT_FALSE(Play(archive.Path() + "|" + sierra).opened);
  archive.CopySong("icepatch.003", "\305\201cpatch.003");  // "Łcpatch.003"
  ExpectSong(Play(archive.Path() + "|" + sierra), "ice_thnk.sci");

  const std::string rol = "\xD0\xA5\xD0\xB8\xD0\xBF.rol";  // "Хип.rol"
  archive.CopySong("HIP_D.ROL", rol);
  EXPECT_FALSE(Play(archive.Path() + "|" + rol).opened);
  archive.CopySong("standard.bnk", "standard.bnk");
  ExpectSong(Play(archive.Path() + "|" + rol), "HIP_D.ROL");

  // An AdTrack song of rests: 1000 rows of 9 empty notes, and 9 instruments of zeros.
  const std::string adtrack = "\xD0\x90\xD0\xB4.sng";  // "Ад.sng"
  WriteBytes(archive.Path() + "\\" + adtrack, std::string(36000, '\0'));
  EXPECT_FALSE(Play(archive.Path() + "|" + adtrack).opened);
  WriteBytes(archive.Path() + "\\\xD0\x90\xD0\xB4.ins", std::string(468, '\0'));  // "Ад.ins"
  EXPECT_TRUE(Play(archive.Path() + "|" + adtrack).opened);
  EXPECT_TRUE(temporary.Entries().empty());
}

// Member names that Windows would take for something else are refused with their message
// before anything is read or staged: a device, a stream, names that Windows shortens.
TEST_F(LocalPaths, AMemberNamedLikeADeviceOrAStreamIsRefused) {
  TestFolder archive("archive");
  TestFolder temporary("temp");
  TemporaryFolderAt here(temporary.Path());
  archive.CopySong("flash.xad", "x.xad");
  for (const char* name : {"AUX", "CON.hsc", "con .xad", "nul.tar.xad", "COM1.d00",
                           "lpt\xC2\xB9.xad", "x.xad:stream", "x.xad.", "x.xad ", "a?.xad"}) {
    SCOPED_TRACE(name);
    const Played played = Play(archive.Path() + "|" + name);
    EXPECT_FALSE(played.opened);
    EXPECT_EQ(played.messages, std::vector<std::string>{kUnsafeMemberNameMessage});
    EXPECT_TRUE(played.fopened.empty());
    EXPECT_TRUE(temporary.Entries().empty());
  }
  ExpectSong(Play(archive.Path() + "|x.xad"), "flash.xad");
}

TEST_F(LocalPaths, ASongNamedInsideTheCodePagePlays) {
  TestFolder folder("M\xC3\xBCsik");  // "Müsik"
  const std::string song = folder.CopySong("VIB_VOL3.D00", "t\xC3\xBCne.d00");
  TestFolder temporary("temp");
  TemporaryFolderAt here(temporary.Path());
  const Played played = Play(song);
  ExpectSong(played, "VIB_VOL3.D00");
  // By its exact name, not its short one.
  ASSERT_FALSE(played.fopened.empty());
  EXPECT_NE(played.fopened[0].find("t\xFCne.d00"), std::string::npos) << played.fopened[0];
  EXPECT_EQ(folder.Entries().size(), 1u);
  EXPECT_TRUE(temporary.Entries().empty());
}

// A folder the code page cannot hold is shortened as well as the name.
TEST_F(LocalPaths, ASongInAFolderOutsideTheCodePagePlaysByItsShortPath) {
  TestFolder folder("\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0");         // "Музыка"
  const std::string song = folder.CopySong("VIB_VOL3.D00", "\xE6\x9B\xB2.d00");  // "曲"
  TestFolder temporary("temp");
  TemporaryFolderAt here(temporary.Path());
  ExpectSong(Play(song), "VIB_VOL3.D00");
  EXPECT_EQ(folder.Entries().size(), 1u);
  EXPECT_TRUE(temporary.Entries().empty());
}

// Members of the archive stand-in ("FOLDER|MEMBER") are staged into the temporary folder.
TEST_F(LocalPaths, AMemberStagedIntoANonAsciiTemporaryFolderPlaysAndLeavesNothing) {
  TestFolder archive("archive");
  archive.CopySong("VIB_VOL3.D00", "VIB_VOL3.D00");
  TestFolder temporary("T\xC3\xA9mp");  // "Témp", inside the code page
  TemporaryFolderAt here(temporary.Path());
  ExpectSong(Play(archive.Path() + "|VIB_VOL3.D00"), "VIB_VOL3.D00");
  EXPECT_TRUE(temporary.Entries().empty());
}

// A temporary folder whose UTF-8 path is longer than 260 bytes, in fewer than 260 UTF-16
// units (110 "é"), holds its private folders like any other.
TEST_F(LocalPaths, AMemberStagedIntoATemporaryFolderOfMoreThan260Bytes) {
  TestFolder archive("archive");
  archive.CopySong("VIB_VOL3.D00", "VIB_VOL3.D00");
  std::string long_name;
  for (int i = 0; i < 110; ++i) long_name += "\xC3\xA9";
  TestFolder temporary(long_name);
  ASSERT_GT(temporary.Path().size() + sizeof "\\opalsong-12345678", 260u);
  TemporaryFolderAt here(temporary.Path());
  ExpectSong(Play(archive.Path() + "|VIB_VOL3.D00"), "VIB_VOL3.D00");
  EXPECT_TRUE(temporary.Entries().empty());
}

// AdPlug's ".rol" loader asks for "standard.bnk" beside the path it was given: with "\" in
// the staged path, the bank is staged from the archive when it asks.
TEST_F(LocalPaths, AnArchivedSongFindsTheCompanionItsLoaderAsksFor) {
  TestFolder archive("archive");
  archive.CopySong("HIP_D.ROL", "HIP_D.ROL");
  TestFolder temporary("temp");
  TemporaryFolderAt here(temporary.Path());
  EXPECT_FALSE(Play(archive.Path() + "|HIP_D.ROL").opened);  // no bank in the archive
  archive.CopySong("standard.bnk", "standard.bnk");
  ExpectSong(Play(archive.Path() + "|HIP_D.ROL"), "HIP_D.ROL");
  EXPECT_TRUE(temporary.Entries().empty());
}

// A temporary folder the code page cannot hold reaches AdPlug by its short form, and the
// loader's companion is staged when it asks in that form. Without short names such a folder
// cannot be given to AdPlug: the open fails with its message and leaves nothing.
TEST_F(LocalPaths, AMemberStagedIntoATemporaryFolderOutsideTheCodePage) {
  TestFolder archive("archive");
  archive.CopySong("HIP_D.ROL", "HIP_D.ROL");
  archive.CopySong("standard.bnk", "standard.bnk");
  TestFolder outside("\xD0\xA2\xD0\xB5\xD0\xBC\xD0\xBF");  // "Темп"
  TemporaryFolderAt here(outside.Path());
  ExpectSong(Play(archive.Path() + "|HIP_D.ROL"), "HIP_D.ROL");
  EXPECT_TRUE(outside.Entries().empty());

  WithoutShortNames();
  const Played played = Play(archive.Path() + "|HIP_D.ROL");
  EXPECT_FALSE(played.opened);
  EXPECT_EQ(played.messages, std::vector<std::string>{kCodePageMessage});
  EXPECT_TRUE(played.fopened.empty());
  EXPECT_TRUE(outside.Entries().empty());
}

// An unreadable member (the stand-in's fault) fails and leaves nothing.
TEST_F(LocalPaths, AnUnreadableMemberFailsAndLeavesNothing) {
  TestFolder archive("archive");
  archive.CopySong("VIB_VOL3.D00", "unreadable.d00");
  TestFolder temporary("temp");
  TemporaryFolderAt here(temporary.Path());
  const Played played = Play(archive.Path() + "|unreadable.d00");
  EXPECT_FALSE(played.opened);
  EXPECT_TRUE(played.messages.empty());
  EXPECT_TRUE(temporary.Entries().empty());
}

}  // namespace
