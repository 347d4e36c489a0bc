#pragma once
// The Android runtime permission popup ("requestAppPermission"). On the desktop it is an alert with
// "Deny" and "Allow"; tests answer it through the alert or with an exact list of granted names. The
// answer always arrives after the call returns, on the main loop, and what was granted joins the
// device profile's granted permissions.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Runtime;
}

namespace native {

struct PermissionRequest {
  std::string appPermission;  // e.g. "android.permission.WRITE_EXTERNAL_STORAGE"
  std::string urgency;        // "Normal" or "Critical"
  std::string rationaleTitle, rationaleDescription;
  std::string settingsRedirectTitle, settingsRedirectDescription;
};

// Gets the permissions this request granted, each under its full name and its group name ("Storage");
// empty when the player refused.
using PermissionListener = std::function<void(const std::vector<std::string>& grantedAppPermissions)>;

// The group name a permission is also granted under ("Storage" for the external-storage ones), or empty.
std::string permission_group(const std::string& appPermission);

class PermissionPopup {
 public:
  explicit PermissionPopup(engine::Runtime& runtime);
  ~PermissionPopup();  // closes open popups without answering them
  PermissionPopup(const PermissionPopup&) = delete;
  PermissionPopup& operator=(const PermissionPopup&) = delete;

  void requestAppPermission(PermissionRequest request, PermissionListener listener);

  // Every request made, oldest first.
  const std::vector<PermissionRequest>& requests() const;
  // Popups whose answer has not reached the listener yet.
  std::size_t open() const;
  // Answers the newest open popup with exactly these granted names (empty: refused); false when none
  // is open. The listener hears it on the next frame.
  bool answer(std::vector<std::string> granted);
  bool allow();  // grants what was asked for, under its full and its group name
  bool deny();

 private:
  bool press(int button);
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace native
