#pragma once
// Desktop stand-ins for the three analytics clients a phone build reports to. Given a log file, each
// appends every call it is sent to it as one JSON line, so a person can see what a build would report;
// the file starts afresh once it has passed 1 MiB. Only a regular file is written: never through a
// link, never into a pipe. Each also keeps its newest calls in memory, in
// order, so tests can read them back.
#include <cstddef>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/json.hpp"

namespace native {

class AnalyticsClient {
 public:
  AnalyticsClient(const AnalyticsClient&) = delete;
  AnalyticsClient& operator=(const AnalyticsClient&) = delete;
  virtual ~AnalyticsClient() = default;

  // How many calls sent() keeps: older ones are dropped, so a long session stays small.
  static constexpr std::size_t kKeptCalls = 1000;
  // The newest calls, oldest first, each {"client", "call", ...the call's arguments}.
  const std::deque<engine::Value>& sent() const { return sent_; }
  const std::string& client_name() const { return name_; }

 protected:
  AnalyticsClient(std::string name, std::optional<std::filesystem::path> log_file);
  void record(const char* call, engine::Value arguments);

 private:
  std::string name_;
  std::optional<std::filesystem::path> log_file_;
  std::deque<engine::Value> sent_;
};

// Web analytics: started with the app's name and tracking id; events are three texts.
class GoogleAnalytics : public AnalyticsClient {
 public:
  GoogleAnalytics(const std::string& appName, const std::string& gaId,
                  std::optional<std::filesystem::path> log_file = {});
  void logEvent(const std::string& category, const std::string& action, const std::string& label);
  void logScreenName(const std::string& name);
};

// App analytics: named events with a table of parameters, error texts and screen names.
class FirebaseAnalytics : public AnalyticsClient {
 public:
  explicit FirebaseAnalytics(std::optional<std::filesystem::path> log_file = {});
  void setDebugMode(bool on);
  void logEvent(const std::string& name, const engine::Value& params);
  void logError(const std::string& text);
  void setScreenName(const std::string& name);
};

// Game analytics: configured, then started with its keys; events are added under a category.
class GameAnalytics : public AnalyticsClient {
 public:
  explicit GameAnalytics(std::optional<std::filesystem::path> log_file = {});
  void configure(const engine::Value& options);
  void init(const std::string& game_key, const std::string& secret_key, const std::string& build_name);
  void addEvent(const std::string& category, const engine::Value& event);
};

}  // namespace native
