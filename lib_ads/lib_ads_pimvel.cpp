/*
 * Serves interstitials from the app's own ad server instead of a mediation plugin. A load runs as
 * a chain in which each answer starts the next step: creative data, then its layout template, then
 * the missing images one by one into a cache folder. `house_interstitial` reports its progress as
 * "PimvelAdsEvent" on the app's event bus, and `lib_ads_pimvel` listens there and passes the
 * outcome on as "interstitial_event". `init` must therefore succeed before a load, as it makes the
 * folder and adds the listener. A finished load is good for one show.
 */
#include "lib_ads/lib_ads_pimvel.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/globals.hpp"
#include "app/load_save.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "engine/cipher.hpp"
#include "engine/files.hpp"
#include "engine/runtime.hpp"
#include "engine/system.hpp"
#include "engine/widgets.hpp"
#include "lib_ads/lib_ads_pimvel_view.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "native/ad_plugins.hpp"
#include "native/plugins.hpp"

namespace ads {

namespace {

constexpr const char* kNoAdid = "00000000-0000-0000-0000-000000000000";

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// "cdn/a/b.png" gives "b.png"; an address without a slash is returned whole.
std::string last_segment(const std::string& address) {
  const auto slash = address.rfind('/');
  return slash == std::string::npos ? address : address.substr(slash + 1);
}

std::string cache_name(const std::string& file) { return std::string(kHouseCacheFolder) + "/" + file; }

// Strict on purpose of the type: the number 1 or the string "true" in an answer does not count as
// success.
bool is_true_flag(const engine::Value& value) { return value.isBool() && value.asBool(); }

// A 304 passes although it carries no body, so callers still have to check that the content they
// need is there.
bool accepted(int status) { return status == 200 || status == 304; }

// Null values are left out, so an event lacks a field rather than carrying a null one. Callers can
// pass optional values without testing them first.
engine::Value record(std::initializer_list<std::pair<const char*, engine::Value>> fields) {
  engine::Value out(Json::objectValue);
  for (const auto& [key, value] : fields)
    if (!value.isNull()) out[key] = value;
  return out;
}

// A missing or malformed file gives an empty list, and package names then go out unshortened. File
// order is kept, which matters because `shorten_packages` applies the codes one after another.
std::vector<package_code> read_package_codes(engine::Files& files) {
  std::vector<package_code> codes;
  const auto text = files.read(kPackageCodesFile, engine::Dir::Resource);
  const auto doc = text ? engine::json_decode(*text) : std::nullopt;
  if (!doc || !doc->isObject() || !(*doc)["package_codes"].isArray()) return codes;
  for (const auto& entry : (*doc)["package_codes"])
    if (entry.isObject() && entry["prefix"].isString() && entry["code"].isString() && !entry["prefix"].asString().empty())
      codes.push_back({entry["prefix"].asString(), entry["code"].asString()});
  return codes;
}

}  // namespace

// With prefix "com.example." and code "g", "com.example.maps" becomes "g.maps;". The dot after the
// code is added here, so a prefix has to include its own trailing dot, or the result would be
// "g..maps;". Prefixes are replaced wherever they occur in a name, not just at its start.
std::string shorten_packages(const std::vector<std::string>& names, const std::vector<package_code>& codes,
                             std::size_t limit, bool* cut) {
  std::string text;
  if (cut) *cut = false;
  for (const auto& name : names) {
    std::string short_name = name;
    for (const auto& c : codes) short_name = replace_all(std::move(short_name), c.prefix, c.code + ".");
    // The 1 counts the ";". With a limit of 10 and "g.maps;" (7) in place, "g.ab" would need 5
    // more, so the list ends there. It stops at the first name that does not fit, even if a later
    // one would, and no name is cut in half.
    if (text.size() + short_name.size() + 1 > limit) {
      if (cut) *cut = true;
      break;
    }
    text += short_name + ";";
  }
  return text;
}

// Percent-encodes spaces, control and non-ASCII bytes and the characters "&", "#" and "%", so "a
// b&c" becomes "a%20b%26c". Others such as "=", "+" and "/" stay as they are, so this suits
// parameter values, not whole addresses that are encoded already.
std::string query_text(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (const char ch : value) {
    // A plain `char` may be negative for bytes from 0x80 up; without the cast the comparison and
    // the table index would go wrong.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte <= 0x20 || byte >= 0x7F || ch == '&' || ch == '#' || ch == '%') {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

// --- The module ---

lib_ads_pimvel::lib_ads_pimvel(app::App& app, lib_ads_utils& utils) : app_(app), utils_(utils) {
  const app::Settings& s = app.settings();
  // A copy taken once: an ADID that `utils` learns later does not reach this object. It has to be
  // set before the two lines below, because `encipher` uses it as both text and passphrase.
  ADID = utils.ADID.value_or(kNoAdid);
  AAID = encipher("");
  ASKU = encipher(s.sku);
  scheme = s.network_mode.empty() ? "https://" : s.network_mode;
  _AD_REQUEST_URL = scheme + s.ads_server_host + "/pimvel_xp.php";
  orientation = s.orientation.empty() ? "portrait" : s.orientation;
  image_suffix = app.utils->getSuffix().suffix;
  const engine::Screen& screen = app.rt.screen();
  // The visible size, including the area outside the content box: a content width of 320 with an
  // origin of -20 gives 320 + 40 = 360.
  W = screen.contentWidth - 2 * screen.screenOriginX;
  H = screen.contentHeight - 2 * screen.screenOriginY;
}

lib_ads_pimvel::~lib_ads_pimvel() = default;

// A failed encryption gives an empty string, so the request still goes out, with an empty
// parameter.
std::string lib_ads_pimvel::encipher(const std::string& suffix) const {
  return engine::encipher_with_passphrase(ADID + suffix, ADID).value_or("");
}

void lib_ads_pimvel::debug(const std::string& message) const { ads_debug_log(app_, "LIB_ADS_PIMVEL", message); }

void lib_ads_pimvel::log_action(const std::string& action) { utils_.log({"ads_pimvel", action, std::nullopt}); }

// For requests whose outcome no load waits for. Their handles sit in `untracked_`, apart from
// `download_request`, so a new ad load does not cancel them. Finished handles are dropped at the
// next send, not when the answer arrives.
void lib_ads_pimvel::send_untracked(const std::string& url, std::function<void(const engine::NetAnswer&)> on_answer) {
  engine::Net& net = app_.rt.net();
  std::erase_if(untracked_, [](const engine::NetRequest& r) { return !r.active(); });
  untracked_.emplace_back(net, net.get(url, std::move(on_answer)));
}

// Clears the old text first, so each early return leaves it empty, and `load_creative` then omits
// the "ia" parameter.
void lib_ads_pimvel::get_installed_packages() {
  installed_packages.clear();
  native::PimvelLib* lib = app_.plugins ? app_.plugins->pimvelLib() : nullptr;
  if (!lib || !lib->offers("Packages")) return;
  const auto text = lib->Packages("get");
  if (!text) return;
  bool cut = false;
  installed_packages = shorten_packages(app::string_split(*text, ";"), read_package_codes(app_.rt.files()),
                                        kPackageTextLimit, &cut);
  if (cut) debug("to many installed apps");
}

// Ends in an "initialize" event on each call. A folder error leaves `initialized` unset, so a
// later call may try again; a repeated call after success reports success with an info text and
// sets nothing up twice.
void lib_ads_pimvel::init(const engine::Value& init_params) {
  std::optional<std::string> info;
  if (initialized) {
    info = "Already inititalized";
  } else {
    log_action("init");
    engine::Files& files = app_.rt.files();
    std::error_code ec;
    // The overload with an error code is used so that a file system error counts as "not a
    // directory" instead of throwing.
    if (!std::filesystem::is_directory(files.root(engine::Dir::Documents), ec)) {
      info = "Documents directory error";
    } else if (!files.make_dir(kHouseCacheFolder, engine::Dir::Documents)) {
      info = "Cache directory error";
    } else {
      initialized = true;
      get_installed_packages();
      engine::EventBus& bus = app_.rt.events();
      // The listener has to exist before a load starts: `house_interstitial` tells this class
      // about results through the bus, not by return values.
      ads_listener_ = engine::Listening<engine::EventBus>(
          bus, bus.add("PimvelAdsEvent", [this](const engine::Value& event) { on_adsRequest(event); }));
      check_referrer();
    }
  }
  const engine::Value pid = init_params.isObject() ? init_params["pid"] : engine::Value();
  engine::Value event = record({{"action", "initialize"},
                                {"provider", "pimvel"},
                                {"success", initialized},
                                {"ADID", ADID},
                                {"AAID", AAID},
                                {"AppId", engine::to_text(pid)}});
  if (info) event["info"] = *info;
  app_.rt.events().dispatch("lib_ads_event", event);
}

// Asks the server until it has once answered with `success` true, and then records that in a file.
// Any failure leaves the file unwritten, so the question is repeated at the next start that gets
// through `init`.
void lib_ads_pimvel::check_referrer() {
  const auto flag = app_.utils->fileExists(kReferrerFile) ? app_.utils->loadTable(kReferrerFile) : std::nullopt;
  if (flag && flag->isObject() && is_true_flag((*flag)["checked"])) return;
  send_untracked(_AD_REQUEST_URL + "?ref=ref&asku=" + ASKU, [this](const engine::NetAnswer& answer) {
    if (answer.transport_error) return debug("on_referrer_request error: " + answer.error);
    if (!accepted(answer.status)) return debug("on_referrer_request status error: " + std::to_string(answer.status));
    const auto doc = engine::json_decode(answer.body);
    if (!doc || !doc->isObject() || !is_true_flag((*doc)["success"]))
      return debug("on_referrer_request data error: " + engine::excerpt(answer.body));
    engine::Value checked(Json::objectValue);
    checked["checked"] = true;
    app_.utils->saveTable(checked, kReferrerFile);
  });
}

void lib_ads_pimvel::dispatch_interstitial_event(const engine::Value& event) {
  app_.rt.events().dispatch("interstitial_event", event);
}

// Before `init` a load is answered with a failed "preload" event, while a hook without `pid` is
// dropped silently.
void lib_ads_pimvel::load_interstitial(const hook& h) {
  if (!initialized) {
    return dispatch_interstitial_event(
        record({{"action", "preload"}, {"provider", "pimvel"}, {"success", false}, {"info", "not initialized"}}));
  }
  if (h.pid.isNull()) return;
  log_action("interstitial_load");
  if (!interstitial) {
    // Made once, with the `pid` of the first load. Later loads reuse the object and its address,
    // so a different `pid` in their hook is not used.
    interstitial = std::make_unique<house_interstitial>(*this, h.pid);
    interstitial->init();
  }
  // An ad that is ready is kept and reported as success without asking the server again. A load
  // still under way is not caught here: `load_creative` cancels it and starts over.
  if (interstitial->is_ready()) {
    return dispatch_interstitial_event(
        record({{"action", "preload"}, {"provider", "pimvel"}, {"success", true}, {"info", "already loaded"}}));
  }
  interstitial->load_creative(h);
}

void lib_ads_pimvel::show_interstitial(const hook&) {
  if (!interstitial || !interstitial->is_ready()) return;
  log_action("interstitial_show");
  interstitial->show_creative();
}

// Answers twice, by the return value and by an "is_loaded" event, so even a mere query is seen by
// listeners.
bool lib_ads_pimvel::is_interstitial_loaded() {
  const bool ready = interstitial && interstitial->is_ready();
  dispatch_interstitial_event(record({{"action", "is_loaded"}, {"provider", "pimvel"}, {"success", ready}}));
  return ready;
}

void lib_ads_pimvel::onSystemEvent(const std::string&) {}

// The bridge from the house ad's own events to the common ones. Events of other names, providers
// or types are ignored, as is a status without a row in the table, such as "display_error".
void lib_ads_pimvel::on_adsRequest(const engine::Value& event) {
  if (!event.isObject() || engine::to_text(event["name"]) != "PimvelAdsEvent" ||
      engine::to_text(event["provider"]) != "pimvel" || engine::to_text(event["type"]) != "interstitial")
    return;
  struct mapping {
    const char* status;
    const char* action;
    // Unset means the outgoing event has no `success` field: "loaded" gives "preload" with true
    // and "noads" gives "preload" with false, but "clicked" carries none.
    std::optional<bool> success;
    const char* analytics;
  };
  static constexpr mapping kMap[] = {
      {"loaded", "preload", true, "interstitial_loaded"},
      {"noads", "preload", false, "interstitial_noads"},
      {"displayed", "displayed", std::nullopt, "interstitial_displayed"},
      {"clicked", "clicked", std::nullopt, "interstitial_clicked"},
      {"closed", "closed", std::nullopt, "interstitial_closed"},
  };
  const std::string status = engine::to_text(event["status"]);
  for (const mapping& m : kMap) {
    if (status != m.status) continue;
    engine::Value out = record({{"action", m.action}, {"provider", "pimvel"}, {"_event", event}});
    if (m.success) out["success"] = *m.success;
    if (status == "noads" && !event["info"].isNull()) out["info"] = event["info"];
    log_action(m.analytics);
    return dispatch_interstitial_event(out);
  }
}

namespace {

// The "pimvel" entry's `interstitial_params` of the store in the developers' settings, as a hook.
hook developer_hook(app::App& app) {
  // Each early return yields a hook without `pid`, which `load_interstitial` ignores, so the test
  // buttons do no harm without a developers' file.
  hook h;
  const auto text = app.rt.files().read(kDeveloperSettingsFile, engine::Dir::Resource);
  const auto doc = text ? engine::json_decode(*text) : std::nullopt;
  if (!doc || !doc->isObject()) return h;
  const engine::Value& store = (*doc)[app.settings().targetPlatform];
  const engine::Value params = store.isObject() && store["pimvel"].isObject() ? store["pimvel"]["interstitial_params"]
                                                                               : engine::Value();
  if (!params.isObject()) return h;
  h.p = "pimvel";
  h.pid = params["pid"];
  if (params["url_params"].isString()) h.par["url_params"] = params["url_params"];
  return h;
}

}  // namespace

std::shared_ptr<engine::Group> lib_ads_pimvel::test(double x, double y) {
  engine::Runtime& rt = app_.rt;
  auto panel = rt.newGroup();
  panel->x = x;
  panel->y = y;
  const auto button = [&](const char* label, double at, std::function<void()> action) {
    engine::ButtonOptions o;
    o.label = label;
    o.fontSize = 12;
    o.width = 150;
    o.height = 30;
    o.name = label;
    o.onRelease = [action = std::move(action)](engine::ButtonEvent&) { action(); };
    auto b = rt.newButton(panel.get(), std::move(o));
    // The Android look: a light grey bar under the dark label.
    auto bar = rt.newRect(nullptr, 0, 0, 150, 30);
    bar->setFillColor(0.85, 0.85, 0.85);
    b->insert(1, bar);
    b->x = 75;
    b->y = at;
  };
  // The actions read the developers' settings when pressed, not when the panel is built, so no
  // hook has to be kept.
  button("Init", 15, [this] { init(developer_init_params()); });
  button("Load interstitial", 65, [this] { load_interstitial(developer_hook(app_)); });
  button("Show interstitial", 90, [this] { show_interstitial(developer_hook(app_)); });
  button("Interstitial ready", 115,
         [this] { debug(std::string("interstitial ready: ") + (is_interstitial_loaded() ? "true" : "false")); });
  return panel;
}

engine::Value lib_ads_pimvel::developer_init_params() {
  const hook h = developer_hook(app_);
  engine::Value params(Json::objectValue);
  if (!h.pid.isNull()) params["pid"] = h.pid;
  return params;
}

// --- The house interstitial ---

house_interstitial::house_interstitial(lib_ads_pimvel& network, engine::Value id)
    : app_id(std::move(id)), network_(network), app_(network.app()) {}

house_interstitial::~house_interstitial() {
  // The game is going: the view goes with it, without reports to a manager that is going too.
  leaving_ = true;
  // `destroy` leads through `on_destroy` to `view_gone`, which sees `leaving_` and returns before
  // it touches the key flag or sends an event.
  close_view();
}

// Builds the part that creative, template and statistics requests share, so it must run before the
// first load. The values are fixed from here on; what varies per request is appended later.
void house_interstitial::init() {
  const app::Settings& s = app_.settings();
  const engine::DeviceProfile& device = app_.rt.device();
  request_url = network_._AD_REQUEST_URL + "?o=" + query_text(network_.orientation) +
                "&s=" + query_text(s.targetPlatform) + "&aaid=" + network_.AAID +
                "&w=" + engine::format_number(network_.W) + "&h=" + engine::format_number(network_.H) +
                "&a=" + query_text(engine::to_text(app_id)) + "&q=" + query_text(network_.image_suffix) +
                "&app_version=" + query_text(s.app_version) + "&app_version_string=" + query_text(device.appVersion) +
                "&build=" + query_text(device.build);
  if (device.platform == "Android") request_url += "&api=" + std::to_string(device.apiLevel);
}

void house_interstitial::cancel_request() { download_request.reset(); }

// The common end of a broken chain: drops the request and the images still queued, then reports
// "noads". `_is_ready` needs no reset, since `load_creative` cleared it at the start.
void house_interstitial::fail(const std::string& info, const std::string& url, const engine::Value& details) {
  download_request.reset();
  download_queue.clear();
  engine::Value extra = record({{"info", info}, {"details", details}});
  if (!url.empty()) extra["url"] = url;
  notify("noads", extra);
}

// True means that a request was started, not that an ad is there; that comes later as "loaded" or
// "noads".
bool house_interstitial::load_creative(const hook& h) {
  if (!engine::present(app_id)) {
    notify("noads", record({{"info", "Error: missing app_id"}}));
    return false;
  }
  // The old request goes first, so that a late answer cannot feed its data into the new load. The
  // id and sku are cleared as well, or a failure now would be reported under the previous
  // request's id.
  cancel_request();
  download_queue.clear();
  _is_ready = false;
  request_id = engine::Value();
  sku.reset();

  std::string url = request_url;
  if (!network_.installed_packages.empty()) url += "&ia=" + query_text(network_.installed_packages);
  // Appended as it is, without `query_text`, so the hook's text must already be encoded and begin
  // with its own "&".
  if (const engine::Value params = h.get("url_params"); params.isString()) url += params.asString();
  engine::Net& net = app_.rt.net();
  download_request = engine::NetRequest(
      net, net.get(url, [this, url](const engine::NetAnswer& answer) { on_creative_request(answer, url); }));
  return true;
}

void house_interstitial::on_creative_request(const engine::NetAnswer& answer, const std::string& url) {
  if (answer.transport_error) return fail(answer.error);
  if (!accepted(answer.status)) return fail("creative status: " + std::to_string(answer.status), url);
  const auto doc = engine::json_decode(answer.body);
  if (!doc || !doc->isObject() || !is_true_flag((*doc)["success"]))
    return fail("Creative request failed", {}, doc && doc->isObject() ? (*doc)["info"] : engine::Value());
  // Kept beyond this step: the template and image steps read it, and `show_creative` hands it to
  // the view.
  creative_data = (*doc)["assets"];
  request_id = (*doc)["request_id"];
  if (const engine::Value& data = creative_data; data.isObject() && data["sku"].isString()) sku = data["sku"].asString();
  load_template();
}

// Uses the cached template if it is new enough and fetches it otherwise, after which the images
// are queued in both cases.
void house_interstitial::load_template() {
  const engine::Value& data = creative_data;
  const engine::Value name_value = data.isObject() ? data["template"] : engine::Value();
  // The name becomes a file in "xpcache/": only a plain file name will do.
  if (!name_value.isString() || !engine::is_plain_file_name(name_value.asString()))
    return fail("Error: template failed");
  const std::string name = name_value.asString();
  if (app_.utils->fileExists(cache_name(name))) {
    const auto cached = app_.utils->loadTable(cache_name(name));
    const auto version = cached && cached->isObject() ? engine::to_number((*cached)["version"]) : std::nullopt;
    const auto needed = engine::to_number(data["tpl_version"]);
    // A cached version 3 serves a creative that needs 3 or less; one that needs 4 causes a
    // download. If either version is missing or not a number, the template is fetched again.
    if (version && needed && *needed <= *version) return queue_assets();
  }
  const std::string url = request_url + "&tpl=" + query_text(name);
  engine::Net& net = app_.rt.net();
  download_request = engine::NetRequest(net, net.get(url, [this, name, url](const engine::NetAnswer& answer) {
    on_template_request(answer, name, url);
  }));
}

void house_interstitial::on_template_request(const engine::NetAnswer& answer, const std::string& name,
                                             const std::string& url) {
  if (answer.transport_error) return fail(answer.error);
  if (!accepted(answer.status)) return fail("template status: " + std::to_string(answer.status), url);
  const auto doc = engine::json_decode(answer.body);
  const bool good = doc && doc->isObject() && is_true_flag((*doc)["success"]) && (*doc)["template"].isObject();
  // A template that cannot be kept could not be shown either.
  if (!good || !app_.utils->saveTable((*doc)["template"], cache_name(name)))
    return fail("Error: layout template failed", {}, doc && doc->isObject() ? (*doc)["info"] : engine::Value());
  queue_assets();
}

void house_interstitial::queue_assets() {
  const engine::Value& data = creative_data;
  const engine::Value& assets = data["assets"];
  if (!assets.isObject()) return fail("Error: missing assets data");
  const std::string& suffix = network_.image_suffix;
  std::deque<house_asset> queue;
  for (const auto& key : assets.getMemberNames()) {
    const engine::Value& address = assets[key];
    if (!address.isString()) return fail("Error: bad asset data" + engine::to_text(address));
    house_asset asset{last_segment(address.asString()), address.asString()};
    if (!suffix.empty()) {
      const std::string png = suffix + ".png";
      asset.filename = replace_all(asset.filename, ".png", png);
      asset.url = replace_all(asset.url, ".png", png);
    }
    if (!engine::is_plain_file_name(asset.filename)) return fail("Error: bad asset data" + asset.url);
    // A cached image is recognised by its name alone, so a changed picture needs a new name to be
    // fetched. If all are there, the queue is empty and `next_download` reports "loaded" at once.
    if (!app_.utils->fileExists(cache_name(asset.filename))) queue.push_back(std::move(asset));
  }
  download_queue = std::move(queue);
  next_download();
}

// Fetches one image per call; `on_asset` calls it again after each success, and the empty queue is
// the end of the load.
void house_interstitial::next_download() {
  if (download_queue.empty()) {
    download_request.reset();
    // Set before the event goes out, so that a listener answering "loaded" with a show finds the
    // ad ready.
    _is_ready = true;
    notify("loaded");
    return;
  }
  // A copy, not a reference: `pop_front` destroys the element, and the callback needs it later.
  const house_asset asset = download_queue.front();
  download_queue.pop_front();
  const std::string url = network_.scheme + asset.url;
  // Fetched under a temporary name (which the next start clears, should a kill leave it) and kept only
  // once status and content type passed.
  const std::filesystem::path folder = app_.rt.files().root(engine::Dir::Documents) / kHouseCacheFolder;
  engine::Net& net = app_.rt.net();
  download_request = engine::NetRequest(
      net, net.download(url, folder, engine::temporary_name(asset.filename),
                        [this, asset, url](const engine::NetAnswer& answer) { on_asset(answer, asset, url); }));
}

// An image enters the cache under its real name after it has passed all the checks, since
// `queue_assets` would take any file of that name as good. One failing image ends the whole load.
void house_interstitial::on_asset(const engine::NetAnswer& answer, const house_asset& asset, const std::string& url) {
  std::error_code ec;
  const auto remove_part = [&] {
    if (!answer.file.empty()) std::filesystem::remove(answer.file, ec);
  };
  if (answer.transport_error) return fail(answer.error);
  if (!accepted(answer.status)) {
    remove_part();
    return fail("asset status: " + std::to_string(answer.status), url);
  }
  const std::string type = answer.header("Content-Type");
  // An exact comparison: a type with parameters behind it, such as "image/png; x=1", is refused.
  if (type != "image/png") {
    remove_part();
    return fail("asset content_type error: " + type, url);
  }
  if (!answer.file.empty() && !engine::is_picture_file(answer.file)) {
    remove_part();
    return fail("asset is no picture", url);
  }
  // A 304 brings no body: without a file the image is not there.
  const std::filesystem::path kept = app_.rt.files().root(engine::Dir::Documents) / kHouseCacheFolder / asset.filename;
  // Both names lie in the same folder, so this is a plain rename and no half-written file appears
  // under the final name. If it fails, the message below still shows the status, which may then be
  // 200.
  if (!answer.file.empty()) std::filesystem::rename(answer.file, kept, ec);
  if (answer.file.empty() || ec) {
    remove_part();
    return fail("asset status: " + std::to_string(answer.status), url);
  }
  next_download();
}

void house_interstitial::show_creative() {
  if (!_is_ready) return notify("display_error", record({{"info", "Creative not ready"}}));
  // Used up before anything can fail, so a show that ends in "display_error" also needs a new
  // load.
  _is_ready = false;
  // Closing moves an old view into `closed_view_`, and the reset after it frees that view. In the
  // other order the view just closed would be held until the next show.
  close_view();
  closed_view_.reset();

  const engine::Value name = creative_data.isObject() ? creative_data["template"] : engine::Value();
  // Checked again because time has passed since the load, and the cached file may have gone in
  // between.
  if (!name.isString() || !engine::is_plain_file_name(name.asString()) ||
      !app_.utils->fileExists(cache_name(name.asString())))
    return notify("display_error", record({{"info", "Creative data error"}}));
  const engine::Value layout = app_.utils->loadTable(cache_name(name.asString())).value_or(engine::Value());
  view = new_creative_view(app_, creative_data, layout);
  if (!view) return notify("display_error", record({{"info", "Creative creation error"}}));

  // The view has the keys until it goes, however it goes.
  app_.KEY_EVENT_BLOCKED = true;
  // Serves for comparison in `view_gone` and is not dereferenced, so it may outlast the view.
  const creative_view* shown = view.get();
  view->on_close = [this, shown](bool clicked) { view_gone(shown, clicked); };
  // The view's own handler is moved into the new one and runs first; simply assigning would lose
  // it.
  view->on_destroy = [this, shown, own = std::move(view->on_destroy)](app::SceneObject& object) {
    if (own) own(object);
    view_gone(shown, false);
  };
  const engine::Screen& screen = app_.rt.screen();
  view->group->x = screen.contentWidth / 2;
  view->group->y = screen.contentHeight / 2;
  app_.rt.stage().insert(view->group);
  notify("displayed");
  // The data belongs to this one show. `sku` and `request_id` are separate fields and stay, as a
  // later "clicked" report needs them.
  creative_data = engine::Value();
}

// Both `on_close` and `on_destroy` lead here, and the first to arrive wins: it moves `view` away,
// so the second fails this test. A click followed by the destroy thus gives one "clicked" and one
// "closed". A late call from an earlier view is ignored too.
void house_interstitial::view_gone(const creative_view* gone, bool clicked) {
  if (!view || view.get() != gone) return;
  // The view may be in its own close or destroy: keep it alive until the next show.
  closed_view_ = std::move(view);
  if (leaving_) return;
  // The keys are released before the events, so a listener that reacts to "closed" finds them free
  // again.
  app_.KEY_EVENT_BLOCKED = false;
  if (clicked) notify("clicked");
  notify("closed");
}

void house_interstitial::close_view() {
  if (view) view->destroy();  // its on_destroy reports the close
}

void house_interstitial::notify(const std::string& status, const engine::Value& extra) {
  engine::Value event = record({{"name", "PimvelAdsEvent"},
                                {"type", "interstitial"},
                                {"provider", "pimvel"},
                                {"status", status},
                                {"request_id", request_id}});
  // The null test in the loop is not enough to protect these names: `record` drops a null
  // `request_id`, and an extra of that name could then fill the gap.
  static constexpr const char* kOwn[] = {"name", "type", "provider", "status", "request_id"};
  if (extra.isObject()) {
    for (const auto& key : extra.getMemberNames()) {
      const bool own = std::find(std::begin(kOwn), std::end(kOwn), key) != std::end(kOwn);
      if (!own && event[key].isNull()) event[key] = extra[key];
    }
  }
  app_.rt.events().dispatch("PimvelAdsEvent", event);
  notify_ad_server(status);
}

// The server hears of three statuses; failures and closes stay inside the app. A click for request
// 42 adds "&cn=clicked&rid=42" and, if the creative named a sku, that sku enciphered.
void house_interstitial::notify_ad_server(const std::string& status) {
  if (status != "loaded" && status != "displayed" && status != "clicked") return;
  std::string url = request_url + "&cn=" + query_text(status) + "&rid=" + query_text(engine::to_text(request_id));
  if (status == "clicked" && sku) url += "&asku=" + network_.encipher(*sku);
  // Captures the network, not `this`: the network holds the request, which may still be running
  // when this object is gone.
  network_.send_untracked(url, [&network = network_](const engine::NetAnswer& answer) {
    if (answer.transport_error) return network.debug("on_stats_request error: " + answer.error);
    network.debug("on_stats_request result: " + engine::excerpt(answer.body, 200) + " (code: " +
                  std::to_string(answer.status) + ")");
  });
}

}  // namespace ads
