// Module-wide values and the console path.
#include "component/module_values.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_host.h"

namespace {

// Leaves the label unset for the next test, whatever this one did.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { SetComponentLabel(nullptr); }
  void TearDown() override { SetComponentLabel(nullptr); }
  // GoogleTest builds a new fixture for each test, so the message list starts empty and index 0 is
  // the test's own first message. As a member, the host is built before SetUp and destroyed after
  // TearDown.
  InstalledTestHost host;
};

TEST(ModuleValues, InstanceHandleIsNoneUntilStored) {
  EXPECT_EQ(ModuleInstanceHandle(), nullptr);
  int anchor = 0;
  StoreModuleInstance(&anchor);
  EXPECT_EQ(ModuleInstanceHandle(), &anchor);
  // The handle is module-wide and would otherwise keep the address of a local that is about to go.
  // Null also lets the first expectation hold if the test is repeated in one process.
  StoreModuleInstance(nullptr);
}

TEST(ModuleValues, MessageWithoutHostServicesIsDropped) {
  ASSERT_EQ(StoredHostServices(), nullptr);
  ConsoleMessage(kMessageLevel, kWriteFileErrorMessage);  // nothing to reach; must not crash
  TestHost host;
  {
    // The inner scope ends the installation before the host itself, so the host can still be asked
    // below whether the late message reached it.
    ScopedHostInstall install(&host);
    EXPECT_EQ(StoredHostServices(), &host);
  }
  EXPECT_EQ(StoredHostServices(), nullptr);
  ConsoleMessage(kMessageLevel, kWriteFileErrorMessage);
  EXPECT_TRUE(host.Messages().empty());
}

TEST_F(ConsoleTest, MessageBeforeTheLabelIsSetHasTheEmptySource) {
  ConsoleMessage(kMessageLevel, kNotStartedMessage);
  auto messages = host.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].level, 3);
  EXPECT_EQ(messages[0].text, "get_samples_pcm :  adplug is not started.");
  EXPECT_EQ(messages[0].source, "");
  EXPECT_EQ(host.OutstandingReferences(), 0);
}

TEST_F(ConsoleTest, LabelFollowsEachSetAndEmptyUnsetsIt) {
  SetComponentLabel("foo_opalsong");
  ConsoleMessage(kMessageLevel, "one");
  SetComponentLabel("Opalsong 2");
  ConsoleMessage(kMessageLevel, "two");
  SetComponentLabel("");
  ConsoleMessage(kMessageLevel, "three");
  // A non-empty label has to stand here: after the empty string the label is already unset, and
  // null would have nothing to clear.
  SetComponentLabel("again");
  SetComponentLabel(nullptr);
  ConsoleMessage(7, "four");
  auto messages = host.Messages();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0].source, "foo_opalsong");
  EXPECT_EQ(messages[1].source, "Opalsong 2");
  EXPECT_EQ(messages[2].source, "");
  EXPECT_EQ(messages[3].source, "");
  EXPECT_EQ(messages[3].level, 7);
  EXPECT_EQ(messages[3].text, "four");
  EXPECT_STREQ(ComponentLabel(), "");
}

TEST_F(ConsoleTest, LabelIsAPrivateCopy) {
  char label[] = "foo_opalsong";
  SetComponentLabel(label);
  label[0] = 'X';
  EXPECT_STREQ(ComponentLabel(), "foo_opalsong");
  SetComponentLabel(ComponentLabel());  // set from its own text: the old copy goes first
  EXPECT_STREQ(ComponentLabel(), "foo_opalsong");
}

TEST_F(ConsoleTest, ConsoleIsLookedUpForEveryMessageAndReleased) {
  // Of the three messages only the middle one may arrive. A missing console remembered from the
  // first lookup would lose "shown", and a console kept from the second would let "dropped again"
  // through.
  host.SetConsoleAvailable(false);
  ConsoleMessage(kMessageLevel, "dropped");
  EXPECT_TRUE(host.Messages().empty());
  host.SetConsoleAvailable(true);
  ConsoleMessage(kMessageLevel, "shown");
  host.SetConsoleAvailable(false);
  ConsoleMessage(kMessageLevel, "dropped again");
  auto messages = host.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "shown");
  EXPECT_EQ(host.OutstandingReferences(), 0);
}

}  // namespace
