#pragma once
// Whether the game may write to the device's storage before it saves a photo; on Android 6 and later
// it asks the player when the permission is missing.
#include <optional>

namespace native {
class PermissionPopup;
}

namespace app {
struct App;
}

namespace app::lib_permissions {

// True when saving may go ahead now; nothing when the platform's permission popup was shown instead.
// A later grant of "Storage" dispatches "gotStoragePermissionEvent" {status = "approved"} on the bus,
// on which the caller tries again; a refusal produces nothing.
std::optional<bool> check_storage(App& app);

// The game instance's permission popup, made on first use.
native::PermissionPopup& popup(App& app);

}  // namespace app::lib_permissions
