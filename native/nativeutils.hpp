#pragma once
// Desktop stand-in of the maker's native utility plugin "plugin.pimvel.nativeutils": the platform's
// advertising id (looked up asynchronously, then read back by polling) and random UUIDs.
#include <optional>
#include <string>

#include "engine/json.hpp"

namespace native {

// What the simulated device answers for its advertising id.
struct AdvertisingIdConfig {
  std::optional<std::string> id;  // none: the device has no advertising id
  int found_after_polls = 1;      // getStoredAdvertisingId answers from this poll on (1 = the first)

  // Reads {"advertising_id": text or null, "found_after_polls": N}; keys that are missing or of the wrong
  // type keep their value in `base`.
  static AdvertisingIdConfig from_json(const engine::Value& section, AdvertisingIdConfig base);
};

// Every simulated native plugin; the game reaches a plugin's own calls through its type.
class Plugin {
 public:
  virtual ~Plugin() = default;
};

class NativeUtils : public Plugin {
 public:
  explicit NativeUtils(AdvertisingIdConfig config) : config_(std::move(config)) {}

  void SetDebugMode(bool flag) { debug_mode_ = flag; }
  // Starts the lookup; getStoredAdvertisingId answers from the configured poll on.
  void requestAdvertisingId_async() { requested_ = true; polls_ = 0; }
  // The id once the lookup has finished; nothing before, or when the device has none.
  std::optional<std::string> getStoredAdvertisingId();
  // A version-4 UUID from a cryptographic random source, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".
  std::optional<std::string> get_random_UUID() const;

  bool debug_mode() const { return debug_mode_; }
  int polls() const { return polls_; }
  bool requested() const { return requested_; }

 private:
  AdvertisingIdConfig config_;
  bool debug_mode_ = false;
  bool requested_ = false;
  int polls_ = 0;
};

}  // namespace native
