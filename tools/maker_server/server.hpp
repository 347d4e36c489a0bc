#pragma once
// The stand-in of the maker's servers: HTTPS on 127.0.0.1, answers from a fixture folder, per-route
// faults, and a record of every request. Tests start it in-process; `maker_server` runs it alone.
//
// Faults are set per path; "PATH?KEY" applies only to requests of that path whose query has KEY and
// is tried first (so "/pimvel_xp.php?tpl" reaches only the template requests).
//
// Fixtures: "routes.json" in the fixture folder maps a path to its candidate files, tried in order;
// "{key}" in a candidate is the request's query value of that key, which must be present and a plain
// name, else the candidate is skipped; {"when": ["key", ...], "file": ...} applies only when those keys
// are present. A path without a route is served from "static/" plus the path. Nothing found: 404.
#include <json/json.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace maker_server {

// How one route misbehaves. Empty fields keep the normal answer.
struct Fault {
  std::optional<int> status;
  std::optional<std::string> body;
  std::optional<std::string> contentType;
  double delayMs = 0;          // before answering
  std::string redirect;        // answer 302 with this Location
  std::size_t hugeBytes = 0;   // answer a body this long (chunked, no length given)
  bool cutShort = false;       // announce the whole body, send half of it, close the connection
  bool close = false;          // close the connection after the status line and headers
};

// A fault from its JSON form: {"status", "body", "content_type", "delay_ms", "redirect", "huge_bytes",
// "cut_short", "close"}; fields of the wrong type are ignored.
Fault fault_from_json(const Json::Value& value);

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;                      // 0: any free port
  std::filesystem::path fixtures = MAKER_SERVER_FIXTURES;
  std::filesystem::path scenario;    // {"routes": {PATH: FAULT, ...}}; empty: none
  std::filesystem::path requestLog;  // JSON lines appended; empty: none
  // A given certificate (PEM files); all empty: a throw-away CA and certificate made at start.
  std::filesystem::path certFile, keyFile, caFile;
  std::filesystem::path workDir;     // where the throw-away CA file goes; empty: a fresh temporary folder
  // Advertising ids whose identity values (`aaid`, `asku`) the server deciphers, besides those listed in
  // "house/advertising_ids.json" of the fixtures.
  std::vector<std::string> advertisingIds;
};

struct RequestRecord {
  std::string path;
  std::vector<std::pair<std::string, std::string>> query;    // in their order, as sent (not decoded)
  std::vector<std::pair<std::string, std::string>> headers;
  // The identity values deciphered with a known advertising id: {"aaid", plain}, {"asku", plain}.
  std::vector<std::pair<std::string, std::string>> plain;
  std::string value(const std::string& key) const;            // the first query value of `key`, or ""
};

// The JSON line of a request: {"path", "query": [[key, value], ...], "headers": {name: value}}, and
// "plain": {key: value} when identity values were deciphered.
std::string to_json_line(const RequestRecord& record);

class Server {
 public:
  explicit Server(ServerOptions options = {});
  ~Server();  // stops
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and serves on a background thread; throws when it cannot.
  void start();
  void stop();

  int port() const;
  std::string address() const;  // "127.0.0.1:PORT"
  const std::filesystem::path& ca_file() const;

  void set_fault(const std::string& path, Fault fault);
  void clear_faults();
  std::vector<RequestRecord> requests() const;
  // The requests of one path, in their order.
  std::vector<RequestRecord> requests(const std::string& path) const;
  // The requests so far, forgotten here: a long run's record does not grow without end.
  std::vector<RequestRecord> take_requests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace maker_server
