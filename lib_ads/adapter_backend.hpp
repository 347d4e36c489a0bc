#pragma once
// Small pieces the plugin-only adapters share: the usual backend rule and the plugin's synchronous
// boolean answers.
#include <string_view>

namespace app {
struct App;
}
namespace native {
class AdPlugin;
}

namespace ads {

class lib_ads_utils;

// The maker's enterprise plugins are present: on "itunes", and on the Android stores.
bool enterprise_plugin_store(const app::App& app, const lib_ads_utils& utils);

// The plugin's boolean answer to a readiness operation; false without a plugin or without the operation.
bool plugin_answer(native::AdPlugin* plugin, std::string_view operation);

}  // namespace ads
