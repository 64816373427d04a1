// AdPlug's loaders and players on arbitrary bytes, one format family per run: the family's
// loader reads the input from a file named with the family's extension, then everything the
// component asks of a loaded player: songlength, the texts, every instrument name, and a few
// ticks of rendering through both emulator cores. Any sanitizer report, crash or hang here is
// a fault of AdPlug's (mended in third_party/adplug/patches).
//
// The family comes from $OPALSONG_ADPLUG_FAMILY; "list" (or none) prints the families, one a
// line with their extensions, and stops. Companion files a loader needs beside the song
// (KSM's insts.dat, SCI's patch.003, ROL's standard.bnk) are copied next to it from
// $OPALSONG_ADPLUG_COMPANIONS when that folder is given; the file itself goes into a folder
// of its own under $TMPDIR (a RAM folder keeps the file system out of the profile).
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

#include "decoder/extension_claims.h"
#include "platform/text_compare.h"

namespace {

// One AdPlug loader and the claimed extensions it serves. The file is named with the first.
struct Family {
  const char* name;
  const char* filetype;  // CPlayerDesc::filetype in CAdPlug::players
  std::vector<const char*> extensions;
};

const std::vector<Family>& Families() {
  static const std::vector<Family> families = {
      {"hsc", "HSC-Tracker", {"hsc"}},
      {"sng", "SNGPlay", {"sng"}},
      {"imf", "Apogee IMF", {"imf", "wlf", "adlib"}},
      {"a2m", "Adlib Tracker 2", {"a2m"}},
      {"adtrack", "Adlib Tracker", {"sng"}},
      {"amd", "AMUSIC", {"amd"}},
      {"bam", "Bob's Adlib Music", {"bam"}},
      {"cmf", "Creative Music File", {"cmf"}},
      {"d00", "Packed EdLib", {"d00"}},
      {"dfm", "Digital-FM", {"dfm"}},
      {"hsp", "HSC Packed", {"hsp"}},
      {"ksm", "Ken Silverman Music", {"ksm"}},
      {"mad", "Mlat Adlib Tracker", {"mad"}},
      {"mid", "MIDI", {"mid", "sci", "laa"}},
      {"mkj", "MKJamz", {"mkj"}},
      {"cff", "Boomtracker", {"cff"}},
      {"dmo", "TwinTeam", {"dmo"}},
      {"s3m", "Scream Tracker 3", {"s3m"}},
      {"dtm", "DeFy Adlib Tracker", {"dtm"}},
      {"fmc", "Faust Music Creator", {"sng"}},
      {"mtk", "MPU-401 Trakker", {"mtk"}},
      {"rad", "Reality Adlib Tracker", {"rad"}},
      {"raw", "Raw AdLib Capture", {"raw"}},
      {"sa2", "Surprise! Adlib Tracker", {"sat", "sa2"}},
      {"bmf", "BMF Adlib Tracker", {"xad"}},
      {"flash", "Flash", {"xad"}},
      {"hybrid", "Hybrid", {"xad"}},
      {"hyp", "Hypnosis", {"xad"}},
      {"psi", "PSI", {"xad"}},
      {"rat", "rat", {"xad"}},
      {"lds", "LOUDNESS Sound System", {"lds"}},
      {"u6m", "Ultima 6 Music", {"m"}},
      {"rol", "Adlib Visual Composer", {"rol"}},
      {"xsm", "eXtra Simple Music", {"xsm"}},
      {"dro", "DOSBox Raw OPL v0.1", {"dro"}},
      {"dro2", "DOSBox Raw OPL v2.0", {"dro"}},
      {"cmfmacsopera", "SoundFX Macs Opera CMF", {"cmf"}},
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

// Each family's extensions are claimed, and every claimed extension that an AdPlug loader
// lists has the families of all such loaders: the table above can neither drift from the
// claims nor leave a loader out.
void CheckFamilies() {
  bool ok = true;
  for (const Family& family : Families()) {
    if (CAdPlug::players.lookup_filetype(family.filetype) == nullptr) {
      std::fprintf(stderr, "family %s: AdPlug has no loader \"%s\"\n", family.name,
                   family.filetype);
      ok = false;
    }
    for (const char* extension : family.extensions) {
      if (!IsRow(extension)) {
        std::fprintf(stderr, "family %s: .%s is not claimed\n", family.name, extension);
        ok = false;
      }
    }
  }
  for (const CPlayerDesc* desc : CAdPlug::players) {
    for (unsigned int j = 0; const char* listed = desc->get_extension(j); ++j) {
      if (!IsRow(listed + 1)) continue;
      bool covered = false;
      for (const Family& family : Families()) {
        if (desc->filetype != family.filetype) continue;
        for (const char* extension : family.extensions) {
          if (lstrcmpiA(extension, listed + 1) == 0) covered = true;
        }
      }
      if (!covered) {
        std::fprintf(stderr, "claimed %s of loader \"%s\" has no family\n", listed,
                     desc->filetype.c_str());
        ok = false;
      }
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
// rendering switches the same player over to the real cores.
class SwitchedOpl final : public Copl {
 public:
  void Use(Copl* target) { target_ = target; }
  void write(int reg, int val) override { target_->write(reg, val); }
  void setchip(int n) override {
    Copl::setchip(n);
    target_->setchip(n);
  }
  void init() override { target_->init(); }
  void update(short* buf, int samples) override { target_->update(buf, samples); }

 private:
  Copl* target_ = nullptr;
};

constexpr int kRate = 11025;
constexpr int kRenderTicks = 16;
constexpr int kMaxTickFrames = 2048;

const Family* Chosen = nullptr;
CPlayers ChosenPlayers;
std::string Folder;  // this process's own, under $TMPDIR
std::string SongPath;
BothCores* Cores = nullptr;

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

void CopyCompanion(const char* from_folder, const char* name, const std::string& as) {
  const std::string from = std::string(from_folder) + "/" + name;
  FILE* file = std::fopen(from.c_str(), "rb");
  if (!file) return;
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  if (!WriteFile(Folder + "/" + as, bytes.data(), bytes.size())) std::abort();
}

}  // namespace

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
  // SCI looks for the first three letters of the song's name before "patch.003".
  SongPath = Folder + "/ice" + "." + Chosen->extensions.front();
  if (const char* companions = std::getenv("OPALSONG_ADPLUG_COMPANIONS")) {
    CopyCompanion(companions, "insts.dat", "insts.dat");
    CopyCompanion(companions, "standard.bnk", "standard.bnk");
    CopyCompanion(companions, "icepatch.003", "icepatch.003");
  }
  Cores = new BothCores(kRate);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteFile(SongPath, data, size)) std::abort();

  CSilentopl silent;
  SwitchedOpl opl;
  opl.Use(&silent);
  CPlayer* player = CAdPlug::factory(SongPath, &opl, ChosenPlayers, CProvider_Filesystem());
  if (!player) return 0;

  // What the component's track information reads, in its order.
  volatile size_t sink = player->songlength(0);
  sink += player->gettype().size() + player->gettitle().size() + player->getauthor().size() +
          player->getdesc().size();
  const unsigned int instruments = player->getinstruments();
  for (unsigned int index = 0; index < instruments; ++index) {
    sink += std::strlen(player->getinstrument(index).c_str());
  }
  sink += player->getspeed() + player->getsubsongs();

  // A few ticks of sound from the start, each tick's frames as the refresh rate gives them.
  opl.Use(Cores);
  player->rewind(0);
  static short buffer[kMaxTickFrames];
  for (int tick = 0; tick < kRenderTicks; ++tick) {
    const bool more = player->update();
    const float refresh = player->getrefresh();
    int frames = kMaxTickFrames;
    if (std::isfinite(refresh) && refresh > kRate / static_cast<float>(kMaxTickFrames)) {
      frames = static_cast<int>(kRate / refresh) + 1;
    }
    opl.update(buffer, frames);
    if (!more) break;
  }
  sink += buffer[0];
  delete player;
  return 0;
}
