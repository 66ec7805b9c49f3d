/*
 * Each table row sets the screen size and model through the engine settings and the OS version
 * through a scripted host answer, then asks for the tier. The inputs must be in place before the
 * first query, because the answer is kept from then on. Two further tests show that the tier is
 * decided once, with one host call, and that the version must be above 11.
 */
#include "core/sys_info_manager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/android_manager.h"
#include "engine/reset.h"
#include "host/activity.h"
#include "tests/support/engine_fixture.h"

namespace {

using Level = SysInfoManager::SysLevel;

// One row of the table: the inputs to the decision and the tier they must give. The text in what
// is printed when the row fails.
struct TierCase {
  const char* what;
  std::optional<int> version;  // nullopt: the host call fails
  int width;
  int height;
  std::string model;
  Level expected;
};

class TierTest : public naval::testing::EngineFixture, public ::testing::WithParamInterface<TierCase> {
 protected:
  engine::EngineSettings Settings() const override {
    engine::EngineSettings s;
    s.screen_width = GetParam().width;
    s.screen_height = GetParam().height;
    s.device_model = GetParam().model;
    return s;
  }
};

TEST_P(TierTest, DecidesFromVersionScreenAndModel) {
  const TierCase& c = GetParam();
  auto& activity = host::Activity::Current();
  if (c.version) {
    activity.Script("getAndroidVersion", *c.version);
  } else {
    // A failed answer must neither stop the decision nor pass silently: the version falls back to
    // 10 and the error text reaches the log.
    activity.Script("getAndroidVersion", host::Answer::Failure("no host"));
  }
  EXPECT_EQ(SysInfoManager::GetSysLevel(), c.expected) << c.what;
  EXPECT_EQ(SysInfoManager::SysLevelHigh(), c.expected == Level::High);
  EXPECT_EQ(AndroidManager::GetInstance().androidVersion, c.version.value_or(10));
  if (!c.version) {
    EXPECT_TRUE(log_.Contains("no host"));
  }
}

const std::string kPhone = "Nexus 5";

// Version 12 qualifies even at 320 x 240. Version 11 does not, so the screen decides, and 500 x
// 400 fails because 500 > 500 is false. A device that qualifies still drops to Low when its model
// occurs inside the list text: "MediaPad" does, while the name ending in "Pro" is longer than the
// text and cannot.
INSTANTIATE_TEST_SUITE_P(
    Table, TierTest,
    ::testing::Values(
        TierCase{"version 12, tiny screen", 12, 320, 240, kPhone, Level::High},
        TierCase{"version 11, 800 x 480", 11, 800, 480, kPhone, Level::High},
        TierCase{"version 11, 500 x 400: width not above 500", 11, 500, 400, kPhone, Level::Low},
        TierCase{"version 11, 800 x 300: height not above 300", 11, 800, 300, kPhone, Level::Low},
        TierCase{"version 11, 501 x 301", 11, 501, 301, kPhone, Level::High},
        TierCase{"failed query counts as 10: the screen decides", std::nullopt, 800, 480, kPhone, Level::High},
        TierCase{"failed query, small screen", std::nullopt, 480, 320, kPhone, Level::Low},
        TierCase{"listed model", 12, 1920, 1200, "HUAWEI MediaPad 10 FHD", Level::Low},
        TierCase{"a word of the listed model", 12, 1920, 1200, "MediaPad", Level::Low},
        TierCase{"another part of it", 11, 1920, 1200, "10 FHD", Level::Low},
        TierCase{"a longer model that contains it", 12, 1920, 1200, "HUAWEI MediaPad 10 FHD Pro", Level::High},
        TierCase{"case counts", 12, 1920, 1200, "huawei mediapad 10 fhd", Level::High},
        TierCase{"empty model is contained", 12, 1920, 1200, "", Level::Low},
        TierCase{"low anyway: listed and not qualifying", 10, 320, 240, "HUAWEI", Level::Low}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Takes no table row, for tests that change the inputs partway through.
class TierOnceTest : public naval::testing::EngineFixture {};

TEST_F(TierOnceTest, DecidedOnceWithOneHostQuery) {
  // Unscripted: the host gives the engine's API level (28).
  EXPECT_TRUE(SysInfoManager::SysLevelHigh());
  // Deciding again would now give Low, so the tier staying High shows that the first result is
  // kept.
  engine().mutable_settings().device_model = "HUAWEI MediaPad 10 FHD";
  EXPECT_TRUE(SysInfoManager::SysLevelHigh());
  EXPECT_EQ(host::Activity::Current().CallCount("getAndroidVersion"), 1u);
  EXPECT_EQ(AndroidManager::GetInstance().androidVersion, 28);
}

TEST_F(TierOnceTest, VersionAboveElevenIsTheTest) {
  host::Activity::Current().Script("getAndroidVersion", 12);
  // Whatever the method's name suggests, the boundary tested is 11: version 12 passes and 11 does
  // not.
  EXPECT_TRUE(AndroidManager::GetInstance().largeThan23());
  // Without the reset the manager would still hold 12, and the new answer would not be asked for.
  engine::StaticReset::ResetAll();
  host::Activity::Current().Script("getAndroidVersion", 11);
  EXPECT_FALSE(AndroidManager::GetInstance().largeThan23());
}

}  // namespace
