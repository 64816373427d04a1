// The extension rule, the claim test under the two masks, and the file type.
#include "decoder/extension_claims.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/class_guids.h"
#include "settings/integer_setting.h"

namespace {

// Keeps the two masks as each test found them.
class ClaimTest : public ::testing::Test {
 protected:
  // The masks are process-wide settings that the claim test reads on each call, so a test that
  // changes them would alter the outcome of later tests. The saved values go back in TearDown,
  // which gtest also runs after a failed assertion.
  void SetUp() override {
    primary_ = ExtensionSupportSetting.value;
    secondary_ = ExtensionSupport2Setting.value;
  }
  void TearDown() override {
    ExtensionSupportSetting.value = primary_;
    ExtensionSupport2Setting.value = secondary_;
  }
  // Takes unsigned masks because the settings store signed 32-bit values. A mask such as
  // 0xdfefdfff has its top bit set and is stored as a negative number, with the same bit pattern.
  static void SetMasks(uint32_t primary, uint32_t secondary) {
    ExtensionSupportSetting.value = static_cast<int32_t>(primary);
    ExtensionSupport2Setting.value = static_cast<int32_t>(secondary);
  }

 private:
  int32_t primary_ = 0, secondary_ = 0;
};

// Splits the semicolon-separated mask into bare extensions, so "*.a2m;*.amd" gives "a2m" and
// "amd". Order and duplicates are kept, which lets a caller detect a repeated entry.
std::vector<std::string> MaskExtensions() {
  std::vector<std::string> extensions;
  std::stringstream mask(kFileTypeMask);
  for (std::string pattern; std::getline(mask, pattern, ';');) {
    // This expectation does not stop the loop. A pattern shorter than two characters would also
    // make the substr(2) below throw std::out_of_range, so every entry needs its "*." prefix.
    EXPECT_EQ(pattern.substr(0, 2), "*.") << pattern;
    extensions.push_back(pattern.substr(2));
  }
  return extensions;
}

// The expected extension is written without its dot. An empty string means that the path yields no
// extension.
struct PathCase {
  const char* path;
  const char* extension;
};

// These strings are defined before kPathCases because that table keeps their c_str() pointers.
// Objects in one source file are initialised in order, so moving them below the table would leave
// it pointing into strings not yet built.
const std::string kExt31(31, 'x');
const std::string kPath31 = "song." + kExt31;
// One character past the longest extension accepted. 31 characters come back whole, while 32 give
// the empty text rather than a truncated one.
const std::string kPath32 = "song." + std::string(32, 'x');

const PathCase kPathCases[] = {
    {"C:\\music\\song.HSC", "HSC"},
    {"C:\\music.old\\song", ""},  // the only dot is a folder's
    {"/music.old/song", ""},
    {"song.rad?3", "rad"},    // '?' ends the extension
    {"song.rad?3?4", "rad"},  // at the first '?' after the dot
    {"song.r?ad", "r"},
    {"song.?", ""},
    {"archive.zip|inner.d00", "d00"},
    {"archive.zip|dir/inner.d00?1", "d00"},
    {"C:song.sci", "sci"},  // ':' ends the folder part
    {".hsc", "hsc"},        // the first character as the dot
    {"dir/.hsc", "hsc"},
    {"?.hsc", "hsc"},
    {"a.b.c", "c"},
    {"song.", ""},
    {"song", ""},
    {"C:\\music\\", ""},  // ends in a separator
    {"C:\\music|", ""},
    {".", ""},
    {"", ""},
    {"dir/song.HsC", "HsC"},      // case kept
    {"dir/song. hsc ", " hsc "},  // nothing trimmed
    {kPath31.c_str(), kExt31.c_str()},
    {kPath32.c_str(), ""},
    {"m\xC3\xBCsik/\xC3\xBC.hsc", "hsc"},
};

// The cases fix the order of the rules: the folder part ends at the last '/', '\\', '|' or ':',
// the extension starts after the last dot of what remains, and a '?' after that dot ends it. For
// "archive.zip|dir/inner.d00?1" the name part is "inner.d00?1", which leaves "d00".
TEST(ExtensionOfPath, TakesTheNamePartsExtension) {
  for (const PathCase& c : kPathCases) {
    EXPECT_STREQ(ExtensionOfPath(c.path).text, c.extension) << "path: " << c.path;
  }
}

TEST(ExtensionOfPath, NullPathGivesTheEmptyText) {
  EXPECT_STREQ(ExtensionOfPath(nullptr).text, "");
}

// The extension is passed as the host would give it, without a dot. A leading dot is part of the
// compared text, so ".hsc" is refused although the table rows themselves are spelled with one.
struct ClaimCase {
  const char* extension;
  bool claimed;
};

// The refusals have different causes. "mid", "s3m" and "m" have table rows whose bits are clear by
// default, "zip" and "adl" have no row, and "hs", "hsc2" and " hsc" show that neither a prefix, a
// longer text nor a leading space matches.
const ClaimCase kDefaultClaims[] = {{"hsc", true},   {"HSC", true},  {"HsC", true}, {".hsc", false},
                                    {"hsc2", false}, {"hs", false},  {"", false},   {"adlib", true},
                                    {"ADLIB", true}, {"adl", false}, {"rol", true}, {"u6m", true},
                                    {"mid", false},  {"s3m", false}, {"m", false},  {"M", false},
                                    {"xsm", true},   {"XMS", true},  {"dro", true}, {"zip", false},
                                    {" hsc", false}};

TEST_F(ClaimTest, DefaultMasksClaimByTheWholeTextIgnoringCase) {
  for (const ClaimCase& c : kDefaultClaims) {
    EXPECT_EQ(IsClaimedExtension(c.extension), c.claimed) << "extension: " << c.extension;
  }
}

TEST_F(ClaimTest, NullExtensionIsNotClaimed) { EXPECT_FALSE(IsClaimedExtension(nullptr)); }

// Checks both directions: each listed extension is claimed, and a table row is claimed exactly
// when the mask lists it. The count of 32 is the 32 primary rows less the three switched off, plus
// the three secondary rows.
TEST_F(ClaimTest, DefaultMasksClaimExactlyTheFileTypeMask) {
  std::vector<std::string> listed = MaskExtensions();
  std::set<std::string> mask(listed.begin(), listed.end());
  EXPECT_EQ(listed.size(), 32u);
  // A set drops repeats, so equal sizes prove that no extension is listed twice.
  EXPECT_EQ(mask.size(), listed.size());
  for (const std::string& extension : listed) EXPECT_TRUE(IsClaimedExtension(extension.c_str()));
  for (int i = 0; i < kPrimaryRows; ++i) {
    // Table texts start with a dot, while the claim test and the mask entries have none, so the
    // first character is skipped.
    const char* text = PrimaryExtensionTable[i].text + 1;
    EXPECT_EQ(IsClaimedExtension(text), mask.count(text) == 1) << text;
  }
  for (int i = 0; i < kSecondaryRows; ++i) {
    const char* text = SecondaryExtensionTable[i].text + 1;
    EXPECT_EQ(IsClaimedExtension(text), mask.count(text) == 1) << text;
  }
}

// Each bit claims its own row and no other: the page rebuilds the masks by row position.
TEST_F(ClaimTest, EachBitClaimsExactlyItsRow) {
  for (int bit = 0; bit < kPrimaryRows; ++bit) {
    // Both masks are set on every pass, so exactly one bit is on across the two tables. The shift
    // uses an unsigned 1 because the highest primary row is bit 31, which a signed int could not
    // hold as a positive value.
    SetMasks(1u << bit, 0);
    for (int row = 0; row < kPrimaryRows; ++row) {
      EXPECT_EQ(IsClaimedExtension(PrimaryExtensionTable[row].text + 1), row == bit)
          << "primary bit " << bit << ", row " << PrimaryExtensionTable[row].text;
    }
    for (int row = 0; row < kSecondaryRows; ++row) {
      EXPECT_FALSE(IsClaimedExtension(SecondaryExtensionTable[row].text + 1));
    }
  }
  for (int bit = 0; bit < kSecondaryRows; ++bit) {
    SetMasks(0, 1u << bit);
    for (int row = 0; row < kSecondaryRows; ++row) {
      EXPECT_EQ(IsClaimedExtension(SecondaryExtensionTable[row].text + 1), row == bit)
          << "secondary bit " << bit << ", row " << SecondaryExtensionTable[row].text;
    }
    for (int row = 0; row < kPrimaryRows; ++row) {
      EXPECT_FALSE(IsClaimedExtension(PrimaryExtensionTable[row].text + 1));
    }
  }
}

// Row position and bit are tied together: row i carries 1 << i, so ".mid" at row 13 has bit
// 0x2000. Inserting or reordering a row would change what an already stored mask means. The
// expected lists here need one entry per row, since the loops index them up to the row counts.
TEST_F(ClaimTest, TablesHoldTheirRowsInBindingOrder) {
  const char* primary[] = {".hsc", ".sng", ".imf", ".wlf", ".adlib", ".a2m", ".amd", ".bam",
                           ".d00", ".dfm", ".hsp", ".ksm", ".mad",   ".mid", ".cmf", ".sci",
                           ".laa", ".mkj", ".cff", ".dmo", ".s3m",   ".dtm", ".mtk", ".rad",
                           ".raw", ".sat", ".sa2", ".xad", ".lds",   ".m",   ".u6m", ".rol"};
  for (int i = 0; i < kPrimaryRows; ++i) {
    EXPECT_STREQ(PrimaryExtensionTable[i].text, primary[i]) << "row " << i;
    EXPECT_EQ(PrimaryExtensionTable[i].bit, 1u << i) << "row " << i;
  }
  // The row after the last counted one is an end marker with null text and no bit, so the primary
  // table has kPrimaryRows + 1 entries.
  EXPECT_EQ(PrimaryExtensionTable[kPrimaryRows].text, nullptr);
  EXPECT_EQ(PrimaryExtensionTable[kPrimaryRows].bit, 0u);
  const char* secondary[] = {".xsm", ".xms", ".dro"};
  for (int i = 0; i < kSecondaryRows; ++i) {
    EXPECT_STREQ(SecondaryExtensionTable[i].text, secondary[i]) << "row " << i;
    EXPECT_EQ(SecondaryExtensionTable[i].bit, 1u << i) << "row " << i;
  }
  EXPECT_EQ(SecondaryExtensionTable[kSecondaryRows].text, nullptr);
}

TEST_F(ClaimTest, MaskChangesApplyAtTheNextCall) {
  EXPECT_FALSE(IsClaimedExtension("mid"));
  // Adds the three bits missing from 0xdfefdfff: 0x2000 is row 13 (mid), 0x100000 is row 20 (s3m)
  // and 0x20000000 is row 29 (m). The 7 turns on all three secondary rows.
  SetMasks(0xdfefdfffu | 0x2000 | 0x100000 | 0x20000000, 7);
  EXPECT_TRUE(IsClaimedExtension("mid"));
  EXPECT_TRUE(IsClaimedExtension("S3M"));
  EXPECT_TRUE(IsClaimedExtension("m"));
  // The file-type mask is fixed text and never lists them.
  for (const std::string& extension : MaskExtensions()) {
    EXPECT_NE(extension, "mid");
    EXPECT_NE(extension, "s3m");
    EXPECT_NE(extension, "m");
  }
}

TEST_F(ClaimTest, ZeroMasksClaimNothing) {
  SetMasks(0, 0);
  for (const char* extension : {"hsc", "rol", "adlib", "xsm", "xms", "dro"}) {
    EXPECT_FALSE(IsClaimedExtension(extension)) << extension;
  }
}

// The primary mask keeps its usual bits here, so "hsc" stays claimed and "mid" stays refused.
// Clearing one mask must not leak into the other table.
TEST_F(ClaimTest, SecondaryMaskZeroRefusesOnlyItsRows) {
  SetMasks(0xdfefdfffu, 0);
  for (const char* extension : {"xsm", "xms", "dro"}) EXPECT_FALSE(IsClaimedExtension(extension));
  EXPECT_TRUE(IsClaimedExtension("hsc"));
  EXPECT_FALSE(IsClaimedExtension("mid"));
}

TEST_F(ClaimTest, SecondaryBitsAboveTwoSelectNothing) {
  // 0xFFFFFFF8 sets every bit except 0, 1 and 2, the ones the three secondary rows use. With the
  // primary mask at zero, no row of either table is selected.
  SetMasks(0, 0xFFFFFFF8u);
  for (const char* extension : {"xsm", "xms", "dro", "hsc", "mid"}) {
    EXPECT_FALSE(IsClaimedExtension(extension)) << extension;
  }
}

// Path and extension disagree on purpose. A ".mid" path is accepted when the host passes "hsc",
// and a ".hsc" path is refused for "mid" or for an empty extension, so the path is never a
// fallback.
TEST_F(ClaimTest, FileNameTestUsesTheHostsExtensionNotThePath) {
  EXPECT_TRUE(AcceptsFileNameTest("C:\\music\\song.mid", "hsc"));
  EXPECT_FALSE(AcceptsFileNameTest("C:\\music\\song.hsc", "mid"));
  EXPECT_FALSE(AcceptsFileNameTest("C:\\music\\song.hsc", ""));
}

TEST(AdlibFileType, AnswersIndexZeroOnly) {
  AdlibFileType type;
  EXPECT_EQ(type.TypeCount(), 1u);
  TextBuffer name("untouched"), mask("untouched");
  EXPECT_TRUE(type.TypeName(0, &name));
  EXPECT_STREQ(name.Get(), "AdPlug files");
  EXPECT_TRUE(type.TypeMask(0, &mask));
  EXPECT_STREQ(mask.Get(),
               "*.a2m;*.amd;*.bam;*.cff;*.cmf;*.d00;*.dfm;*.dmo;*.dtm;*.hsc;*.hsp;*.imf;*.wlf;"
               "*.ksm;*.laa;*.lds;*.mad;*.mkj;*.mtk;*.rad;*.raw;*.rol;*.sa2;*.sat;*.sci;*.sng;"
               "*.xad;*.xms;*.xsm;*.u6m;*.dro;*.adlib");
  // 0xFFFFFFFF would be -1 in a signed comparison and could slip past a check for "less than one".
  // A refused index must also leave the caller's buffer as it was, hence the prefilled text.
  for (uint32_t index : {1u, 2u, 0xFFFFFFFFu}) {
    TextBuffer other("untouched");
    EXPECT_FALSE(type.TypeName(index, &other));
    EXPECT_FALSE(type.TypeMask(index, &other));
    EXPECT_STREQ(other.Get(), "untouched");
  }
}

// The object lives on the stack here, so its reference calls must not destroy it. They report 1
// whatever the order, and the pointer returned by QueryService is the object itself.
TEST(AdlibFileType, AnswersOnlyTheFileTypeClassAndDoesNotCount) {
  AdlibFileType type;
  EXPECT_EQ(type.QueryService(&class_guids::kFileType), &type);
  for (const GUID* other : {&class_guids::kDecoder, &class_guids::kConsole,
                            &class_guids::kSubsongEnumerator, &class_guids::kPreferencesPage}) {
    EXPECT_EQ(type.QueryService(other), nullptr);
  }
  EXPECT_EQ(type.QueryService(nullptr), nullptr);
  EXPECT_EQ(type.AddReference(), 1);
  EXPECT_EQ(type.ReleaseReference(), 1);
}

}  // namespace
