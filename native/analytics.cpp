#include "native/analytics.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "engine/files.hpp"

namespace native {

namespace {

constexpr std::uintmax_t kLogFileLimit = 1 << 20;

// Appends one line to the log, which must be a regular file of our own: a link is never followed (it
// could lead out of the documents directory), and a pipe or a device is left alone, without waiting.
// Past the limit the file starts afresh through a temporary file renamed over it, as state files are
// written, so nothing the name might point to is truncated.
void append_line(const std::filesystem::path& file, const std::string& line) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return;
    if (static_cast<std::uintmax_t>(st.st_size) > kLogFileLimit) {
      engine::write_file_atomic(file, line);
      return;
    }
  }
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) engine::write_all(fd, line);
  ::close(fd);
}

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
    append_line(*log_file_, engine::json_encode(entry) + '\n');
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
