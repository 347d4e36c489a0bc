/*
 * Shows permission requests as two-button alerts and passes each answer to its listener as a list
 * of granted names. A request adds an entry to the shared State's `open`; the alert's callback
 * takes it out through answered(), updates the device's held permissions and calls the listener.
 * Callbacks hold the State weakly, so an answer that comes after the popup is gone does nothing.
 */
#include "native/permissions.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/runtime.hpp"
#include "engine/system.hpp"

namespace native {

namespace {
constexpr int kDeny = 1, kAllow = 2;  // the popup's buttons
}

struct PermissionPopup::State {
  explicit State(engine::Runtime& rt) : runtime(rt) {}
  struct Open {
    engine::AlertId alert;
    std::string permission;
    std::optional<std::vector<std::string>> granted;  // set when a test gave the exact answer
    PermissionListener listener;
  };
  engine::Runtime& runtime;
  std::vector<PermissionRequest> requests;
  std::vector<Open> open;

  // The popup's alert answered (index 0: dismissed, which Android treats as a refusal).
  void answered(engine::AlertId alert, int index) {
    const auto it = std::find_if(open.begin(), open.end(), [alert](const Open& o) { return o.alert == alert; });
    if (it == open.end()) return;
    // Moved out and erased before the listener runs, since the listener may ask for another
    // permission and so change `open`.
    Open done = std::move(*it);
    open.erase(it);
    std::vector<std::string> granted;
    if (done.granted) {
      granted = std::move(*done.granted);
    } else if (index == kAllow) {
      // Allowing WRITE_EXTERNAL_STORAGE grants two names, itself and "Storage". A refusal leaves
      // the list empty, and the listener is still called with it.
      granted.push_back(done.permission);
      if (const std::string group = permission_group(done.permission); !group.empty()) granted.push_back(group);
    }
    // The device is updated first, so the listener already finds the new permissions there.
    auto& held = runtime.device().grantedPermissions;
    for (const std::string& name : granted)
      if (std::find(held.begin(), held.end(), name) == held.end()) held.push_back(name);
    if (done.listener) done.listener(granted);
  }
};

std::string permission_group(const std::string& appPermission) {
  if (appPermission == "android.permission.WRITE_EXTERNAL_STORAGE" ||
      appPermission == "android.permission.READ_EXTERNAL_STORAGE")
    return "Storage";
  return {};
}

PermissionPopup::PermissionPopup(engine::Runtime& runtime) : state_(std::make_shared<State>(runtime)) {}

PermissionPopup::~PermissionPopup() {
  for (const auto& o : state_->open) state_->runtime.alerts().cancel(o.alert);
}

void PermissionPopup::requestAppPermission(PermissionRequest request, PermissionListener listener) {
  const std::string group = permission_group(request.appPermission);
  const std::string subject = group.empty() ? request.appPermission : group;
  std::weak_ptr<State> weak = state_;
  // The callback needs the alert's id, which is known only once show() returns, so both share this
  // cell and it is filled in afterwards.
  auto holder = std::make_shared<engine::AlertId>();  // none yet
  const engine::AlertId alert =
      state_->runtime.alerts().show("Permission", "Allow this app to use " + subject + "?", {"Deny", "Allow"},
                                    [weak, holder](int index) {
                                      if (auto state = weak.lock()) state->answered(*holder, index);
                                    });
  *holder = alert;
  state_->open.push_back({alert, request.appPermission, std::nullopt, std::move(listener)});
  state_->requests.push_back(std::move(request));
}

const std::vector<PermissionRequest>& PermissionPopup::requests() const { return state_->requests; }

// Entries leave in answered(), so a popup whose answer still waits for its frame is counted.
std::size_t PermissionPopup::open() const { return state_->open.size(); }

bool PermissionPopup::answer(std::vector<std::string> granted) {
  // The newest popup still on the screen; one answered a moment ago waits for the next frame.
  for (auto it = state_->open.rbegin(); it != state_->open.rend(); ++it) {
    // The exact list is stored before the button is pressed so that answered() finds it. If the
    // alert does not take the press, the former list goes back and the next older popup is tried.
    auto previous = std::exchange(it->granted, granted);
    if (state_->runtime.alerts().answer(it->alert, granted.empty() ? kDeny : kAllow)) return true;
    it->granted = std::move(previous);
  }
  return false;
}

bool PermissionPopup::allow() { return press(kAllow); }

bool PermissionPopup::deny() { return press(kDeny); }

bool PermissionPopup::press(int button) {
  for (auto it = state_->open.rbegin(); it != state_->open.rend(); ++it)
    if (state_->runtime.alerts().answer(it->alert, button)) return true;
  return false;
}

}  // namespace native
