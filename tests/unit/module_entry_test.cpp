// The built foo_opalsong.so, loaded with dlopen and walked as a host walks it.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/class_guids.h"
#include "host/services.h"
#include "platform/dialog_automation.h"
#include "platform/resources.h"

namespace {

// Host services with one recording console; everything else is absent.
class MiniHost final : public HostServices {
 public:
  // Lives inside MiniHost by value, so its reference calls report a constant 1 and never free it.
  class Console final : public ConsoleService {
   public:
    int32_t ReleaseReference() override { return 1; }
    int32_t AddReference() override { return 1; }
    ServiceBase* QueryService(const GUID*) override { return nullptr; }
    void Print(int32_t level, const char* text, const char* source) override {
      // Joins level, text and source with '|', so one string comparison checks all three. An empty
      // source leaves a trailing '|'.
      messages.push_back(std::to_string(level) + "|" + text + "|" + source);
    }
    std::vector<std::string> messages;
  };
  // Any other class, or a console index above 0, gives null, so code that enumerates consoles by
  // index stops after the first.
  ServiceBase* Lookup(const GUID& class_guid, int32_t index) override {
    if (class_guid == class_guids::kConsole && index == 0) return &console;
    return nullptr;
  }
  Console console;
};

class ByteCollector final : public ByteSink {
 public:
  // Appends, so the collected bytes are the same however the writer splits its output into calls.
  void Write(const void* bytes, uint32_t count) override {
    auto p = static_cast<const uint8_t*>(bytes);
    data.insert(data.end(), p, p + count);
  }
  std::vector<uint8_t> data;
};

class PlainLocation final : public TrackLocation {
 public:
  explicit PlainLocation(std::string path) : path_(std::move(path)) {}
  const char* Path() const override { return path_.c_str(); }
  void SetPath(const char* path) override { path_ = path; }
  int32_t SubsongNumber() const override { return 0; }
  // Ignores the number, so the location keeps naming subsong 0.
  void SetSubsongNumber(int32_t) override {}

 private:
  std::string path_;
};

// Keeps only the technical fields, which is all these tests read.
class InfoRecord final : public TrackInfo {
 public:
  explicit InfoRecord(std::string path) : location_(std::move(path)) {}
  TrackLocation* Location() override { return &location_; }
  uint32_t MetaCount() const override { return 0; }
  const char* MetaName(uint32_t) const override { return ""; }
  void RemoveMeta(uint32_t) override {}
  void AddMeta(const char*, const char*) override {}
  // Appends without replacing an earlier value of the same name.
  void SetInfo(const char* name, const char* value) override { info.emplace_back(name, value); }
  void SetLength(double) override {}
  // Returns the first value recorded under the name, or an empty string if there is none, so an
  // absent field fails a comparison instead of crashing.
  std::string Info(const std::string& name) const {
    for (auto& [n, v] : info)
      if (n == name) return v;
    return "";
  }
  std::vector<std::pair<std::string, std::string>> info;

 private:
  PlainLocation location_;
};

// Loads the module anew for each test and calls its export the way a host does. Everything reached
// through iface_ lives in the module, so no record or instance pointer may be used after TearDown.
class ComponentModule : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves all function references at load time, so an unresolved one fails here with
    // a dlerror text and not in the middle of a test. RTLD_LOCAL keeps the module's symbols from
    // being used to resolve other libraries.
    handle_ = dlopen(OPALSONG_COMPONENT_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    get_ = reinterpret_cast<GetInterfaceFunction>(dlsym(handle_, "foobar2000_get_interface"));
    ASSERT_NE(get_, nullptr);
    // As on Windows, the module instance handle is the module's load address.
    iface_ = get_(&host_, ModuleOfAddress(reinterpret_cast<const void*>(get_)));
    ASSERT_NE(iface_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp failed, so the handle can still be null.
    if (handle_) dlclose(handle_);
  }

  // Walks the linked records from the head and returns the first with this class GUID, or null.
  // The record stays owned by the module.
  ServiceFactory* Record(const GUID& guid) {
    for (ServiceFactory* r = iface_->FirstService(); r; r = r->next)
      if (r->class_guid == guid) return r;
    return nullptr;
  }

  void* handle_ = nullptr;
  GetInterfaceFunction get_ = nullptr;
  ComponentInterface* iface_ = nullptr;
  MiniHost host_;
};

TEST(ComponentExports, ExactlyOneDynamicSymbol) {
  // nm lists the defined dynamic symbols, the names other modules can link against. The quotes
  // keep a path with spaces as one shell argument.
  std::string command = std::string("nm -D --defined-only '") + OPALSONG_COMPONENT_PATH + "'";
  // The deleter is pclose because the stream comes from popen; fclose would not wait for the child
  // process.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::set<std::string> symbols;
  char line[512];
  while (fgets(line, sizeof line, pipe.get())) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // The name is the last field of a line such as "0000000000001a40 T name", so everything up to
    // the last space is dropped.
    auto space = text.rfind(' ');
    symbols.insert(space == std::string::npos ? text : text.substr(space + 1));
  }
  EXPECT_EQ(symbols, std::set<std::string>{"foobar2000_get_interface"});
}

// The order of the chain is part of what is checked, and the final null proves that there is no
// sixth record.
TEST_F(ComponentModule, WalkYieldsFiveRecordsInOrder) {
  const GUID expected[] = {class_guids::kVersionInfo, class_guids::kSubsongEnumerator,
                           class_guids::kDecoder, class_guids::kFileType,
                           class_guids::kPreferencesPage};
  ServiceFactory* record = iface_->FirstService();
  for (const GUID& guid : expected) {
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->class_guid == guid);
    record = record->next;
  }
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(iface_->Revision(), 35);
}

// For these records Create hands out the same object each time, and that object sits directly
// after the record's GUID in memory. A field added between them would break the address check.
TEST_F(ComponentModule, SingleInstanceRecordsHoldTheirInstanceBehindTheGuid) {
  for (const GUID& guid : {class_guids::kVersionInfo, class_guids::kSubsongEnumerator,
                           class_guids::kFileType, class_guids::kPreferencesPage}) {
    ServiceFactory* record = Record(guid);
    ASSERT_NE(record, nullptr);
    ServiceBase* first = record->Create();
    ServiceBase* second = record->Create();
    EXPECT_EQ(first, second);
    auto behind_guid = reinterpret_cast<const char*>(&record->class_guid) + sizeof(GUID);
    EXPECT_EQ(reinterpret_cast<const char*>(first), behind_guid);
    EXPECT_EQ(first->AddReference(), 1);
    EXPECT_EQ(first->ReleaseReference(), 1);
    // The second release has no matching AddReference and still reports 1, so a surplus release
    // does not end an instance that is part of its record.
    EXPECT_EQ(first->ReleaseReference(), 1);
  }
}

// Each Create returns a new object with a count of 1. A successful QueryService adds a reference
// that the caller must release, while a refused one leaves the count alone: the AddReference after
// the null answer gives 2, not 3.
TEST_F(ComponentModule, DecoderRecordMakesCountedInstances) {
  ServiceFactory* record = Record(class_guids::kDecoder);
  ASSERT_NE(record, nullptr);
  ServiceBase* a = record->Create();
  ServiceBase* b = record->Create();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);

  EXPECT_EQ(a->QueryService(&class_guids::kDecoder), a);  // 1 -> 2
  EXPECT_EQ(a->ReleaseReference(), 1);                     // back to 1, still alive
  EXPECT_EQ(a->QueryService(&class_guids::kFileType), nullptr);
  EXPECT_EQ(a->AddReference(), 2);
  EXPECT_EQ(a->ReleaseReference(), 1);
  EXPECT_EQ(a->ReleaseReference(), 0);
  EXPECT_EQ(b->ReleaseReference(), 0);
}

TEST_F(ComponentModule, QueryServiceAnswers) {
  struct Case {
    GUID record;
    bool answers_own_class;
  };
  // The version and preferences instances return null even for their own class GUID, so a caller
  // must use the pointer from Create directly. The subsong enumerator and the file type return
  // themselves.
  const Case cases[] = {{class_guids::kVersionInfo, false},
                        {class_guids::kSubsongEnumerator, true},
                        {class_guids::kFileType, true},
                        {class_guids::kPreferencesPage, false}};
  for (const Case& c : cases) {
    ServiceBase* instance = Record(c.record)->Create();
    EXPECT_EQ(instance->QueryService(&c.record), c.answers_own_class ? instance : nullptr);
    EXPECT_EQ(instance->QueryService(&class_guids::kDecoder), nullptr);
  }
}

TEST_F(ComponentModule, VersionRecordTexts) {
  auto version = static_cast<VersionInfoService*>(Record(class_guids::kVersionInfo)->Create());
  TextBuffer text("stale");
  version->FileName(&text);
  // The buffer held "stale", so an unset file name must actively clear it rather than leave it
  // alone.
  EXPECT_STREQ(text.Get(), "");  // the host has set no texts yet
  // The second text becomes the file name. The first has no effect on it.
  iface_->SetHostTexts("ignored", "foo_opalsong");
  version->FileName(&text);
  EXPECT_STREQ(text.Get(), "foo_opalsong");
  version->ComponentName(&text);
  EXPECT_STREQ(text.Get(), "Opalsong decoder");
  version->Version(&text);
  EXPECT_STREQ(text.Get(), "1.0.3");

  version->AboutText(&text);
  std::vector<std::string> lines;
  const std::string about = text.Str();
  // Splits on newlines and keeps empty lines, so the blank second line counts towards the four. On
  // the last line end is npos, and the oversized length passed to substr is cut at the end of the
  // text.
  for (size_t start = 0;;) {
    size_t end = about.find('\n', start);
    lines.push_back(about.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Opalsong for foobar2000");
  EXPECT_EQ(lines[1], "");
  // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
  // The version numbers after the prefix are left open.
  EXPECT_EQ(lines[2].rfind("AdPlug version ", 0), 0u);
  EXPECT_EQ(lines[3].rfind("libbio version ", 0), 0u);
  for (int i : {2, 3}) {
    const std::string tail = " by Simon Peter";
    // Guards the subtraction below, which would wrap around for a line shorter than the tail. It
    // also requires some text before the tail.
    ASSERT_GT(lines[i].size(), tail.size());
    EXPECT_EQ(lines[i].substr(lines[i].size() - tail.size()), tail);
  }
  iface_->SetHostTexts("ignored", "");
  version->FileName(&text);
  EXPECT_STREQ(text.Get(), "");
}

TEST_F(ComponentModule, SecondExportCallKeepsInterfaceAndUsesNewHost) {
  MiniHost second_host;
  // The export returns the same interface pointer on a repeated call but replaces the stored host,
  // so services are looked up in the most recent one.
  EXPECT_EQ(get_(&second_host, ModuleOfAddress(reinterpret_cast<const void*>(get_))), iface_);

  // A decoder that was never opened reports through the console: the new host's.
  auto decoder = static_cast<DecoderService*>(Record(class_guids::kDecoder)->Create());
  void* buffer = nullptr;
  int32_t bytes = 0, rate = 0, bits = 0, channels = 0;
  // Without a prior OpenTrack the call returns -1 and prints one message, which makes it a cheap
  // way to see which host the module is using.
  EXPECT_EQ(decoder->get_samples_pcm(&buffer, &bytes, &rate, &bits, &channels), -1);
  decoder->ReleaseReference();
  EXPECT_TRUE(host_.console.messages.empty());
  ASSERT_EQ(second_host.console.messages.size(), 1u);
  EXPECT_EQ(second_host.console.messages[0], "3|get_samples_pcm :  adplug is not started.|");
}

// The dialog template is a resource of the module, so creating the page depends on the module
// handle that SetUp passed to the export.
TEST_F(ComponentModule, PreferencesPageOpensFromTheModulesOwnTemplate) {
  auto page =
      static_cast<PreferencesPageService*>(Record(class_guids::kPreferencesPage)->Create());
  EXPECT_STREQ(page->PageName(), "Adlib decoder");
  EXPECT_STREQ(page->ParentName(), "Input");
  HWND frame = CreateFrameWindow();
  HWND window = page->CreatePage(frame);
  ASSERT_NE(window, nullptr);
  DialogState state = ReadDialogState(window);
  ASSERT_NE(state.Control(1001), nullptr);
  EXPECT_EQ(state.Control(1001)->text, "48000");
  // The page is closed before the frame that is its parent, while its window handle is still
  // valid.
  EXPECT_TRUE(CloseDialog(window));
  CloseDialog(frame);
}

TEST_F(ComponentModule, RestoredSettingsReachTheNextDecoder) {
  ByteCollector collected;
  iface_->CollectSettings(&collected);
  // Pins the size of the default settings stream; the later collection must match it, because
  // restoring changes a value and not the layout.
  ASSERT_EQ(collected.data.size(), 101u);

  const std::string song = std::string(OPALSONG_SHARED_DIR) + "/corpus/VIB_VOL3.D00";
  if (access(song.c_str(), R_OK) != 0) {
    // With the environment variable set, a missing song is a failure; otherwise the test is
    // skipped. The settings size check above has run in both cases.
    if (getenv("OPALSONG_REQUIRE_CORPUS")) FAIL() << "corpus song missing: " << song;
    GTEST_SKIP() << "corpus song missing: " << song;
  }
  // Builds a new decoder for each query, because the question is what a decoder created after the
  // restore picks up. The first argument to OpenTrack is null, so the song is named only by the
  // location inside info.
  auto rate_of_new_decoder = [&] {
    auto decoder = static_cast<DecoderService*>(Record(class_guids::kDecoder)->Create());
    InfoRecord info(song);
    EXPECT_TRUE(decoder->OpenTrack(nullptr, &info, kOpenFillInfo));
    decoder->ReleaseReference();
    return info.Info("samplerate");
  };
  EXPECT_EQ(rate_of_new_decoder(), "48000");

  const char key[] = "frequency";
  // Builds one setting record by hand: a little-endian key length of 9, the key without its
  // terminating zero, a value length of 4, then the value. 44 AC 00 00 reads as 0xAC44, which is
  // 44100. The stream is 21 bytes and carries this one setting.
  std::vector<uint8_t> stream = {9, 0, 0, 0};
  stream.insert(stream.end(), key, key + 9);
  stream.insert(stream.end(), {4, 0, 0, 0, 0x44, 0xAC, 0, 0});  // 44100
  iface_->RestoreSettings(stream.data(), static_cast<uint32_t>(stream.size()));
  EXPECT_EQ(rate_of_new_decoder(), "44100");

  ByteCollector again;
  iface_->CollectSettings(&again);
  ASSERT_EQ(again.data.size(), 101u);
  // The frequency value is the last four bytes of the collected stream. A setting written after it
  // would move it and break this comparison.
  EXPECT_EQ(std::vector<uint8_t>(again.data.end() - 4, again.data.end()),
            (std::vector<uint8_t>{0x44, 0xAC, 0, 0}));
}

}  // namespace
