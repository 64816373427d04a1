// Paths that are not ASCII, on a real Windows file system: local songs whose names lie inside
// and outside the ANSI code page (1252), and archive members staged into a temporary folder
// whose own name is not ASCII. AdPlug opens files by a narrow path, so what the code page
// cannot hold cannot reach it: such an open fails cleanly. Nothing is ever left behind.
#include <string>

#include "host/class_guids.h"
#include "hostapp/output/audio_output.h"
#include "module_fixture.h"
#include "winhost/wide_text.h"

namespace {

class LocalPaths : public LoadedModule {
 protected:
  void SetUp() override {
    LoadedModule::SetUp();
    RequireCorpus();
  }
  // Opens `path` for decoding and renders one block; answers whether both worked.
  bool Decodes(const std::string& path) {
    auto* decoder = static_cast<DecoderService*>(module_.Create(class_guids::kDecoder));
    if (!decoder) return false;
    TrackRecord record;
    record.Location()->SetPath(path.c_str());
    AudioBlock chunk;
    const bool decoded = decoder->OpenTrack(nullptr, &record, kOpenFillInfo | kOpenDecode) && decoder->RunBlock(&chunk) == 1 &&
                         chunk.samples.size() == 8192u * 2;
    decoder->ReleaseReference();
    return decoded;
  }
};

TEST_F(LocalPaths, ASongNamedInsideTheCodePagePlays) {
  TestFolder folder("M\xC3\xBCsik");  // "Müsik"
  const std::string song = folder.CopySong("VIB_VOL3.D00", "t\xC3\xBCne.d00");
  TestFolder temporary("temp");
  TemporaryFolderAt here(temporary.Path());
  EXPECT_TRUE(Decodes(song));
  EXPECT_EQ(folder.Entries().size(), 1u);
  EXPECT_TRUE(temporary.Entries().empty());
}

TEST_F(LocalPaths, ASongNamedOutsideTheCodePageFailsCleanly) {
  TestFolder folder("\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0");  // "Музыка"
  const std::string song = folder.CopySong("VIB_VOL3.D00", "\xE6\x9B\xB2.d00");  // "曲"
  TestFolder plain("plain");
  const std::string plain_song = plain.CopySong("VIB_VOL3.D00", "plain.d00");
  TestFolder temporary("temp");
  TemporaryFolderAt here(temporary.Path());
  EXPECT_FALSE(Decodes(song));
  EXPECT_EQ(folder.Entries().size(), 1u);
  // The component is still whole: the same song by a plain path plays.
  EXPECT_TRUE(Decodes(plain_song));
  EXPECT_TRUE(temporary.Entries().empty());
}

// Members of the archive stand-in ("FOLDER|MEMBER") are staged into the temporary folder.
TEST_F(LocalPaths, AMemberStagedIntoANonAsciiTemporaryFolderPlaysAndLeavesNothing) {
  TestFolder archive("archive");
  archive.CopySong("VIB_VOL3.D00", "VIB_VOL3.D00");
  TestFolder temporary("T\xC3\xA9mp");  // "Témp", inside the code page
  TemporaryFolderAt here(temporary.Path());
  EXPECT_TRUE(Decodes(archive.Path() + "|VIB_VOL3.D00"));
  EXPECT_TRUE(temporary.Entries().empty());
}

// AdPlug's ".rol" loader asks for "standard.bnk" beside the path it was given: with "\" in
// the staged path, the bank is staged from the archive when it asks.
TEST_F(LocalPaths, AnArchivedSongFindsTheCompanionItsLoaderAsksFor) {
  TestFolder archive("archive");
  archive.CopySong("HIP_D.ROL", "HIP_D.ROL");
  TestFolder temporary("temp");
  TemporaryFolderAt here(temporary.Path());
  EXPECT_FALSE(Decodes(archive.Path() + "|HIP_D.ROL"));  // no bank in the archive
  archive.CopySong("standard.bnk", "standard.bnk");
  EXPECT_TRUE(Decodes(archive.Path() + "|HIP_D.ROL"));
  EXPECT_TRUE(temporary.Entries().empty());
}

TEST_F(LocalPaths, AMemberThatCannotReachAdPlugFailsAndLeavesNothing) {
  TestFolder archive("archive");
  archive.CopySong("VIB_VOL3.D00", "VIB_VOL3.D00");
  archive.CopySong("VIB_VOL3.D00", "\xE6\x9B\xB2.d00");
  // A temporary folder the code page cannot hold, then a member name it cannot hold.
  TestFolder outside("\xD0\xA2\xD0\xB5\xD0\xBC\xD0\xBF");  // "Темп"
  {
    TemporaryFolderAt here(outside.Path());
    EXPECT_FALSE(Decodes(archive.Path() + "|VIB_VOL3.D00"));
    EXPECT_TRUE(outside.Entries().empty());
  }
  TestFolder inside("plain-temp");
  TemporaryFolderAt here(inside.Path());
  EXPECT_FALSE(Decodes(archive.Path() + "|\xE6\x9B\xB2.d00"));
  EXPECT_TRUE(inside.Entries().empty());
  // An unreadable member (the stand-in's fault) fails as well.
  archive.CopySong("VIB_VOL3.D00", "unreadable.d00");
  EXPECT_FALSE(Decodes(archive.Path() + "|unreadable.d00"));
  EXPECT_TRUE(inside.Entries().empty());
}

}  // namespace
