#pragma once
// What the game may ask of the device it runs on. Defaults follow the target store; command-line flags
// override each field.
#include <string>
#include <vector>

namespace engine {

struct DeviceProfile {
  std::string platform = "Android";     // "Android", "iPhone OS", "WinPhone", ...
  std::string environment = "device";   // "device" or "simulator"
  int apiLevel = 28;                    // Android API level
  std::string model = "Desktop";
  std::string appVersion = "1.15";
  std::string build = "2026.1";         // the engine's build string
  std::string bundleId = "com.pimvel.tressimo";
  std::vector<std::string> grantedPermissions;
  bool statusBarHidden = false;  // a desktop has no status bar; kept so start-up can be checked

  // The profile a store build runs on by default: "play" and "amazon" Android, "itunes" iPhone OS,
  // "windows" WinPhone.
  static DeviceProfile for_target(const std::string& target);
};

}  // namespace engine
