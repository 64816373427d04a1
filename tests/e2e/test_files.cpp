/*
 * Writes zip archives from memory and turns audio, from a file or from captured bytes, into 16-bit
 * samples with their format. Failures are reported through the return value or the read flag, not
 * by a test assertion, so callers have to check them.
 */
#include "test_files.h"

#include <archive.h>
#include <archive_entry.h>
#include <sndfile.h>

#include <cstring>

bool WriteZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& members) {
  archive* zip = archive_write_new();
  bool ok = archive_write_set_format_zip(zip) == ARCHIVE_OK &&
            archive_write_open_filename(zip, path.c_str()) == ARCHIVE_OK;
  for (const auto& [name, bytes] : members) {
    if (!ok) break;
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    ok = archive_write_header(zip, entry) == ARCHIVE_OK &&
         archive_write_data(zip, bytes.data(), bytes.size()) == static_cast<la_ssize_t>(bytes.size());
    archive_entry_free(entry);
  }
  // The close stands first in the condition so that it runs even after a failed member; its own
  // failure also turns the result false.
  ok = archive_write_close(zip) == ARCHIVE_OK && ok;
  archive_write_free(zip);
  return ok;
}

Audio ReadAudioFile(const std::string& path) {
  Audio audio;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return audio;
  audio.sample_rate = info.samplerate;
  audio.channels = info.channels;
  audio.major_format = info.format & SF_FORMAT_TYPEMASK;
  audio.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  // After a short read the samples keep their full size, and only the flag tells.
  audio.read = sf_readf_short(file, audio.samples.data(), info.frames) == info.frames;
  sf_close(file);
  return audio;
}

Audio ParseStreamedWav(const std::string& bytes) {
  Audio audio;
  // Assembles a little-endian number from its highest byte down: 80 BB gives 0xBB80, or 48000.
  auto le = [&bytes](size_t at, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
  };
  // The size test comes first, since the later ones read fixed offsets within the 44 bytes. Format
  // tag 1 is PCM, and 16 is the bits per sample.
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0 ||
      bytes.compare(36, 4, "data") != 0 || le(20, 2) != 1 || le(34, 2) != 16)
    return audio;
  audio.channels = static_cast<int>(le(22, 2));
  audio.sample_rate = static_cast<int>(le(24, 4));
  audio.major_format = SF_FORMAT_WAV;
  // The length comes from the bytes present, not from the header's size fields. An odd last byte
  // is dropped: 49 bytes give 2 samples.
  audio.samples.resize((bytes.size() - 44) / 2);
  std::memcpy(audio.samples.data(), bytes.data() + 44, audio.samples.size() * 2);
  audio.read = true;
  return audio;
}
