/*
 * Starts from the struct's defaults and changes only the platform, by an exact, case-sensitive
 * match of the target name.
 */
#include "engine/device.hpp"

namespace engine {

DeviceProfile DeviceProfile::for_target(const std::string& target) {
  DeviceProfile profile;
  if (target == "itunes")
    profile.platform = "iPhone OS";
  else if (target == "windows")
    profile.platform = "WinPhone";
  else
    profile.platform = "Android";  // "play", "amazon", and anything unknown
  return profile;
}

}  // namespace engine
