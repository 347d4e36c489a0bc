/*
 * Finds out whether the app may write to external storage and asks the user if it may not yet.
 * check_storage returns true when there is nothing to ask; otherwise it opens a native popup and
 * returns an empty value, and an approval arrives later as an event. The popup object is made on
 * first use and kept in the App.
 */
#include "app/lib_permissions.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.hpp"
#include "app/log.hpp"
#include "engine/events.hpp"
#include "native/permissions.hpp"

namespace app::lib_permissions {
namespace {

constexpr const char* kTag = "LIB_PERMISSIONS";
constexpr const char* kWriteStorage = "android.permission.WRITE_EXTERNAL_STORAGE";

bool holds(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

native::PermissionPopup& popup(App& app) {
  if (!app.permission_popup) app.permission_popup = std::make_unique<native::PermissionPopup>(app.rt);
  return *app.permission_popup;
}

std::optional<bool> check_storage(App& app) {
  const engine::DeviceProfile& device = app.rt.device();
  if (device.environment == "simulator" || device.platform != "Android") {
    debug_log(app, kTag, "You're in the Orvane Simulator or not Android.");
    return true;
  }
  // Android grants such permissions at run time from API level 23 on.
  if (device.apiLevel < 23) {
    debug_log(app, kTag, "API level " + std::to_string(device.apiLevel) + ": granted at install");
    return true;
  }
  // Either the full permission name or the group name counts as granted.
  if (holds(device.grantedPermissions, kWriteStorage) || holds(device.grantedPermissions, "Storage")) {
    debug_log(app, kTag, "storage permission already granted");
    return true;
  }

  debug_log(app, kTag, "NATIVE POPUP");
  native::PermissionRequest request;
  request.appPermission = kWriteStorage;
  request.urgency = "Critical";
  request.rationaleTitle = "Write external storage required";
  request.rationaleDescription = "This app needs to access your external storage to save image! Re-request now?";
  request.settingsRedirectTitle = "Alert";
  request.settingsRedirectDescription =
      "Without the ability to access external storage, this app can't function properly. Please grant write "
      "external storage within Settings.";
  // The callback holds the App by reference, so the App must outlive the open request.
  popup(app).requestAppPermission(std::move(request), [&app](const std::vector<std::string>& granted) {
    // A refusal ends here without an event, so listeners hear only of approvals.
    if (!holds(granted, "Storage")) return;
    debug_log(app, kTag, "storage permission approved");
    engine::Value event(Json::objectValue);
    event["status"] = "approved";
    app.rt.events().dispatch("gotStoragePermissionEvent", event);
  });
  // Empty means that the answer is pending; no path returns false.
  return std::nullopt;
}

}  // namespace app::lib_permissions
