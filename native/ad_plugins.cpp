/*
 * Turns plugin calls addressed by name into requests on one shared simulated ad network, and the
 * network's records back into events. AdPlugin finds the name in a table of operations, records
 * the call and acts by the entry's `act`; its records go to the event bus. PublishedAdPlugin
 * serves one fixed network with a listener in place of the bus, and shows nothing before init().
 * PimvelLib sits above three AdPlugin objects, so a command passes the library's check and record
 * first, then the plugin's own.
 */
#include "native/ad_plugins.hpp"

#include <algorithm>

#include "engine/events.hpp"

namespace native {
namespace {

// The argument at `i` as a text (strings as they are, other values in JSON); none when it is absent.
std::optional<std::string> text_arg(const Args& args, int i) {
  // An operation without such an argument has index -1, which ends here too. A null counts as
  // absent: with args [null, "a"], index 0 gives none and index 1 gives a.
  if (i < 0 || i >= static_cast<int>(args.size()) || args[static_cast<std::size_t>(i)].isNull())
    return std::nullopt;
  const engine::Value& v = args[static_cast<std::size_t>(i)];
  return v.isString() ? v.asString() : engine::json_encode(v);
}

std::optional<AdKind> kind_of_type(const std::string& type) {
  if (type == "interstitial") return AdKind::Interstitial;
  if (type == "rewardedVideo") return AdKind::Rewarded;
  if (type == "banner") return AdKind::Banner;
  return std::nullopt;
}

std::string align_of(const engine::Value& options) {
  const engine::Value& a = options.isObject() ? options["yAlign"] : engine::Value();
  return a.isString() ? a.asString() : "top";
}

}  // namespace

std::string PluginCall::text() const {
  std::string out = operation + "(";
  for (std::size_t i = 0; i < args.size(); ++i) out += (i ? ", " : "") + engine::json_encode(args[i]);
  return out + ")";
}

AdPlugin::AdPlugin(const PluginInfo& info, AdNetwork& network, engine::EventBus& bus)
    : info_(info), ads_(network), network_(info.network), event_name_(info.event_name) {
  // The sink copies the event name but refers to the bus, and info_ is a reference as well, so the
  // bus and the PluginInfo must outlive their use here.
  ads_.open(network_, info.statuses,
            [&bus, name = event_name_](engine::Value record) { bus.dispatch(name, std::move(record)); });
}

const Operation* AdPlugin::find(std::string_view operation) const {
  for (const Operation& op : info_.operations)
    if (op.name == operation) return &op;
  return nullptr;
}

bool AdPlugin::offers(std::string_view operation) const {
  // Read from the network's configuration at each call, not copied at construction.
  const auto& missing = ads_.config(network_).missing;
  return find(operation) && missing.find(std::string(operation)) == missing.end();
}

engine::Value AdPlugin::call(std::string_view operation, Args args, BoolCallback callback) {
  if (!offers(operation)) return {};
  const Operation& op = *find(operation);
  calls_.push_back({std::string(operation), args});
  const std::optional<std::string> placement = text_arg(args, op.placement);
  switch (op.act) {
    case Act::Record: break;
    case Act::Init:
      if (info_.reports_init) ads_.report_later(network_, "init", "success");
      if (info_.caches_rewarded) ads_.load(network_, AdKind::Rewarded, "");
      break;
    case Act::Load: ads_.load(network_, op.kind, placement.value_or("")); break;
    case Act::LoadBanner:
      ads_.load_banner(network_, placement.value_or(""), text_arg(args, op.align).value_or("top"));
      break;
    case Act::IsLoaded: return ads_.is_loaded(network_, op.kind, placement);
    case Act::IsLoadedLater:
      // The answer is taken now and delivered later, so it tells the state at the time of the call
      // even if an ad loads in between. With no callback nothing is asked.
      if (callback) {
        const bool answer = ads_.is_loaded(network_, op.kind, placement);
        ads_.later([callback = std::move(callback), answer] { callback(answer); });
      }
      break;
    case Act::Show:
      ads_.show(network_, op.kind, placement);
      if (info_.caches_rewarded && op.kind == AdKind::Rewarded) ads_.load(network_, AdKind::Rewarded, "");
      break;
    case Act::ShowBanner: ads_.set_banner_visible(network_, true); break;
    case Act::HideBanner: ads_.set_banner_visible(network_, false); break;
    case Act::DestroyBanner: ads_.destroy_banner(network_); break;
    case Act::GdprStatus: {
      // The recorded calls are the only store of the status, so clear_calls() brings the answer
      // back to 1. The search runs from the newest call and skips those whose first argument is
      // not a number: after 0, then 2, then null, the answer is 2.
      const auto set = std::find_if(calls_.rbegin(), calls_.rend(), [](const PluginCall& c) {
        return c.operation == "set_gdpr_status" && !c.args.empty() && c.args[0].isNumeric();
      });
      return set == calls_.rend() ? engine::Value(1) : set->args[0];
    }
  }
  return {};
}

PublishedAdPlugin::PublishedAdPlugin(AdNetwork& network) : ads_(network) {
  Statuses words;
  // Both words are chosen to match keys of the table in on_record(), which drops a status it does
  // not know.
  words.noads = "failed";
  words.video_closed = "closed";
  ads_.open("appodeal", words, [this](engine::Value record) { on_record(record); });
}

void PublishedAdPlugin::init(Listener listener, const engine::Value& options) {
  calls_.push_back({"init", {options}});
  if (started_) return;
  started_ = true;
  listener_ = std::move(listener);
  const engine::Value& supported = options.isObject() ? options["supportedAdTypes"] : engine::Value();
  // An array limits caching to its known types, so an empty one caches nothing; any other value,
  // or none, means all three. The set folds duplicates: ["banner", "banner", "x"] leads to one
  // banner request.
  if (supported.isArray()) {
    for (const auto& t : supported)
      if (t.isString() && kind_of_type(t.asString())) types_.insert(t.asString());
  } else {
    types_ = {"banner", "interstitial", "rewardedVideo"};
  }
  engine::Value started(Json::objectValue);
  started["phase"] = "init";
  ads_.later([this, started] {
    if (listener_) listener_(started);
  });
  for (const auto& t : types_) cache(*kind_of_type(t));
}

void PublishedAdPlugin::cache(AdKind kind) {
  if (kind == AdKind::Banner) ads_.load_banner("appodeal", "", "");
  else ads_.load("appodeal", kind, "");
}

bool PublishedAdPlugin::isLoaded(const std::string& type, const engine::Value& options) {
  calls_.push_back({"isLoaded", {type, options}});
  const auto kind = kind_of_type(type);
  return kind && ads_.is_loaded("appodeal", *kind, std::nullopt);
}

void PublishedAdPlugin::show(const std::string& type, const engine::Value& options) {
  calls_.push_back({"show", {type, options}});
  const auto kind = kind_of_type(type);
  if (!kind || !started_) return;
  if (*kind == AdKind::Banner) {
    ads_.show_cached_banner("appodeal", align_of(options));
    return;
  }
  ads_.show("appodeal", *kind, std::nullopt);
  cache(*kind);  // automatic caching: the next ad loads while this one shows
}

void PublishedAdPlugin::hide(const std::string& type) {
  calls_.push_back({"hide", {type}});
  if (type == "banner") ads_.set_banner_visible("appodeal", false);
}

// The network's native records in the published plugin's words: {type, phase[, data]}.
void PublishedAdPlugin::on_record(const engine::Value& record) {
  static const std::pair<const char*, const char*> phases[] = {
      {"loaded", "loaded"},         {"failed", "failed"},         {"opened", "displayed"},
      {"closed", "closed"},         {"clicked", "clicked"},       {"show_video_started", "playbackBegan"},
      {"show_video_finished", "playbackEnded"},
  };
  const std::string status = record["status"].asString();
  const auto it = std::find_if(std::begin(phases), std::end(phases),
                               [&](const auto& p) { return status == p.first; });
  // A status outside the table ends here, as does a record that comes before init() has set a
  // listener. For example, "opened" goes out as phase "displayed".
  if (it == std::end(phases) || !listener_) return;
  engine::Value event(Json::objectValue);
  event["type"] = record["type"];
  event["phase"] = it->second;
  if (status == "show_video_finished") {
    event["data"]["amount"] = 1;
    event["data"]["name"] = "reward";
  }
  listener_(event);
  // A failed cache is tried again after a pause, as the plugin's automatic caching does.
  if (status == "failed" && started_)
    if (const auto kind = kind_of_type(record["type"].asString()))
      ads_.later([this, k = *kind] { cache(k); });
}

PimvelLibConfig PimvelLibConfig::from_json(const engine::Value& section, PimvelLibConfig base) {
  if (!section.isObject()) return base;
  const engine::Value& packages = section["installed_packages"];
  if (packages.isArray()) {
    base.installed_packages.emplace();
    for (const auto& p : packages)
      if (p.isString() && !p.asString().empty()) base.installed_packages->push_back(p.asString());
  } else if (packages.isNull() && section.isMember("installed_packages")) {
    // A lookup gives null both for a null value and for an absent key, so isMember() tells them
    // apart: null means the library cannot tell, an absent key keeps the list in `base`.
    base.installed_packages.reset();
  }
  read_missing_operations(section["missing"], base.missing);
  return base;
}

PimvelLib::PimvelLib(std::set<std::string> operations, PimvelLibConfig config, AdNetwork& network,
                     engine::EventBus& bus)
    : operations_(std::move(operations)),
      config_(std::move(config)),
      admob_(admob_host_info(), network, bus),
      chartboost_(chartboost_host_info(), network, bus),
      fyber_(fyber_host_info(), network, bus) {}

bool PimvelLib::offers(std::string_view operation) const {
  const std::string op(operation);
  return operations_.count(op) && !config_.missing.count(op);
}

std::optional<std::string> PimvelLib::Packages(const std::string& command) {
  calls_.push_back({"Packages", {command}});
  if (!offers("Packages") || command != "get" || !config_.installed_packages) return std::nullopt;
  std::string text;
  // Ids "a" and "b" give "a;b;". A known but empty list gives an empty text, which is not the same
  // as none.
  for (const auto& id : *config_.installed_packages) text += id + ";";
  return text;
}

engine::Value PimvelLib::dispatch(const char* operation, AdPlugin& plugin, const std::string& command, Args args,
                                  BoolCallback callback) {
  // The library's record puts the command first: Admob("x", {1}) is kept here as Admob("x", 1),
  // while a plugin that offers x records x(1). The arguments are copied because the plugin still
  // needs them.
  Args recorded{command};
  recorded.insert(recorded.end(), args.begin(), args.end());
  calls_.push_back({operation, std::move(recorded)});
  // A command turned away here returns null and its callback is never called.
  if (!offers(operation)) return {};
  return plugin.call(command, std::move(args), std::move(callback));
}

void PimvelLib::Admob(const std::string& command, Args args, BoolCallback callback) {
  dispatch("Admob", admob_, command, std::move(args), std::move(callback));
}

bool PimvelLib::Chartboost(const std::string& command) {
  const engine::Value answer = dispatch("Chartboost", chartboost_, command, {}, {});
  // Null, from a command turned away or one that gives no answer, counts as false.
  return answer.isBool() && answer.asBool();
}

void PimvelLib::Fyber(const std::string& command, Args args) {
  dispatch("Fyber", fyber_, command, std::move(args), {});
}

}  // namespace native
