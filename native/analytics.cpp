#include "native/analytics.hpp"

#include <cstdint>
#include <fstream>

namespace native {

namespace {
constexpr std::uintmax_t kLogFileLimit = 1 << 20;
}  // namespace

AnalyticsClient::AnalyticsClient(std::string name, std::optional<std::filesystem::path> log_file)
    : name_(std::move(name)), log_file_(std::move(log_file)) {}

void AnalyticsClient::record(const char* call, engine::Value arguments) {
  engine::Value entry = arguments.isObject() ? std::move(arguments) : engine::Value(Json::objectValue);
  entry["client"] = name_;
  entry["call"] = call;
  if (log_file_) {
    // A report for people to read, so a lost line is no loss to the game; started afresh once it has
    // grown past the limit, so that a long-lived install cannot fill the disk with it.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(*log_file_, ec);
    const std::ios::openmode mode = !ec && size > kLogFileLimit ? std::ios::trunc : std::ios::app;
    std::ofstream out(*log_file_, mode | std::ios::binary);
    if (out) out << engine::json_encode(entry) << '\n';
  }
  if (sent_.size() == kKeptCalls) sent_.pop_front();
  sent_.push_back(std::move(entry));
}

namespace {
engine::Value object() { return engine::Value(Json::objectValue); }
}  // namespace

GoogleAnalytics::GoogleAnalytics(const std::string& appName, const std::string& gaId,
                                 std::optional<std::filesystem::path> log_file)
    : AnalyticsClient("google_analytics", std::move(log_file)) {
  engine::Value a = object();
  a["appName"] = appName;
  a["gaId"] = gaId;
  record("init", std::move(a));
}

void GoogleAnalytics::logEvent(const std::string& category, const std::string& action, const std::string& label) {
  engine::Value a = object();
  a["category"] = category;
  a["action"] = action;
  a["label"] = label;
  record("logEvent", std::move(a));
}

void GoogleAnalytics::logScreenName(const std::string& name) {
  engine::Value a = object();
  a["screen"] = name;
  record("logScreenName", std::move(a));
}

FirebaseAnalytics::FirebaseAnalytics(std::optional<std::filesystem::path> log_file)
    : AnalyticsClient("firebase_analytics", std::move(log_file)) {
  record("init", object());
}

void FirebaseAnalytics::setDebugMode(bool on) {
  engine::Value a = object();
  a["on"] = on;
  record("setDebugMode", std::move(a));
}

void FirebaseAnalytics::logEvent(const std::string& name, const engine::Value& params) {
  engine::Value a = object();
  a["name"] = name;
  a["params"] = params;
  record("logEvent", std::move(a));
}

void FirebaseAnalytics::logError(const std::string& text) {
  engine::Value a = object();
  a["text"] = text;
  record("logError", std::move(a));
}

void FirebaseAnalytics::setScreenName(const std::string& name) {
  engine::Value a = object();
  a["screen"] = name;
  record("setScreenName", std::move(a));
}

GameAnalytics::GameAnalytics(std::optional<std::filesystem::path> log_file)
    : AnalyticsClient("gameanalytics", std::move(log_file)) {}

void GameAnalytics::configure(const engine::Value& options) {
  engine::Value a = object();
  a["options"] = options;
  record("configure", std::move(a));
}

void GameAnalytics::init(const std::string& game_key, const std::string& secret_key, const std::string& build_name) {
  engine::Value a = object();
  a["game_key"] = game_key;
  a["secret_key"] = secret_key;
  a["build_name"] = build_name;
  record("init", std::move(a));
}

void GameAnalytics::addEvent(const std::string& category, const engine::Value& event) {
  engine::Value a = object();
  a["category"] = category;
  a["event"] = event;
  record("addEvent", std::move(a));
}

}  // namespace native
