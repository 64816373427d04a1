// Module-wide values written on one thread while others read them (also run under
// ThreadSanitizer): the component label that the host sets at any time, against console
// messages and the version record's file name; and the settings that the preferences page
// writes, against decoder creation and the claim test.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "component/module_values.h"
#include "component/version_info.h"
#include "decoder/adlib_input.h"
#include "decoder/extension_claims.h"
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "platform/resources.h"
#include "resources/dialog_101.h"
#include "settings/config_page.h"
#include "settings/integer_setting.h"
#include "support/adlib_input_internals.h"
#include "support/test_host.h"

namespace {

constexpr int kRounds = 20000;
constexpr int kReaders = 3;

// Longer than a short-string buffer, so a freed copy is real heap memory.
const char* const kLabels[] = {"foo_opalsong (first label, long enough to live on the heap)",
                               "foo_opalsong (second label, just as long as the first one)", ""};

TEST(HostValuesRace, LabelSetWhileMessagesAndTheVersionRecordUseIt) {
  InstalledTestHost host;
  std::atomic<bool> setting{true};
  std::atomic<int> readers_running{0};
  std::thread host_texts([&] {
    while (readers_running.load() < kReaders) std::this_thread::yield();
    for (int round = 0; round < kRounds; ++round) SetComponentLabel(kLabels[round % 3]);
    setting.store(false);
  });

  const std::set<std::string> valid(std::begin(kLabels), std::end(kLabels));
  std::vector<std::thread> readers;
  std::atomic<int> invalid{0};
  for (int i = 0; i < kReaders; ++i) {
    readers.emplace_back([&] {
      AdlibVersionInfo version;
      TextBuffer file_name;
      readers_running.fetch_add(1);
      do {
        ConsoleMessage(kMessageLevel, kWriteFileErrorMessage);
        version.FileName(&file_name);
        if (valid.count(file_name.Str()) == 0) invalid.fetch_add(1);
      } while (setting.load());
    });
  }
  host_texts.join();
  for (std::thread& reader : readers) reader.join();

  EXPECT_EQ(invalid.load(), 0) << "the file name was none of the labels set";
  const std::vector<ConsoleRecord> messages = host.Messages();
  EXPECT_GE(messages.size(), 3u);
  for (const ConsoleRecord& message : messages) {
    ASSERT_EQ(valid.count(message.source), 1u) << "a message carried '" << message.source << "'";
  }
  SetComponentLabel(nullptr);
  EXPECT_STREQ(ComponentLabel(), "");
}

// The page is driven as a user drives it, on its own thread: rate and core clicks store at
// once, and each close stores both masks. Meanwhile other threads create decoders (which
// copy the rate and the core) and ask the claim test.
TEST(HostValuesRace, PageWritesSettingsWhileDecodersAndClaimsReadThem) {
  StoreModuleInstance(ModuleOfAddress(&ConfigDialogTemplate));
  std::atomic<bool> writing{true};
  std::thread page_thread([&] {
    HWND frame = CreateFrameWindow();
    AdlibConfigPage service;
    for (int round = 0; round < 50; ++round) {
      HWND page = service.CreatePage(frame);
      ASSERT_NE(page, nullptr);
      for (int click = 0; click < 10; ++click) {
        ClickButton(page, click % 2 ? kOrvaneCoreButtonId : kMameCoreButtonId);
        ChooseComboText(page, kSampleRateComboId, click % 2 ? "44100" : "22050");
      }
      CloseDialog(page);  // stores the masks, unchanged
    }
    DestroyWindow(frame);
    writing.store(false);
  });

  std::atomic<int> unexpected{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < kReaders; ++i) {
    readers.emplace_back([&] {
      do {
        DecoderService* created = CreateAdlibInput();
        auto* input = static_cast<AdlibInput*>(created);
        const int32_t rate = AdlibInputInternals::SampleRate(*input);
        if (rate != 48000 && rate != 44100 && rate != 22050) unexpected.fetch_add(1);
        if (AdlibInputInternals::CoreChoice(*input) != 0 &&
            AdlibInputInternals::CoreChoice(*input) != 1)
          unexpected.fetch_add(1);
        created->ReleaseReference();
        if (!IsClaimedExtension("hsc") || IsClaimedExtension("mid")) unexpected.fetch_add(1);
      } while (writing.load());
    });
  }
  page_thread.join();
  for (std::thread& reader : readers) reader.join();
  StoreModuleInstance(nullptr);

  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_EQ(static_cast<int32_t>(Opl2CoreSetting.value), 1);
  EXPECT_EQ(static_cast<int32_t>(FrequencySetting.value), 44100);
  EXPECT_EQ(static_cast<uint32_t>(ExtensionSupportSetting.value), 0xdfefdfffu);
}

}  // namespace
