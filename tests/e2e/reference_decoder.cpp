/*
 * Acts as a minimal host for the component: it loads the shared object, gets the interface through
 * the exported function and restores the chosen settings. It then follows the linked service
 * records to the decoder's, creates the decoder, opens the track, seeks if asked and gathers PCM
 * blocks. What the decoder reports about the track lands in a Record, which is copied into the
 * result at the end. The module is unloaded last, after the decoder is released and the host is
 * gone.
 */
#include "reference_decoder.h"

#include <dlfcn.h>
#include <cstdlib>
#include <link.h>

#include <gtest/gtest.h>

#include "host/class_guids.h"
#include "host/services.h"
#include "support/test_host.h"

namespace {

class PathLocation final : public TrackLocation {
 public:
  PathLocation(std::string path, int32_t number) : path_(std::move(path)), number_(number) {}
  const char* Path() const override { return path_.c_str(); }
  void SetPath(const char* path) override { path_ = path; }
  int32_t SubsongNumber() const override { return number_; }
  void SetSubsongNumber(int32_t number) override { number_ = number; }

 private:
  std::string path_;
  int32_t number_;
};

// Collects in memory what the decoder writes about the track; the vectors are public so that the
// decode function can copy them out.
class Record final : public TrackInfo {
 public:
  Record(std::string path, int32_t number) : location_(std::move(path), number) {}
  TrackLocation* Location() override { return &location_; }
  uint32_t MetaCount() const override { return static_cast<uint32_t>(meta.size()); }
  const char* MetaName(uint32_t i) const override { return meta[i].first.c_str(); }
  // Later entries move down by one, so i must be below MetaCount() and indexes after it change.
  void RemoveMeta(uint32_t i) override { meta.erase(meta.begin() + i); }
  void AddMeta(const char* name, const char* value) override { meta.emplace_back(name, value); }
  // A repeated name replaces the value in its old position, so info holds one entry per name,
  // whereas AddMeta keeps repeats as separate entries.
  void SetInfo(const char* name, const char* value) override {
    for (auto& field : info)
      if (field.first == name) {
        field.second = value;
        return;
      }
    info.emplace_back(name, value);
  }
  void SetLength(double seconds) override { length = seconds; }

  FieldPairs meta, info;
  double length = 0;

 private:
  PathLocation location_;
};

// The settings stream: per setting a key length, the key, a value size and the value.
std::string SettingsStream(const ComponentChoice& choice) {
  std::string stream;
  auto put_u32 = [&stream](uint32_t value) {
    // Lowest byte first: 48000 is 0xBB80 and goes out as 80 BB 00 00.
    for (int shift = 0; shift < 32; shift += 8) stream += static_cast<char>(value >> shift);
  };
  for (const auto& [key, value] : {std::pair<std::string, int32_t>{"frequency", choice.frequency},
                                   {"opl2 core", choice.core}}) {
    put_u32(static_cast<uint32_t>(key.size()));
    stream += key;
    put_u32(4);
    put_u32(static_cast<uint32_t>(value));
  }
  return stream;
}

}  // namespace

ReferenceTrack DecodeWithComponent(const std::string& path, int32_t number, double from,
                                   size_t max_frames) {
  return DecodeWithComponent(ComponentChoice{}, path, number, from, max_frames);
}

ReferenceTrack DecodeWithComponent(const ComponentChoice& choice, const std::string& path,
                                   int32_t number, double from, size_t max_frames) {
  ReferenceTrack track;
  // The MAME core's rhythm noise draws from the C library's rand(): every decode starts from
  // the same point of it, so that two decodes of a song can be compared.
  std::srand(1);
  void* module = dlopen(choice.module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    ADD_FAILURE() << dlerror();
    return track;
  }
  auto get_interface =
      reinterpret_cast<GetInterfaceFunction>(dlsym(module, "foobar2000_get_interface"));
  link_map* map = nullptr;
  // The link map supplies the load address that is passed on as the module handle.
  dlinfo(module, RTLD_DI_LINKMAP, &map);
  {
    // The enclosing block ends the host's life before dlclose, while the component's code is still
    // mapped.
    TestHost host;
    ComponentInterface* component = get_interface(&host, reinterpret_cast<HINSTANCE>(map->l_addr));
    const std::string settings = SettingsStream(choice);
    component->RestoreSettings(settings.data(), static_cast<uint32_t>(settings.size()));
    ServiceFactory* record = component->FirstService();
    while (record && record->class_guid != class_guids::kDecoder) record = record->next;
    if (!record) {
      ADD_FAILURE() << "the component has no decoder record";
    } else {
      auto* decoder = static_cast<DecoderService*>(record->Create());
      Record info(path, number);
      track.opened = decoder->OpenTrack(nullptr, &info, kOpenFillInfo | kOpenDecode);
      if (track.opened && from > 0) decoder->Seek(from);
      void* buffer = nullptr;
      int32_t bytes = 0, rate = 0, bits = 0, channels = 0;
      // Two samples make a frame. Whole blocks are appended, so the result can pass max_frames: a
      // limit of 1000 with blocks of 600 frames ends at 1200.
      while (track.opened && track.samples.size() / 2 < max_frames &&
             decoder->get_samples_pcm(&buffer, &bytes, &rate, &bits, &channels) == 1) {
        const int16_t* samples = static_cast<const int16_t*>(buffer);
        track.samples.insert(track.samples.end(), samples, samples + bytes / 2);
        track.sample_rate = rate;
        ++track.blocks;
      }
      decoder->ReleaseReference();
      track.length = info.length;
      track.meta = info.meta;
      track.info = info.info;
    }
  }
  dlclose(module);
  return track;
}
