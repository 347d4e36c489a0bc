// The analytics facade and the handler of errors that escape a callback.
#include <algorithm>

#include "app/console.hpp"
#include "app/load_save.hpp"
#include "app/log.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "engine/files.hpp"

namespace app {
namespace {

// Sends events, screen names and errors to as many as three reporting services, each held in a
// pointer that stays null until its init function has accepted the settings. The log functions
// test those pointers, so a service that is not set up is skipped and does not get the event
// later. Errors that escape a callback arrive through a handler installed on the runtime, go out
// as an event of category "errors" and, with debug enabled, are also printed. A countdown then
// decides what the runtime is told.
constexpr std::size_t kNameBytes = 40;
constexpr std::size_t kValueBytes = 100;

// The first test guards the second: settings() is not reached while pimvel_settings tests false,
// and logging then simply returns false.
bool shows_ads(const App& app) { return app.pimvel_settings && is_true(app.settings().showAds); }

bool non_empty(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

// Read when a service is built, so switching analytics_log_to_file afterwards does not change
// where an existing service writes.
std::optional<std::filesystem::path> Utils::analytics_log_file() const {
  if (!analytics_log_to_file) return std::nullopt;
  return app_.rt.files().path("analytics.log", engine::Dir::Documents);
}

bool Utils::init_google_analytics() {
  const Settings& s = app_.settings();
  if (!is_true(s.showAds) || !non_empty(s.gaId) || !is_true(s.google_analytics)) return false;
  debug_log(app_, "UTILS", "init_google_analytics");
  // A repeated call keeps the existing tracker and still returns true. gaId can be dereferenced
  // because non_empty has already ruled out an absent one.
  if (!google_analytics_)
    google_analytics_ = std::make_unique<native::GoogleAnalytics>(s.appName, *s.gaId, analytics_log_file());
  return true;
}

bool Utils::init_firebase_analytics() {
  const Settings& s = app_.settings();
  if (!is_true(s.showAds) || !is_true(s.google_firebase)) return false;
  debug_log(app_, "UTILS", "init_firebase");
  // The simulator has no native side to report through.
  if (app_.rt.device().environment != "simulator" && s.orvaneEnterprise && !firebase_analytics_) {
    firebase_analytics_ = std::make_unique<native::FirebaseAnalytics>(analytics_log_file());
    firebase_analytics_->setDebugMode(s.debug);
  }
  // True means that the settings allow Firebase, not that the object exists: in the simulator, or
  // without orvaneEnterprise, the pointer stays null and the log functions pass it by.
  return true;
}

bool Utils::init_gameanalytics(const std::string& scene_manager_name) {
  const Settings& s = app_.settings();
  // showAds is not consulted here, so two keys are enough to start the service; log() tests
  // showAds for each event instead.
  if (!non_empty(s.gameanalytics_game_key) || !non_empty(s.gameanalytics_secret_key)) return false;
  // The first successful call fixes the options. A later one with another scene manager name
  // returns true and changes nothing.
  if (gameanalytics_) return true;
  engine::Value options(Json::objectValue);
  options["debug"] = s.debug;
  options["runInSimulator"] = true;
  options["sceneManager"] = scene_manager_name.empty() ? "legacy" : scene_manager_name;
  options["submitSystemInfo"] = true;
  options["submitUnhandledErrors"] = true;
  options["useVendorIdentifier"] =
      s.targetPlatform == "itunes" && is_true(s.ios_use_vendor_identifier_for_gameanalytics);
  gameanalytics_ = std::make_unique<native::GameAnalytics>(analytics_log_file());
  gameanalytics_->configure(options);
  gameanalytics_->init(*s.gameanalytics_game_key, *s.gameanalytics_secret_key, s.app_version);
  return true;
}

// Only null gives no text. Callers dereference the result directly, so they must rule null out or
// replace it first.
std::optional<std::string> Utils::firebase_prep_string(const engine::Value& value, bool is_name) const {
  if (value.isNull()) return std::nullopt;
  std::string text = text_form(value);
  std::replace(text.begin(), text.end(), '\n', ' ');
  // The min keeps resize from padding short text with zero bytes: a 55-byte name is cut to 40, a
  // 12-byte one stays at 12.
  text.resize(std::min(text.size(), is_name ? kNameBytes : kValueBytes));
  debug_log(app_, "UTILS", "firebase_prep_string: " + text);
  return text;
}

bool Utils::logEvent(const std::optional<std::string>& category, const engine::Value& action,
                     const engine::Value& label) {
  if (!shows_ads(app_)) return false;
  if (!category || action.isNull()) return false;
  const std::string action_text = text_form(action);
  const std::string label_text = text_form(label);  // "nil" when absent
  debug_log(app_, "UTILS", "logEvent analytics category : " + *category + " " + action_text + " " + label_text);

  if (google_analytics_) google_analytics_->logEvent(*category, action_text, label_text);

  const bool table = action.isObject() || action.isArray();
  if (table) print_r(action, "## logEvent: " + *category);

  if (firebase_analytics_) {
    if (*category == "errors") {
      // The label itself is tested, since label_text would add the word "nil" to the error.
      firebase_analytics_->logError(label.isNull() ? action_text : action_text + " " + label_text);
    } else if (table) {
      engine::Value params(Json::objectValue);
      for_each_entry(action, [&](const std::string& key, const engine::Value& value) {
        if (value.isNull()) return;  // an absent entry: nothing to send
        const std::string name = *firebase_prep_string(key, true);
        // Numbers and booleans keep their type; everything else is sent as text of at most 100
        // bytes.
        params[name] = value.isBool() || value.isNumeric() ? value : engine::Value(*firebase_prep_string(value, false));
      });
      firebase_analytics_->logEvent(*category, params);
    } else {
      engine::Value params(Json::objectValue);
      const std::string name = *firebase_prep_string(action, true);
      // The action becomes the parameter's name and the label its value: action "open" without a
      // label sends open = "not_set".
      params[name] = *firebase_prep_string(label.isNull() ? engine::Value("not_set") : label, false);
      firebase_analytics_->logEvent(*category, params);
    }
  }
  return true;
}

bool Utils::logScreen(const std::optional<std::string>& name) {
  if (!shows_ads(app_) || !name) return false;
  debug_log(app_, "UTILS", "logScreen analytics screen_name : " + *name);
  if (google_analytics_) google_analytics_->logScreenName(*name);
  if (firebase_analytics_) firebase_analytics_->setScreenName(*name);
  return true;
}

bool Utils::log(const engine::Value& event, const std::optional<std::string>& category) {
  if (!shows_ads(app_) || !gameanalytics_) return false;
  // The object test must come first, because looking up a key in a JSON value of another type is
  // an error in JsonCpp.
  if (!event.isObject() || event["event_id"].isNull()) return false;
  gameanalytics_->addEvent(category.value_or("design"), event);
  return true;
}

// --- Errors that escape a callback ---

void Utils::handleErrors(bool stop) {
  if (!app_.console) {
    // Made in release builds too; it shows nothing unless a debug build prints an error into it.
    app_.debug_console = std::make_unique<DebugConsole>(app_);
    ConsoleParams params;
    params.font_size = 6;
    app_.debug_console->start(params);
    // debug_console owns the object and this is only a pointer to it, so the two must be replaced
    // together.
    app_.console = app_.debug_console.get();
  }
  if (stop) {
    app_.rt.set_error_handler(nullptr);
    handling_errors_ = false;
    return;
  }
  // The handler captures this, so it has to be cleared with handleErrors(true) before these
  // services are destroyed.
  app_.rt.set_error_handler(
      [this](const std::string& message, const std::string& trace) { return on_unhandled_error(message, trace); });
  handling_errors_ = true;
}

bool Utils::on_unhandled_error(const std::string& message, const std::string& trace) {
  logEvent("errors", "errorMessage: " + message, "stackTrace: " + trace);
  if (!debug_enabled(app_)) return true;  // release builds carry on with whatever state they have

  const std::string lines[] = {
      "-- RUNTIME ERROR ( " + std::to_string(error_counter_) + " ) " + std::string(43, '-'),
      message,
      trace,
      std::string(63, '-'),
  };
  for (const std::string& line : lines) {
    if (app_.console) app_.console->add_text(line, true);
    else app_.rt.log(line);
  }
  // Reached only with debug enabled. The counter runs down to -1: starting from 2, the first three
  // errors return true and the fourth returns false, as do those after it.
  if (error_counter_ >= 0) {
    --error_counter_;
    return true;
  }
  return false;
}

}  // namespace app
