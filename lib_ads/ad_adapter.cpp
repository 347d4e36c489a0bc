/*
 * Carries a network's native records from the global bus to the ad manager. Once listen has
 * registered the adapter, a record reaches on_adsRequest, is matched against the mapping, updates
 * the cached rewarded-video readiness and leaves as a unit event when its row names an action.
 * Derived adapters step in at on_mapped_status and on_unknown_type, and wrap their asynchronous
 * callbacks in guarded so that a late answer does not touch a destroyed adapter. The remaining
 * helpers find the plugin and build the debug panel from the store's test records.
 */
#include "lib_ads/ad_adapter.hpp"

#include <cctype>

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "engine/runtime.hpp"
#include "engine/widgets.hpp"
#include "lib_ads/lib_ads_settings_test.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "native/plugins.hpp"

namespace ads {
namespace {

// The cast to unsigned char is needed because std::toupper is undefined for negative char values.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool is_text(const engine::Value& v, const std::string& text) { return v.isString() && v.asString() == text; }

}  // namespace

std::string flag_text(const std::optional<bool>& flag) {
  if (!flag) return "nil";
  return *flag ? "true" : "false";
}

// A `p` or `ty` that is not text stays out of its typed field and lands in `par`: {"pid": "x",
// "ty": 5} gives pid "x", an empty ty and par["ty"] = 5. A record that is not an object gives a
// default hook.
hook hook_from_record(const engine::Value& record) {
  hook h;
  if (!record.isObject()) return h;
  for (const auto& key : record.getMemberNames()) {
    const engine::Value& value = record[key];
    if (key == "pid") h.pid = value;
    else if (key == "sid") h.sid = value;
    else if (key == "tid") h.tid = value;
    else if (key == "p" && value.isString()) h.p = value.asString();
    else if (key == "ty" && value.isString()) h.ty = value.asString();
    else h.par[key] = value;
  }
  return h;
}

ad_adapter::ad_adapter(app::App& app, lib_ads_utils& utils, adapter_identity identity, native_event_mapping mapping)
    : app_(app), utils_(utils), identity_(std::move(identity)), mapping_(std::move(mapping)) {
  // Reads the member, since the parameter has been moved from. "admob" with an empty title gives
  // "ADMOB ADS EVENT:" here and the tag "LIB_ADS_ADMOB" below.
  if (identity_.dump_title.empty()) identity_.dump_title = upper(identity_.network) + " ADS EVENT:";
  tag_ = "LIB_ADS_" + upper(identity_.network);
}

ad_adapter::~ad_adapter() = default;

void ad_adapter::debug(const std::string& message) const { ads_debug_log(app_, tag_.c_str(), message); }

void ad_adapter::log_action(const std::string& action) { utils_.log({"ads_" + identity_.network, action, {}}); }

void ad_adapter::listen() {
  // Dropping the earlier registration first keeps a repeated call from handling one record twice.
  listener_.reset();
  engine::EventBus& bus = app_.rt.events();
  listener_ = engine::own(bus, bus.add(identity_.event_name, [this](const engine::Value& e) { on_adsRequest(e); }));
}

native::AdPlugin* ad_adapter::require_plugin() {
  if (!app_.plugins) return nullptr;
  // The cast gives null both for a plugin that was not found and for one that is no ad plugin, so
  // callers must check the result.
  auto* plugin = dynamic_cast<native::AdPlugin*>(app_.plugins->require("plugin.pimvel.lib_ads." + identity_.network));
  if (plugin && plugin->offers("SetDebugMode")) plugin->call("SetDebugMode", {app_.settings().debug});
  return plugin;
}

native::AdPlugin* ad_adapter::require_enterprise_plugin() {
  const app::Settings& s = app_.settings();
  if (s.orvaneEnterprise && (s.targetPlatform == "itunes" || utils_.use_android_plugins)) return require_plugin();
  return nullptr;
}

std::function<void()> ad_adapter::with_params(const engine::Value& params, const char* key,
                                              std::function<void(const hook*)> call) {
  // The lambda owns a copy of `params`, since it runs long after the caller's record may be gone.
  // The hook lives only for the duration of the call, so `call` must not keep the pointer.
  return [params, key, call = std::move(call)] {
    if (params[key].isObject()) {
      const hook h = hook_from_record(params[key]);
      call(&h);
    } else {
      call(nullptr);
    }
  };
}

std::function<void(bool)> ad_adapter::guarded(std::function<void(bool)> callback) const {
  // The weak pointer expires with `life_`, which the adapter owns, so a callback that captured
  // `this` is skipped after destruction. It does not keep the adapter alive.
  return [alive = std::weak_ptr<const int>(life_), callback = std::move(callback)](bool answer) {
    if (alive.lock()) callback(answer);
  };
}

void ad_adapter::on_adsRequest(const engine::Value& event) {
  app_.utils->print_r(event, identity_.dump_title);
  if (!event.isObject()) return;
  if (identity_.checks_sender &&
      (!is_text(event["name"], identity_.event_name) || !is_text(event["provider"], identity_.network)))
    return;
  const engine::Value& type = event["type"];
  const std::string* name = type.isString() ? mapping_.event_name(type.asString()) : nullptr;
  // An unknown type gets this call and nothing more, as the row below stays null. A known type
  // with an unknown status is dropped without it.
  if (!name && type.isString()) on_unknown_type(type.asString());
  const engine::Value& status = event["status"];
  const native_status_row* row = name && status.isString() ? mapping_.find(type.asString(), status.asString()) : nullptr;
  if (!row) return;

  log_action(row->analytics);
  // Readiness changes before on_mapped_status, so an override already sees the new value. A row
  // with neither effect leaves the cached answer alone.
  if (row->readiness == readiness_effect::set) rewarded_video_preloaded = true;
  if (row->readiness == readiness_effect::clear) rewarded_video_preloaded = false;
  on_mapped_status(*row);
  // A row without an action ends here: it has counted in analytics and readiness but sends no unit
  // event.
  if (!row->action) return;
  engine::Value out(Json::objectValue);
  out["provider"] = identity_.network;
  out["_event"] = event;
  out["action"] = *row->action;
  if (row->success) out["success"] = *row->success;
  if (row->with_info && !event["info"].isNull()) out["info"] = event["info"];
  app_.rt.events().dispatch(*name, std::move(out));
}

// `top` runs on across groups, and the gap is added before each group but the first. With the
// defaults, groups of one and two buttons sit at 15, then 65 and 90.
std::shared_ptr<engine::Group> ad_adapter::test_panel(double x, double y,
                                                      const std::vector<std::vector<test_button>>& groups,
                                                      double group_gap, double first) {
  constexpr double kCentre = 75, kWidth = 150, kHeight = 30, kStep = 25;
  debug("Generate test buttons");
  engine::Runtime& rt = app_.rt;
  auto panel = rt.newGroup();
  panel->name = "adapter_test_" + identity_.network;
  panel->x = x;
  panel->y = y;
  double top = first;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) top += kStep * group_gap;
    for (const test_button& b : groups[g]) {
      engine::ButtonOptions options;
      options.label = b.label;
      options.name = b.label;
      options.width = kWidth;
      options.height = kHeight;
      options.fontSize = 12;
      // The action is copied because `groups` belongs to the caller and may be gone when the
      // button is released.
      options.onRelease = [action = b.action](engine::ButtonEvent&) { action(); };
      auto button = rt.newButton(panel.get(), std::move(options));
      // The widget's Android-style look: a flat grey face under a dark label.
      auto face = rt.newRect(nullptr, 0, 0, kWidth, kHeight);
      face->setFillColor(0.85, 0.85, 0.85);
      face->setStrokeColor(0.6, 0.6, 0.6);
      face->strokeWidth = 1;
      button->insert(1, face);
      button->default_view = face;
      button->x = kCentre;
      button->y = top;
      top += kStep;
    }
  }
  return panel;
}

engine::Value ad_adapter::test_params() const {
  const engine::Value& stores = lib_ads_settings_test();
  const engine::Value& store = stores[app_.settings().targetPlatform];
  // The conditional yields a temporary copy, which the const reference keeps alive to the end of
  // the function. The result is an object in either case, so callers can index it by key.
  const engine::Value& network = store.isObject() ? store[identity_.network] : engine::Value();
  return network.isObject() ? network : engine::Value(Json::objectValue);
}

}  // namespace ads
