// The extension rows, the claim test and the file type shown in the open-file dialog.
#include "decoder/extension_claims.h"

#include "host/class_guids.h"
#include "platform/text_compare.h"
#include "settings/integer_setting.h"

// Row i carries bit i of "extension support".
constexpr ExtensionRow PrimaryExtensionTable[33] = {
    // text, with its dot   bit (row i: 1 << i)
    {".hsc", 0x1},          // 0
    {".sng", 0x2},          // 1
    {".imf", 0x4},          // 2
    {".wlf", 0x8},          // 3
    {".adlib", 0x10},       // 4
    {".a2m", 0x20},         // 5
    {".amd", 0x40},         // 6
    {".bam", 0x80},         // 7
    {".d00", 0x100},        // 8
    {".dfm", 0x200},        // 9
    {".hsp", 0x400},        // 10
    {".ksm", 0x800},        // 11
    {".mad", 0x1000},       // 12
    {".mid", 0x2000},       // 13
    {".cmf", 0x4000},       // 14
    {".sci", 0x8000},       // 15
    {".laa", 0x10000},      // 16
    {".mkj", 0x20000},      // 17
    {".cff", 0x40000},      // 18
    {".dmo", 0x80000},      // 19
    {".s3m", 0x100000},     // 20
    {".dtm", 0x200000},     // 21
    {".mtk", 0x400000},     // 22
    {".rad", 0x800000},     // 23
    {".raw", 0x1000000},    // 24
    {".sat", 0x2000000},    // 25
    {".sa2", 0x4000000},    // 26
    {".xad", 0x8000000},    // 27
    {".lds", 0x10000000},   // 28
    {".m", 0x20000000},     // 29
    {".u6m", 0x40000000},   // 30
    {".rol", 0x80000000u},  // 31
    {nullptr, 0},           // end row
};

// Row i carries bit i of "extension support2".
constexpr ExtensionRow SecondaryExtensionTable[4] = {
    // text, with its dot   bit (row i: 1 << i)
    {".xsm", 0x1},  // 0
    {".xms", 0x2},  // 1
    {".dro", 0x4},  // 2
    {nullptr, 0},   // end row
};

namespace {

// Row i must carry bit i: the masks are indexed by row.
constexpr bool RowsCarryTheirBits(const ExtensionRow* table, int rows) {
  for (int i = 0; i < rows; ++i) {
    if (table[i].text == nullptr || table[i].bit != (1u << i)) return false;
  }
  return table[rows].text == nullptr && table[rows].bit == 0;
}
static_assert(RowsCarryTheirBits(PrimaryExtensionTable, kPrimaryRows), "primary rows");
static_assert(RowsCarryTheirBits(SecondaryExtensionTable, kSecondaryRows), "secondary rows");

bool MatchesRows(const char* extension, const ExtensionRow* table, int rows, uint32_t mask) {
  for (int i = 0; i < rows; ++i) {
    if ((mask & table[i].bit) != 0 && lstrcmpiA(extension, table[i].text + 1) == 0) return true;
  }
  return false;
}

bool IsNameSeparator(char c) { return c == '\\' || c == '/' || c == '|' || c == ':'; }

}  // namespace

// Fixed text, in its own order; it lists neither ".mid", ".s3m" nor ".m".
const char kFileTypeMask[] =
    "*.a2m;*.amd;*.bam;*.cff;*.cmf;*.d00;*.dfm;*.dmo;*.dtm;*.hsc;*.hsp;*.imf;*.wlf;*.ksm;"
    "*.laa;*.lds;*.mad;*.mkj;*.mtk;*.rad;*.raw;*.rol;*.sa2;*.sat;*.sci;*.sng;*.xad;*.xms;"
    "*.xsm;*.u6m;*.dro;*.adlib";

bool IsClaimedExtension(const char* extension) {
  if (!extension) return false;
  // Each mask is read once: the page may rewrite it on another thread meanwhile.
  uint32_t primary =
      static_cast<uint32_t>(ExtensionSupportSetting.value.load(std::memory_order_relaxed));
  if (MatchesRows(extension, PrimaryExtensionTable, kPrimaryRows, primary)) return true;
  uint32_t secondary =
      static_cast<uint32_t>(ExtensionSupport2Setting.value.load(std::memory_order_relaxed));
  return MatchesRows(extension, SecondaryExtensionTable, kSecondaryRows, secondary);
}

PathExtension ExtensionOfPath(const char* path) {
  PathExtension result{};
  if (!path) return result;

  const char* name = path;
  const char* end = path;
  for (; *end; ++end) {
    if (IsNameSeparator(*end)) name = end + 1;
  }
  if (name == end) return result;

  // Backwards from the last character to the first dot; a '?' passed on the way ends the
  // extension there. The name's first character is only ever taken as the dot.
  const char* extension_end = end;
  const char* dot = nullptr;
  for (const char* at = end - 1; at > name; --at) {
    if (*at == '.') {
      dot = at;
      break;
    }
    if (*at == '?') extension_end = at;
  }
  if (!dot && *name == '.') dot = name;
  if (!dot) return result;

  size_t length = static_cast<size_t>(extension_end - (dot + 1));
  if (length >= sizeof result.text) return result;
  for (size_t i = 0; i < length; ++i) result.text[i] = dot[1 + i];
  result.text[length] = '\0';
  return result;
}

bool AcceptsFileNameTest(const char*, const char* extension) {
  return IsClaimedExtension(extension);
}

bool AdlibFileType::TypeName(uint32_t index, TextReceiver* out) {
  if (index != 0 || !out) return false;
  out->Set(kFileTypeName);
  return true;
}

bool AdlibFileType::TypeMask(uint32_t index, TextReceiver* out) {
  if (index != 0 || !out) return false;
  out->Set(kFileTypeMask);
  return true;
}
