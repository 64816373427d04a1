// Host paths and extensions on arbitrary bytes: ExtensionOfPath, SplitLocationPath and the
// claim test answer as reference readings of their rules do, and never read outside the text.
//
// Input: 8 bytes of claim masks ("extension support", then "extension support2", little
// endian), then the path; a shorter input is a path under the default masks. The path ends at
// its first zero byte, as the host's texts do.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "decoder/extension_claims.h"
#include "decoder/staging.h"
#include "settings/integer_setting.h"

namespace {

constexpr uint32_t kDefaultPrimary = 0xdfefdfffu;
constexpr uint32_t kDefaultSecondary = 7;

// The claimable extensions: which mask and which bit of it selects each.
struct Claimable {
  const char* text;
  bool secondary;
  int bit;
};
const Claimable kClaimable[] = {
    {"hsc", false, 0},   {"sng", false, 1},  {"imf", false, 2},  {"wlf", false, 3},
    {"adlib", false, 4}, {"a2m", false, 5},  {"amd", false, 6},  {"bam", false, 7},
    {"d00", false, 8},   {"dfm", false, 9},  {"hsp", false, 10}, {"ksm", false, 11},
    {"mad", false, 12},  {"mid", false, 13}, {"cmf", false, 14}, {"sci", false, 15},
    {"laa", false, 16},  {"mkj", false, 17}, {"cff", false, 18}, {"dmo", false, 19},
    {"s3m", false, 20},  {"dtm", false, 21}, {"mtk", false, 22}, {"rad", false, 23},
    {"raw", false, 24},  {"sat", false, 25}, {"sa2", false, 26}, {"xad", false, 27},
    {"lds", false, 28},  {"m", false, 29},   {"u6m", false, 30}, {"rol", false, 31},
    {"xsm", true, 0},    {"xms", true, 1},   {"dro", true, 2},
};

bool EqualIgnoringAsciiCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (x != static_cast<unsigned char>(b[i])) return false;
  }
  return true;
}

// Every row text is lower-case ASCII, so only ASCII letters can fold onto one.
bool ReferenceClaim(const std::string& extension, uint32_t primary, uint32_t secondary) {
  for (const Claimable& row : kClaimable) {
    const uint32_t mask = row.secondary ? secondary : primary;
    if ((mask >> row.bit & 1u) != 0 && EqualIgnoringAsciiCase(extension, row.text)) return true;
  }
  return false;
}

// The extension read forwards: the name follows the last of \ / | :, the dot is its last '.'
// after the first character (or the first character itself when nothing later is a dot), and
// the extension runs to the first '?' after the dot. 32 characters or more give nothing.
std::string ReferenceExtension(const std::string& path) {
  const size_t cut = path.find_last_of("\\/|:");
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  if (name.empty()) return "";
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return "";
  const size_t end = name.find('?', dot + 1);
  const std::string extension =
      name.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
  return extension.size() < 32 ? extension : "";
}

// The split read from its description: the prefix ends after the last "//" (pairs may
// overlap), '\' and '|' separate, and a '/' separates only when neither neighbour is a '/'.
LocationSplit ReferenceSplit(const std::string& path) {
  LocationSplit split{false, 0, 0};
  split.is_archive_member = path.find('|') != std::string::npos;
  const size_t pair = path.rfind("//");
  if (pair != std::string::npos) split.prefix_length = static_cast<uint32_t>(pair + 2);
  for (size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    bool separator = c == '\\' || c == '|';
    if (c == '/') {
      const bool slash_before = i > 0 && path[i - 1] == '/';
      const bool slash_after = i + 1 < path.size() && path[i + 1] == '/';
      separator = !slash_before && !slash_after;
    }
    if (separator) split.name_offset = static_cast<uint32_t>(i + 1);
  }
  return split;
}

[[noreturn]] void Fail(const std::string& path, const char* what, const std::string& got,
                       const std::string& want) {
  std::fprintf(stderr, "path \"%s\" (%zu bytes): %s: got \"%s\", want \"%s\"\n", path.c_str(),
               path.size(), what, got.c_str(), want.c_str());
  std::abort();
}

std::string SplitText(const LocationSplit& split) {
  return std::string(split.is_archive_member ? "member" : "plain") + " prefix " +
         std::to_string(split.prefix_length) + " name " + std::to_string(split.name_offset);
}

uint32_t Le32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t primary = kDefaultPrimary;
  uint32_t secondary = kDefaultSecondary;
  if (size >= 8) {
    primary = Le32(data);
    secondary = Le32(data + 4);
    data += 8;
    size -= 8;
  }
  ExtensionSupportSetting.value = static_cast<int32_t>(primary);
  ExtensionSupport2Setting.value = static_cast<int32_t>(secondary);

  const size_t length = strnlen(reinterpret_cast<const char*>(data), size);
  // An exactly sized, zero-terminated copy: a read past the terminator leaves the allocation.
  std::unique_ptr<char[]> text(new char[length + 1]);
  std::memcpy(text.get(), data, length);
  text[length] = '\0';
  const std::string path(text.get(), length);

  const PathExtension extension = ExtensionOfPath(text.get());
  const size_t extension_length = strnlen(extension.text, sizeof extension.text);
  if (extension_length == sizeof extension.text) Fail(path, "extension unterminated", "", "");
  const std::string got_extension(extension.text, extension_length);
  const std::string want_extension = ReferenceExtension(path);
  if (got_extension != want_extension) Fail(path, "ExtensionOfPath", got_extension, want_extension);

  const LocationSplit split = SplitLocationPath(text.get());
  const LocationSplit want_split = ReferenceSplit(path);
  if (split.is_archive_member != want_split.is_archive_member ||
      split.prefix_length != want_split.prefix_length ||
      split.name_offset != want_split.name_offset) {
    Fail(path, "SplitLocationPath", SplitText(split), SplitText(want_split));
  }

  // The claim test on the path's extension, and on the whole text taken as an extension.
  const bool claims_extension = IsClaimedExtension(extension.text);
  if (claims_extension != ReferenceClaim(got_extension, primary, secondary)) {
    Fail(path, "IsClaimedExtension of the extension", claims_extension ? "true" : "false",
         claims_extension ? "false" : "true");
  }
  const bool claims_text = IsClaimedExtension(text.get());
  if (claims_text != ReferenceClaim(path, primary, secondary)) {
    Fail(path, "IsClaimedExtension of the text", claims_text ? "true" : "false",
         claims_text ? "false" : "true");
  }
  if (AcceptsFileNameTest("/not/read.xyz", text.get()) != claims_text) {
    Fail(path, "filename test differs from the claim test", "", "");
  }
  return 0;
}
