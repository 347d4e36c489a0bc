// The simulated native plugins: which exist where, and the utility plugin's advertising id and UUIDs.
#include <fstream>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "engine/device.hpp"
#include "engine/runtime.hpp"
#include "native/plugins.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

// Three layers are covered: which target and device get a plugin, how the utility plugin answers,
// and how a JSON file sets those answers. The id lookup is a request followed by polling, and it
// advances by the number of polls, not by time, so no clock is needed here. Requiring an unknown
// plugin name gives null.
TEST(NativePlugins, TheUtilityPluginExistsOnPhoneBuildsOutsideTheSimulator) {
  const struct {
    const char* target;
    bool simulator;
    bool exists;
  } cases[] = {{"play", false, true}, {"itunes", false, true}, {"amazon", false, true},
               {"windows", false, false}, {"play", true, false}, {"itunes", true, false}};
  for (const auto& c : cases) {
    engine::DeviceProfile device = engine::DeviceProfile::for_target(c.target);
    // Only the environment changes, so the simulator rows differ from the phone rows of the same
    // target in nothing else.
    if (c.simulator) device.environment = "simulator";
    engine::Runtime rt({});
    native::Plugins plugins(rt, c.target, device, native::PluginConfig::defaults());
    EXPECT_EQ(plugins.require("plugin.pimvel.nativeutils") != nullptr, c.exists) << c.target << c.simulator;
    EXPECT_EQ(plugins.require("plugin.pimvel.other"), nullptr);
  }
}

TEST(NativeUtils, AnswersTheAdvertisingIdFromTheConfiguredPollOn) {
  // The id is due on the third poll after the request. The poll made before the request doesn't
  // count: if it did, the second one after it would already return the id.
  native::NativeUtils found({std::string("the-id"), 3});
  EXPECT_FALSE(found.getStoredAdvertisingId()) << "nothing before the lookup starts";
  found.requestAdvertisingId_async();
  EXPECT_FALSE(found.getStoredAdvertisingId());
  EXPECT_FALSE(found.getStoredAdvertisingId());
  EXPECT_EQ(found.getStoredAdvertisingId(), "the-id");
  native::NativeUtils none({std::nullopt, 1});
  none.requestAdvertisingId_async();
  // Without a configured id the poll number doesn't matter, so 20 polls stay empty although the
  // setting is 1.
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(none.getStoredAdvertisingId());
}

TEST(NativeUtils, RandomUuidsAreVersionFourAndDistinct) {
  const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  native::NativeUtils utils({});
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const auto uuid = utils.get_random_UUID();
    ASSERT_TRUE(uuid);
    EXPECT_TRUE(std::regex_match(*uuid, v4)) << *uuid;
    seen.insert(*uuid);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(NativePlugins, AJsonFileConfiguresTheAdvertisingId) {
  testing_support::TempDir dir;
  const struct {
    const char* text;
    bool readable;
    // "(random)" is a marker of this table, not an expected value. An explicit null means no id,
    // while an absent key means a generated one, recognised by its 36 characters: 32 hex digits
    // and 4 hyphens.
    std::optional<std::string> id;
    int polls;
  } cases[] = {
      {R"({"nativeutils": {"advertising_id": "abc", "found_after_polls": 4}})", true, "abc", 4},
      {R"({"nativeutils": {"advertising_id": null}})", true, std::nullopt, 1},
      {R"({"nativeutils": {"found_after_polls": "many"}})", true, "(random)", 1},
      {R"({})", true, "(random)", 1},
      {R"([1])", false, std::nullopt, 0},
      {"nope", false, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    const auto file = dir.path() / "networks.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read. Each round overwrites the same file.
    std::ofstream(file) << c.text;
    const auto config = native::PluginConfig::from_file(file);
    ASSERT_EQ(config.has_value(), c.readable) << c.text;
    // Rows whose root isn't an object, or that aren't JSON, end here, so their id and polls values
    // are never compared.
    if (!config) continue;
    EXPECT_EQ(config->advertising_id.found_after_polls, c.polls) << c.text;
    if (c.id == "(random)") EXPECT_EQ(config->advertising_id.id.value_or("").size(), 36u) << c.text;
    else EXPECT_EQ(config->advertising_id.id, c.id) << c.text;
  }
  EXPECT_FALSE(native::PluginConfig::from_file(dir.path() / "missing.json"));
}

}  // namespace
