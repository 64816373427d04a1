// AdPlug's players on arbitrary bytes, one format family (one entry of CAdPlug::players) per
// run: the family's player loads the input from a file of the family's name, then everything
// the component asks of a loaded player: songlength, the texts, every instrument name, and a
// few ticks of rendering through both emulator cores. Any sanitizer report, crash or hang here
// is a fault of AdPlug's (mended in third_party/adplug/patches).
//
// Every player of the list has a family, and the name it reads its input from is one the
// component can hand it. CAdPlug::factory first offers a file to the players that list its
// extension, then to every player in turn, so a claimed file that its own loader refuses
// reaches each player whose load() does not test the extension. Which ones test it was read
// from each loader (fp.extension in its load()): of the players whose extensions are not
// claimed, msc and rix test none (rix only takes ".mkf" as a wrapped archive) and take
// their inputs under a claimed name, ".raw"; adl, jbm, got, mus, mdi, vgm, sop and herad
// refuse every other extension, so no file of the component reaches them today (an .mdi
// song under a claimed name plays, but through the MIDI player): they take their inputs
// under their own extension, ready for the day it is claimed.
//
// Each input is then loaded and described a second time with the heap's new memory holding
// other bytes: the texts, numbers and every register write must be the same, or what AdPlug
// answers depends on memory it never wrote (ASan and UBSan do not see such reads). The first
// pass sees ASan's own fill (malloc_fill_byte, 0xbe, over whole blocks: __asan_default_options
// below), the second sees each block filled again with 0 (__sanitizer_malloc_hook).
//
// The family comes from $OPALSONG_ADPLUG_FAMILY; "list" (or none) prints the families, one a
// line with their names and the other extensions their player lists (the seeds'), and stops.
// With $OPALSONG_ADPLUG_MUST_LOAD set, an input the player refuses aborts, and each one it
// takes prints the player's type: the check that a fixture made for the family is a song of
// it. Companion files a loader needs beside the song (KSM's insts.dat, SCI's patch.003, ROL's
// standard.bnk, MUS's timbre bank, Adlib Tracker's instruments) are copied next to it from
// the folders of $OPALSONG_ADPLUG_COMPANIONS (separated by ':') when given; the file itself
// goes into a folder of its own under $TMPDIR (a RAM folder keeps the file system out of the
// profile).
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <adplug/adplug.h>
#include <adplug/emuopl.h>
#include <adplug/kemuopl.h>
#include <adplug/silentopl.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OPALSONG_FUZZ_REFILL 1
#endif
#endif

#include "decoder/extension_claims.h"
#include "platform/text_compare.h"

namespace {

// How a family's player is reached from the component, and so the names its input may have.
enum class Reach {
  kClaimed,   // by its own extensions, which are claimed
  kFallback,  // by the factory's second pass, under a claimed name its loader does not test
  kOwn,       // not yet: its loader takes only its own extensions, none of them claimed
};

// One AdPlug player and the names it reads its input from. The file is named with the first.
struct Family {
  const char* name;
  const char* filetype;  // CPlayerDesc::filetype in CAdPlug::players
  Reach reach;
  std::vector<const char*> extensions;
};

const std::vector<Family>& Families() {
  constexpr Reach kClaimed = Reach::kClaimed;
  static const std::vector<Family> families = {
      {"hsc", "HSC-Tracker", kClaimed, {"hsc"}},
      {"sng", "SNGPlay", kClaimed, {"sng"}},
      {"imf", "Apogee IMF", kClaimed, {"imf", "wlf", "adlib"}},
      {"a2m", "Adlib Tracker 2", kClaimed, {"a2m"}},
      {"adtrack", "Adlib Tracker", kClaimed, {"sng"}},
      {"amd", "AMUSIC", kClaimed, {"amd"}},
      {"bam", "Bob's Adlib Music", kClaimed, {"bam"}},
      {"cmf", "Creative Music File", kClaimed, {"cmf"}},
      {"d00", "Packed EdLib", kClaimed, {"d00"}},
      {"dfm", "Digital-FM", kClaimed, {"dfm"}},
      {"hsp", "HSC Packed", kClaimed, {"hsp"}},
      {"ksm", "Ken Silverman Music", kClaimed, {"ksm"}},
      {"mad", "Mlat Adlib Tracker", kClaimed, {"mad"}},
      {"mus", "AdLib MIDI/IMS Format", Reach::kOwn, {"mus", "ims"}},
      {"mdi", "AdLib MIDIPlay File", Reach::kOwn, {"mdi"}},
      {"mid", "MIDI", kClaimed, {"mid", "sci", "laa"}},
      {"mkj", "MKJamz", kClaimed, {"mkj"}},
      {"cff", "Boomtracker", kClaimed, {"cff"}},
      {"dmo", "TwinTeam", kClaimed, {"dmo"}},
      {"s3m", "Scream Tracker 3", kClaimed, {"s3m"}},
      {"dtm", "DeFy Adlib Tracker", kClaimed, {"dtm"}},
      {"fmc", "Faust Music Creator", kClaimed, {"sng"}},
      {"mtk", "MPU-401 Trakker", kClaimed, {"mtk"}},
      {"rad", "Reality Adlib Tracker", kClaimed, {"rad"}},
      {"raw", "Raw AdLib Capture", kClaimed, {"raw"}},
      {"sa2", "Surprise! Adlib Tracker", kClaimed, {"sat", "sa2"}},
      {"bmf", "BMF Adlib Tracker", kClaimed, {"xad"}},
      {"flash", "Flash", kClaimed, {"xad"}},
      {"hybrid", "Hybrid", kClaimed, {"xad"}},
      {"hyp", "Hypnosis", kClaimed, {"xad"}},
      {"psi", "PSI", kClaimed, {"xad"}},
      {"rat", "rat", kClaimed, {"xad"}},
      {"lds", "LOUDNESS Sound System", kClaimed, {"lds"}},
      {"u6m", "Ultima 6 Music", kClaimed, {"m"}},
      {"rol", "Adlib Visual Composer", kClaimed, {"rol"}},
      {"xsm", "eXtra Simple Music", kClaimed, {"xsm"}},
      {"dro", "DOSBox Raw OPL v0.1", kClaimed, {"dro"}},
      {"dro2", "DOSBox Raw OPL v2.0", kClaimed, {"dro"}},
      {"msc", "Adlib MSC Player", Reach::kFallback, {"raw"}},
      {"rix", "Softstar RIX OPL Music", Reach::kFallback, {"raw"}},
      {"adl", "Westwood ADL", Reach::kOwn, {"adl"}},
      {"jbm", "JBM Adlib Music", Reach::kOwn, {"jbm"}},
      {"got", "God of Thunder Music", Reach::kOwn, {"got"}},
      {"cmfmacsopera", "SoundFX Macs Opera CMF", kClaimed, {"cmf"}},
      {"vgm", "Video Game Music", Reach::kOwn, {"vgm", "vgz"}},
      {"sop", "Note Sequencer by sopepos", Reach::kOwn, {"sop"}},
      {"herad", "Herbulot AdLib System", Reach::kOwn, {"hsq", "sqx", "sdb", "agd", "ha2"}},
  };
  return families;
}

// Whether `extension` (no dot) is a row of the claim tables, whatever the masks say.
bool IsRow(const char* extension) {
  for (const ExtensionRow* table : {PrimaryExtensionTable, SecondaryExtensionTable}) {
    for (const ExtensionRow* row = table; row->text; ++row) {
      if (lstrcmpiA(extension, row->text + 1) == 0) return true;
    }
  }
  return false;
}

bool Lists(const CPlayerDesc* desc, const char* extension) {
  for (unsigned int j = 0; const char* listed = desc->get_extension(j); ++j) {
    if (lstrcmpiA(extension, listed + 1) == 0) return true;
  }
  return false;
}

// The table above can neither drift from the claims nor leave a player out: every player of
// the list has a family; a claimed family's names are its player's own and claimed, a fallback
// family's are claimed and not its player's, an unreached family's are its player's own and
// not claimed; and every claimed extension that a player lists has that player's family.
void CheckFamilies() {
  bool ok = true;
  auto fail = [&ok](const char* what, const char* name, const char* detail) {
    std::fprintf(stderr, "%s %s: %s\n", what, name, detail);
    ok = false;
  };
  for (const Family& family : Families()) {
    const CPlayerDesc* desc = CAdPlug::players.lookup_filetype(family.filetype);
    if (desc == nullptr) {
      fail("family", family.name, "AdPlug has no such player");
      continue;
    }
    for (const char* extension : family.extensions) {
      const bool claimed = IsRow(extension), own = Lists(desc, extension);
      if (claimed != (family.reach != Reach::kOwn)) {
        fail("family", family.name, claimed ? "a name is claimed" : "a name is not claimed");
      }
      if (own != (family.reach != Reach::kFallback)) {
        fail("family", family.name, own ? "a name is its player's own" : "a name is not its player's");
      }
    }
  }
  for (const CPlayerDesc* desc : CAdPlug::players) {
    bool has_family = false;
    for (const Family& family : Families()) has_family |= desc->filetype == family.filetype;
    if (!has_family) fail("player", desc->filetype.c_str(), "has no family");
    for (unsigned int j = 0; const char* listed = desc->get_extension(j); ++j) {
      if (!IsRow(listed + 1)) continue;
      bool covered = false;
      for (const Family& family : Families()) {
        if (desc->filetype != family.filetype) continue;
        for (const char* extension : family.extensions) {
          if (lstrcmpiA(extension, listed + 1) == 0) covered = true;
        }
      }
      if (!covered) fail("claimed", listed, "its player's family does not read it");
    }
  }
  if (!ok) std::abort();
}

// Sound goes to both cores at once, so one render exercises both.
class BothCores final : public Copl {
 public:
  explicit BothCores(int rate) : mame_(rate, true, false), ken_(rate, true, false) {
    currType = TYPE_OPL2;
  }
  void write(int reg, int val) override {
    mame_.write(reg, val);
    ken_.write(reg, val);
  }
  void setchip(int n) override {
    Copl::setchip(n);
    mame_.setchip(n);
    ken_.setchip(n);
  }
  void init() override {
    mame_.init();
    ken_.init();
  }
  void update(short* buf, int samples) override {
    mame_.update(buf, samples);
    ken_.update(buf, samples);
  }

 private:
  CEmuopl mame_;
  CKemuopl ken_;
};

// Loading goes through the silent emulator, as the component's information read does;
// rendering switches the same player over to the real cores. Every chip write and reset is
// folded into a digest (FNV-1a), the player's side of the sound.
class SwitchedOpl final : public Copl {
 public:
  void Use(Copl* target) { target_ = target; }
  void write(int reg, int val) override {
    Fold(0x100 | currChip, reg, val);
    target_->write(reg, val);
  }
  void setchip(int n) override {
    Copl::setchip(n);
    target_->setchip(n);
  }
  void init() override {
    Fold(0x200, 0, 0);
    target_->init();
  }
  void update(short* buf, int samples) override { target_->update(buf, samples); }
  uint64_t Digest() const { return digest_; }

 private:
  void Fold(int what, int reg, int val) {
    for (const int value : {what, reg, val}) {
      digest_ = (digest_ ^ static_cast<uint32_t>(value)) * 0x100000001b3ULL;
    }
  }
  Copl* target_ = nullptr;
  uint64_t digest_ = 0xcbf29ce484222325ULL;
};

constexpr int kRate = 11025;
constexpr int kRenderTicks = 16;
constexpr int kMaxTickFrames = 2048;

const Family* Chosen = nullptr;
CPlayers ChosenPlayers;
std::string Folder;  // this process's own, under $TMPDIR
std::string SongPath;
BothCores* Cores = nullptr;
bool MustLoad = false;

void RemoveFolder() {
  if (Folder.empty()) return;
  if (DIR* dir = opendir(Folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') unlink((Folder + "/" + entry->d_name).c_str());
    }
    closedir(dir);
  }
  rmdir(Folder.c_str());
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool whole = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && whole;
}

// Copies `name` from the first of `folders` (separated by ':') that holds it, as `as` beside
// the song.
void CopyCompanion(const std::string& folders, const char* name, const std::string& as) {
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string from = folders.substr(start, end - start) + "/" + name;
    start = end + 1;
    FILE* file = std::fopen(from.c_str(), "rb");
    if (!file) continue;
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    if (!WriteFile(Folder + "/" + as, bytes.data(), bytes.size())) std::abort();
    return;
  }
}

// What a loaded player answered: the texts and numbers the component asks for, the frames of
// each tick and the digest of its chip writes.
struct Description {
  bool loaded = false;
  std::string type;  // the player's own name for the song's type
  std::string answers;
};

// Loads the file and asks the player what the component asks, through `cores` for the ticks
// of sound (the silent emulator when null).
Description LoadAndDescribe(Copl* cores) {
  CSilentopl silent;
  SwitchedOpl opl;
  opl.Use(&silent);
  CPlayer* player = CAdPlug::factory(SongPath, &opl, ChosenPlayers, CProvider_Filesystem());
  Description description;
  if (!player) return description;
  description.loaded = true;
  description.type = player->gettype();

  // What the component's track information reads, in its order; each text as far as the
  // component reads it (to its first zero byte).
  std::string& answers = description.answers;
  answers = std::to_string(player->songlength(0)) + "\n";
  for (const std::string& text :
       {player->gettype(), player->gettitle(), player->getauthor(), player->getdesc()}) {
    answers += text.c_str();
    answers += "\n";
  }
  const unsigned int instruments = player->getinstruments();
  for (unsigned int index = 0; index < instruments; ++index) {
    answers += player->getinstrument(index).c_str();
    answers += "\n";
  }
  answers += std::to_string(player->getspeed()) + " " + std::to_string(player->getsubsongs());

  // A few ticks of sound from the start, each tick's frames as the refresh rate gives them.
  if (cores) opl.Use(cores);
  player->rewind(0);
  static short buffer[kMaxTickFrames];
  for (int tick = 0; tick < kRenderTicks; ++tick) {
    const bool more = player->update();
    const float refresh = player->getrefresh();
    int frames = kMaxTickFrames;
    if (std::isfinite(refresh) && refresh > kRate / static_cast<float>(kMaxTickFrames)) {
      frames = static_cast<int>(kRate / refresh) + 1;
    }
    answers += " " + std::to_string(frames);
    opl.update(buffer, frames);
    if (!more) break;
  }
  delete player;
  answers += "\nwrites " + std::to_string(opl.Digest());
  return description;
}

#if defined(OPALSONG_FUZZ_REFILL)
constexpr unsigned char kAsanFill = 0xbe;  // ASan's malloc_fill_byte, its default
int Refill = -1;  // the byte that new blocks get instead, in the second pass; -1: none
#endif

}  // namespace

#if defined(OPALSONG_FUZZ_REFILL)
// ASan fills the whole of each new block, not only its first 4 KiB.
extern "C" const char* __asan_default_options() { return "max_malloc_fill_size=268435456"; }

// Called by ASan for each new block after its fill. A block from calloc is not filled (ASan
// clears it itself, after this hook, or it comes zeroed from the system), so a block that does
// not start with the fill byte is left as it is.
extern "C" void __sanitizer_malloc_hook(const volatile void* block, size_t size) {
  unsigned char* bytes =
      const_cast<unsigned char*>(static_cast<const volatile unsigned char*>(block));
  if (Refill >= 0 && size > 0 && bytes[0] == kAsanFill) std::memset(bytes, Refill, size);
}
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CheckFamilies();
  const char* wanted = std::getenv("OPALSONG_ADPLUG_FAMILY");
  for (const Family& family : Families()) {
    if (wanted && std::strcmp(wanted, family.name) == 0) Chosen = &family;
  }
  if (!Chosen) {
    for (const Family& family : Families()) {
      std::printf("%s", family.name);
      for (const char* extension : family.extensions) std::printf(" %s", extension);
      const CPlayerDesc* desc = CAdPlug::players.lookup_filetype(family.filetype);
      for (unsigned int j = 0; const char* listed = desc->get_extension(j); ++j) {
        bool named = false;
        for (const char* extension : family.extensions) named |= lstrcmpiA(extension, listed + 1) == 0;
        if (!named) std::printf(" %s", listed + 1);
      }
      std::printf("\n");
    }
    std::exit(wanted && std::strcmp(wanted, "list") == 0 ? 0 : 2);
  }
  ChosenPlayers.push_back(CAdPlug::players.lookup_filetype(Chosen->filetype));

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/adplug-fuzz-XXXXXX";
  if (!mkdtemp(&pattern[0])) std::abort();
  Folder = pattern;
  std::atexit(RemoveFolder);
  // SCI looks for the first three letters of the song's name before "patch.003"; MUS for
  // its timbre bank and Adlib Tracker for its instruments under the song's own name.
  SongPath = Folder + "/ice" + "." + Chosen->extensions.front();
  if (const char* companions = std::getenv("OPALSONG_ADPLUG_COMPANIONS")) {
    CopyCompanion(companions, "insts.dat", "insts.dat");
    CopyCompanion(companions, "standard.bnk", "standard.bnk");
    CopyCompanion(companions, "icepatch.003", "icepatch.003");
    CopyCompanion(companions, "lines1.snd", "ice.snd");
    CopyCompanion(companions, "adtrack.ins", "ice.ins");
  }
  MustLoad = std::getenv("OPALSONG_ADPLUG_MUST_LOAD") != nullptr;
  Cores = new BothCores(kRate);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteFile(SongPath, data, size)) std::abort();
  const Description first = LoadAndDescribe(Cores);
  if (MustLoad) {
    if (!first.loaded) {
      std::fprintf(stderr, "%s refuses this input of %zu bytes\n", Chosen->filetype, size);
      std::abort();
    }
    std::fprintf(stderr, "loads as \"%s\"\n", first.type.c_str());
  }
#if defined(OPALSONG_FUZZ_REFILL)
  Refill = 0;
  const Description second = LoadAndDescribe(nullptr);
  Refill = -1;
  if (second.answers != first.answers) {
    std::fprintf(stderr,
                 "AdPlug's answers depend on the heap's contents:\n--- heap filled with "
                 "0x%02x\n%s\n--- heap filled with 0x00\n%s\n",
                 kAsanFill, first.answers.c_str(), second.answers.c_str());
    std::abort();
  }
#endif
  return 0;
}
