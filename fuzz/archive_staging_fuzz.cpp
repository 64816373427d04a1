// Staging and opening an archive member whose name, reported size and content are fuzzed,
// through the test host's in-memory archive, with read and write failures mixed in. After
// every input: the copies hold exactly the member's bytes under its own name, the emulator
// slot is free, no host object is still held, and the temporary folder is empty again.
//
// Input, byte by byte:
//   0  flags: bit 0 open a decoder instance (else stage only), bit 1 reads of the track fail,
//      bit 2 reads of the companion fail (staging) or the second core (open), bit 3 no file
//      of the temporary folder grows past byte 1 x 97 bytes (a copy that would is cut there
//      and its write fails), bit 4 the track reports the size in bytes 2-5, bit 5 a
//      companion is there (staging) or the file is enumerated too (open), bits 6-7 the open
//      flags (0 information, 1 decoding, 2 and 3 both)
//   1  the file-size limit;  2-5  reported size: below 2^31 its low 24 bits, else 2^32 and up
//   6  name length n, then n name bytes (up to the first zero byte)
//   then, staging: the member's content; opening: an EdLib song (a subsong-count byte, one
//   rows byte per subsong, a timer byte, a seek byte, then title and author bytes), and the
//   member is named with ".d00" after the fuzzed name, so AdPlug meets only songs it reads.
//   AdPlug's loaders on arbitrary bytes are AdPlug's own surface (see the hostile files).
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "component/module_values.h"
#include "decoder/adlib_input.h"
#include "decoder/emulator_slot.h"
#include "decoder/extension_claims.h"
#include "decoder/staging.h"
#include "decoder/subsong_enumerator.h"
#include "platform/text_compare.h"
#include "settings/integer_setting.h"
#include "support/adlib_input_internals.h"
#include "support/d00_fixture.h"
#include "support/file_size_limit.h"
#include "support/recording_host_objects.h"
#include "support/test_host.h"

namespace {

constexpr char kArchive[] = "/fuzz.zip";
constexpr size_t kSurelyCreatableName = 200;  // bytes; NAME_MAX is 255
constexpr uint32_t kWriteFailureStep = 97;    // bytes per step of byte 1

std::string TemporaryFolder;  // private to this process; $TMPDIR points at it

// The member's name inside the archive: the path after "ARCHIVE|".
std::string MemberOf(const std::string& path) { return path.substr(sizeof kArchive); }

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "archive staging: %s\n", what.c_str());
  std::abort();
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) Fail("cannot list " + folder);
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t Byte() { return pos < size ? data[pos++] : 0; }
  uint32_t U32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(Byte()) << (8 * i);
    return value;
  }
  std::string Bytes(size_t count) {
    const size_t take = count < size - pos ? count : size - pos;
    std::string out(reinterpret_cast<const char*>(data + pos), take);
    pos += take;
    return out;
  }
  std::string Rest() { return Bytes(size - pos); }
};

struct Faults {
  bool fail_track_reads;
  bool fail_companion_reads;
  bool fail_writes;
  uint32_t write_limit;
  bool report_size;
  uint64_t reported_size;
};

// The bytes a copy must hold: what the host delivers for one read of the reported size.
std::string Delivered(const std::string& content, bool report_size, uint64_t reported_size) {
  if (!report_size || reported_size >= content.size()) return content;
  return content.substr(0, static_cast<size_t>(reported_size));
}

// Whether a copy of `bytes` bytes is written whole under the file-size limit.
bool WritesFit(const Faults& faults, size_t bytes) {
  return !faults.fail_writes || bytes <= faults.write_limit;
}

// Whether staging of this member must succeed: a name that can be a file's, bytes to copy,
// and no fault in the way.
bool MustStage(const std::string& name, size_t delivered, const Faults& faults, bool reads_fail) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    return false;
  }
  if (name.size() > kSurelyCreatableName || reads_fail || delivered == 0) return false;
  if (faults.report_size && faults.reported_size > UINT32_MAX) return false;
  return WritesFit(faults, delivered);
}

void CheckCopy(const TextBuffer& copy, const std::string& name, const std::string& bytes,
               const char* which) {
  const std::string& path = copy.Str();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || path.compare(slash + 1, std::string::npos, name) != 0) {
    Fail(std::string(which) + " copy " + path + " is not named " + name);
  }
  if (path.compare(0, TemporaryFolder.size() + 1, TemporaryFolder + "/") != 0) {
    Fail(std::string(which) + " copy " + path + " lies outside the temporary folder");
  }
  std::string held;
  if (!ReadLocalFile(path, &held)) Fail(std::string(which) + " copy " + path + " is missing");
  if (held != bytes) {
    Fail(std::string(which) + " copy holds " + std::to_string(held.size()) + " bytes, want " +
         std::to_string(bytes.size()));
  }
}

// Stage only: ResolveTrackFile on the member (and a companion when its name calls for one).
void StageOnly(TestHost& host, const std::string& path, Reader& in, const Faults& faults,
               bool with_companion) {
  const std::string content = in.Rest();
  host.AddArchiveMember(kArchive, MemberOf(path), content);
  const LocationSplit split = SplitLocationPath(path.c_str());
  const std::string folder = path.substr(0, split.name_offset);
  const std::string name = path.substr(split.name_offset);

  // The companion AdPlug's loader would look for beside the track.
  const std::string extension = ExtensionOfPath(path.c_str()).text;
  std::string companion_name;
  if (lstrcmpiA(extension.c_str(), "sci") == 0) companion_name = name.substr(0, 3) + "patch.003";
  if (lstrcmpiA(extension.c_str(), "ksm") == 0) companion_name = "insts.dat";
  const std::string companion_bytes = "companion of " + content;
  if (with_companion && !companion_name.empty()) {
    host.AddArchiveMember(kArchive, MemberOf(folder + companion_name), companion_bytes);
    if (faults.fail_companion_reads) host.FailReadOf(folder + companion_name);
  }

  StagedCopies copies;
  TextBuffer local;
  const bool staged = ResolveTrackFile(path.c_str(), copies, local);
  const std::string track_bytes = Delivered(content, faults.report_size, faults.reported_size);
  if (MustStage(name, track_bytes.size(), faults, faults.fail_track_reads) && !staged) {
    Fail("a member that can be staged was not: \"" + name + "\"");
  }
  if (staged) {
    if (local.Str() != copies.StagedTrackPath.Str()) Fail("AdPlug is not given the track's copy");
    CheckCopy(copies.StagedTrackPath, name, track_bytes, "track");
    const bool companion_ok =
        with_companion && !companion_name.empty() &&
        MustStage(companion_name, companion_bytes.size(), faults, faults.fail_companion_reads);
    if (companion_ok && copies.StagedCompanionPath.Empty()) Fail("companion not staged");
    if (!copies.StagedCompanionPath.Empty()) {
      if (companion_name.empty()) Fail("a companion was staged for ." + extension);
      if (WritesFit(faults, companion_bytes.size())) {
        CheckCopy(copies.StagedCompanionPath, companion_name, companion_bytes, "companion");
      }
    }
  }
  copies.Delete();
}

class CountingChunk final : public AudioChunk {
 public:
  void Fill(const void*, uint32_t byte_count, uint32_t, uint32_t, uint32_t) override {
    if (byte_count != kBytesPerBlock) Fail("a block of " + std::to_string(byte_count) + " bytes");
  }
};

// Open: a decoder instance on an EdLib song named by the fuzzed name, blocks and a seek when
// it decodes, its release; then, when asked, a subsong enumeration of the same member.
void OpenAndRelease(TestHost& host, const std::string& path, Reader& in, const Faults& faults,
                    bool second_core, OpenFlags flags, bool enumerate) {
  D00Song song;
  song.subsong_rows.assign(1 + in.Byte() % 4, 0);
  for (uint8_t& rows : song.subsong_rows) rows = static_cast<uint8_t>(1 + in.Byte() % 31);
  song.refresh = static_cast<uint8_t>(1 + in.Byte() % 255);
  const double seek_seconds = in.Byte() / 16.0 - 1.0;
  song.title = in.Bytes(in.Byte() % 32);
  song.author = in.Bytes(in.Byte() % 32);
  const std::string content = BuildD00(song);
  host.AddArchiveMember(kArchive, MemberOf(path), content);
  // A size below the song's would hand AdPlug a cut-off song: its loaders' own surface. So a
  // reported size is 0 (nothing to stage) or at least the song's.
  Faults sized = faults;
  if (sized.report_size && sized.reported_size != 0 && sized.reported_size <= UINT32_MAX) {
    sized.reported_size += content.size();
  }
  if (sized.report_size) host.ReportSizeOf(path, sized.reported_size);
  const std::string name = path.substr(SplitLocationPath(path.c_str()).name_offset);
  const bool must_open =
      MustStage(name, sized.report_size && sized.reported_size == 0 ? 0 : content.size(), sized,
                faults.fail_track_reads);

  Opl2CoreSetting.value = second_core ? 1 : 0;
  auto* input = static_cast<AdlibInput*>(CreateAdlibInput());
  if (!input) Fail("no decoder instance");
  RecordingTrackInfo info(path, 0);
  const bool opened = input->OpenTrack(nullptr, &info, flags);
  if (must_open && !opened) Fail("a whole song in a stageable member did not open: " + name);
  if (opened) {
    CheckCopy(AdlibInputInternals::Staged(*input).StagedTrackPath, name, content, "track");
    if ((flags & kOpenDecode) != 0) {
      CountingChunk chunk;
      if (input->RunBlock(&chunk) < 0) Fail("an opened instance has no song");
      input->Seek(seek_seconds);
      input->RunBlock(&chunk);
    }
  }
  input->ReleaseReference();

  if (enumerate) {
    AdlibSubsongEnumerator enumerator;
    RecordingLocationReceiver receiver;
    const int32_t split = enumerator.Enumerate(path.c_str(), &receiver, nullptr);
    const size_t subsongs = song.subsong_rows.size();
    if (must_open && subsongs > 1 && (split != 1 || receiver.entries.size() != subsongs)) {
      Fail("enumeration of " + std::to_string(subsongs) + " subsongs gave " +
           std::to_string(receiver.entries.size()));
    }
    for (const auto& entry : receiver.entries) {
      if (entry.first != path) Fail("an entry's path is not the host's: " + entry.first);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* parent = getenv("TMPDIR");
  std::string pattern = std::string(parent && *parent ? parent : "/tmp") + "/staging-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) Fail("no private temporary folder");
  TemporaryFolder = pattern;
  setenv("TMPDIR", TemporaryFolder.c_str(), 1);
  std::atexit([] { rmdir(TemporaryFolder.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const uint8_t flags = in.Byte();
  Faults faults{};
  faults.fail_track_reads = (flags & 0x02) != 0;
  faults.fail_companion_reads = (flags & 0x04) != 0;
  faults.fail_writes = (flags & 0x08) != 0;
  faults.write_limit = in.Byte() * kWriteFailureStep;
  faults.report_size = (flags & 0x10) != 0;
  const uint32_t size_bits = in.U32();
  // Sizes from 2 GB to 4 GB would only make the staging allocate that much, as it must.
  faults.reported_size =
      (size_bits & 0x80000000u) ? (uint64_t{1} << 32) + (size_bits & 0xFFFF) : size_bits & 0xFFFFFF;
  std::string name = in.Bytes(in.Byte());
  name.resize(strnlen(name.c_str(), name.size()));

  const bool open = (flags & 0x01) != 0;
  if (open) name += ".d00";
  const std::string path = std::string(kArchive) + "|" + name;
  {
    InstalledTestHost host;
    if (faults.fail_track_reads) host.FailReadOf(path);
    if (faults.report_size && !open) host.ReportSizeOf(path, faults.reported_size);
    if (faults.fail_writes) LimitTemporaryFileSize(faults.write_limit);
    if (open) {
      static const OpenFlags kOpenFlags[] = {kOpenFillInfo, kOpenDecode, kOpenFillInfo | kOpenDecode,
                                            kOpenFillInfo | kOpenDecode};
      OpenAndRelease(host, path, in, faults, (flags & 0x04) != 0, kOpenFlags[flags >> 6],
                     (flags & 0x20) != 0);
    } else {
      StageOnly(host, path, in, faults, (flags & 0x20) != 0);
    }
    LimitTemporaryFileSize(-1);

    if (host.OutstandingReferences() != 0) {
      Fail(std::to_string(host.OutstandingReferences()) + " host objects still held");
    }
    for (const ConsoleRecord& message : host.Messages()) {
      if (message.text != kWriteFileErrorMessage || !faults.fail_writes) {
        Fail("unexpected console message: " + message.text);
      }
    }
  }
  if (ProcessEmulatorSlot.IsHeld()) Fail("the emulator slot is still held after the release");
  const std::vector<std::string> left = Entries(TemporaryFolder);
  if (!left.empty()) Fail("left in the temporary folder: " + left.front());
  return 0;
}
