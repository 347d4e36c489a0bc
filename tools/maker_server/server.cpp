/*
 * Answers GET requests over TLS from a folder of fixtures, records each one, and can spoil answers
 * on demand. start() gathers credentials, scenario, ids and log, binds the port, then listens on a
 * thread of its own. Each request passes through Impl::handle, which records it and copies its
 * fault under the mutex, then builds the answer without the lock. Callers change faults and read
 * the records through methods that take the same mutex. The destructor calls stop(), which joins
 * the thread before the state goes.
 */
#include "tools/maker_server/server.hpp"

#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tools/maker_server/certificates.hpp"
#include "tools/maker_server/identity.hpp"

namespace maker_server {

namespace fs = std::filesystem;

namespace {

// Slashes are not among the accepted characters, so a name stays a single path segment; "." and
// ".." are made of accepted characters and need their own test. The cast matters because isalnum
// is undefined for negative values.
bool plain_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
  return true;
}

// An empty file gives an empty string, which callers can tell from a file that is missing or
// cannot be opened.
std::optional<std::string> read_file(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The JSON text "null" gives a present null value, while malformed text gives no value.
std::optional<Json::Value> parse_json(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::istringstream in(text);
  std::string errors;
  if (!Json::parseFromStream(builder, in, &value, &errors)) return std::nullopt;
  return value;
}

// The comparison is case-sensitive: ".PNG" is sent as text/plain.
std::string content_type_of(const fs::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".json") return "application/json";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".html" || ext == ".shtml") return "text/html";
  return "text/plain";
}

// The query as sent: "a=1&b=2" in order, values left encoded.
std::vector<std::pair<std::string, std::string>> split_query(const std::string& target) {
  std::vector<std::pair<std::string, std::string>> query;
  const auto mark = target.find('?');
  if (mark == std::string::npos) return query;
  std::string rest = target.substr(mark + 1);
  rest = rest.substr(0, rest.find('#'));
  std::size_t begin = 0;
  while (begin <= rest.size()) {
    // min turns "no further &" into the end of the text; begin then moves past the size and the
    // loop ends. "a=1&&b" gives (a, 1) and (b, empty), the empty part being skipped.
    const std::size_t end = std::min(rest.find('&', begin), rest.size());
    const std::string part = rest.substr(begin, end - begin);
    if (!part.empty()) {
      const auto eq = part.find('=');
      // Only the first "=" separates, so Base64 padding survives: "aaid=TQ==" gives the value
      // "TQ==".
      query.emplace_back(part.substr(0, eq), eq == std::string::npos ? "" : part.substr(eq + 1));
    }
    begin = end + 1;
  }
  return query;
}

// Tells a key sent with an empty value from an absent one, which RequestRecord::value cannot.
bool has_key(const RequestRecord& request, const std::string& key) {
  return std::any_of(request.query.begin(), request.query.end(), [&](const auto& kv) { return kv.first == key; });
}

// "ads/settings_{store}.json" with the query's values; empty when a key is absent or not a plain name.
std::string expand(const std::string& pattern, const RequestRecord& request) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern[i] != '{') {
      out += pattern[i++];
      continue;
    }
    const auto close = pattern.find('}', i);
    if (close == std::string::npos) return {};
    const std::string key = pattern.substr(i + 1, close - i - 1);
    // With store=abc the pattern above becomes "ads/settings_abc.json". Only the values from the
    // query are checked; the fixed text of the pattern is used as written.
    if (!has_key(request, key) || !plain_name(request.value(key))) return {};
    out += request.value(key);
    i = close + 1;
  }
  return out;
}

// "when": absent, a key, or a list of keys that must all be in the query.
bool has_keys(const Json::Value& when, const RequestRecord& request) {
  // An empty list is satisfied by any request, while a number or an object is satisfied by none.
  if (when.isNull()) return true;
  if (when.isString()) return has_key(request, when.asString());
  if (!when.isArray()) return false;
  return std::all_of(when.begin(), when.end(),
                     [&](const Json::Value& key) { return key.isString() && has_key(request, key.asString()); });
}

// The fixture file answering `request`, or nothing.
std::optional<fs::path> fixture_for(const fs::path& root, const RequestRecord& request) {
  Json::Value routes;
  // The table is read again for each request, so edits take effect while the server runs. If it is
  // missing or malformed, the lookup falls through to the static files.
  if (const auto text = read_file(root / "routes.json")) routes = parse_json(*text).value_or(Json::Value());
  std::error_code ec;
  if (routes.isObject() && routes.isMember(request.path) && routes[request.path].isArray()) {
    // The first candidate whose file exists wins, so narrower ones with "when" belong ahead of
    // general ones. A candidate that does not apply leaves the pattern empty and is passed over.
    for (const auto& candidate : routes[request.path]) {
      std::string pattern;
      if (candidate.isString()) {
        pattern = candidate.asString();
      } else if (candidate.isObject() && candidate["file"].isString() && has_keys(candidate["when"], request)) {
        pattern = candidate["file"].asString();
      }
      const std::string file = expand(pattern, request);
      if (!file.empty() && fs::is_regular_file(root / file, ec)) return root / file;
    }
    // A path listed in the table does not fall back to the static folder.
    return std::nullopt;
  }
  // Static assets: every segment of the path must be a plain name.
  fs::path file = root / "static";
  std::istringstream segments(request.path);
  bool any = false;
  for (std::string segment; std::getline(segments, segment, '/');) {
    // The leading slash and doubled slashes give empty segments: "/img//a.png" becomes
    // static/img/a.png. A bare "/" leaves `any` false and finds nothing.
    if (segment.empty()) continue;
    if (!plain_name(segment)) return std::nullopt;
    file /= segment;
    any = true;
  }
  if (any && fs::is_regular_file(file, ec)) return file;
  return std::nullopt;
}

std::string json_line(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  // Without indentation the writer puts the whole value on one line, as a log with one record per
  // line needs.
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

}  // namespace

// The first of several equal keys wins. Absent and empty both give an empty string.
std::string RequestRecord::value(const std::string& key) const {
  for (const auto& [k, v] : query)
    if (k == key) return v;
  return {};
}

std::string to_json_line(const RequestRecord& record) {
  Json::Value line(Json::objectValue);
  line["path"] = record.path;
  // Pairs in an array keep the order and any repeated keys. The headers below go into an object,
  // where a repeated name keeps its last value.
  Json::Value query(Json::arrayValue);
  for (const auto& [k, v] : record.query) {
    Json::Value pair(Json::arrayValue);
    pair.append(k);
    pair.append(v);
    query.append(pair);
  }
  line["query"] = query;
  Json::Value headers(Json::objectValue);
  for (const auto& [k, v] : record.headers) headers[k] = v;
  line["headers"] = headers;
  if (!record.plain.empty()) {
    Json::Value plain(Json::objectValue);
    for (const auto& [k, v] : record.plain) plain[k] = v;
    line["plain"] = plain;
  }
  return json_line(line);
}

// A field counts only when its JSON type fits; otherwise the default in Fault stands. A status of
// "500" in quotes is therefore ignored, and a delay of -5 becomes 0.
Fault fault_from_json(const Json::Value& v) {
  Fault f;
  if (!v.isObject()) return f;
  if (v["status"].isInt()) f.status = v["status"].asInt();
  if (v["body"].isString()) f.body = v["body"].asString();
  if (v["content_type"].isString()) f.contentType = v["content_type"].asString();
  if (v["delay_ms"].isNumeric()) f.delayMs = std::max(0.0, v["delay_ms"].asDouble());
  if (v["redirect"].isString()) f.redirect = v["redirect"].asString();
  if (v["huge_bytes"].isUInt64()) f.hugeBytes = static_cast<std::size_t>(v["huge_bytes"].asUInt64());
  if (v["cut_short"].isBool()) f.cutShort = v["cut_short"].asBool();
  if (v["close"].isBool()) f.close = v["close"].asBool();
  return f;
}

// A non-null `http` marks a server that has been set up. `made_dir` is set only for a temporary
// folder made by start(), which the destructor then removes. The ids are filled before the
// listening thread starts and only read afterwards, so they need no lock.
struct Server::Impl {
  ServerOptions options;
  Credentials credentials;
  fs::path ca_file, made_dir;
  std::unique_ptr<httplib::SSLServer> http;
  std::thread thread;
  int port = 0;
  mutable std::mutex mutex;  // faults, requests, the log
  std::map<std::string, Fault> faults;
  std::vector<RequestRecord> requests;
  std::ofstream log;
  std::vector<std::string> advertising_ids;  // passphrases of the identity values

  const Fault* fault_for(const RequestRecord& record) const;
  void handle(const httplib::Request& req, httplib::Response& res);
};

// A fault stored under "path?key" comes before one for the bare path, and with several such keys
// the query's order decides. The pointer leads into the map, so the caller must hold the mutex
// while using it.
const Fault* Server::Impl::fault_for(const RequestRecord& record) const {
  for (const auto& [key, value] : record.query)
    if (const auto it = faults.find(record.path + "?" + key); it != faults.end()) return &it->second;
  const auto it = faults.find(record.path);
  return it == faults.end() ? nullptr : &it->second;
}

void Server::Impl::handle(const httplib::Request& req, httplib::Response& res) {
  RequestRecord record;
  record.path = req.path;
  record.query = split_query(req.target);
  // httplib adds these four entries itself; they were not sent by the client.
  for (const auto& [k, v] : req.headers)
    if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" && k != "LOCAL_PORT")
      record.headers.emplace_back(k, v);
  // Deciphering may try many ids, so it is done before the lock is taken. A value that no id opens
  // is simply left out of `plain`.
  for (const char* key : {"aaid", "asku"})
    if (const std::string sent = record.value(key); !sent.empty())
      if (auto plain = decipher_with_known_ids(sent, advertising_ids)) record.plain.emplace_back(key, std::move(*plain));
  Fault fault;
  {
    // The record is stored and flushed to the log before any delay or answer, so a client that has
    // its answer can count on finding it there. The fault is copied so that a long delay does not
    // block other requests or set_fault.
    std::lock_guard lock(mutex);
    requests.push_back(record);
    if (log.is_open()) {
      log << to_json_line(record) << '\n';
      log.flush();
    }
    if (const Fault* found = fault_for(record)) fault = *found;
  }
  if (fault.delayMs > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(fault.delayMs));
  // A redirect needs no fixture, and the fault's other fields apart from status and the delay
  // already served are ignored.
  if (!fault.redirect.empty()) {
    res.status = fault.status.value_or(302);
    res.set_header("Location", fault.redirect);
    return;
  }

  const auto file = fixture_for(options.fixtures, record);
  // A body from the fault replaces the fixture's, yet the fixture still supplies the content type
  // unless the fault names one.
  std::string body = fault.body ? *fault.body : file ? read_file(*file).value_or("") : "not found\n";
  const std::string type = fault.contentType ? *fault.contentType : file ? content_type_of(*file) : "text/plain";
  // A forced body counts as found: a fault with only a body on an unknown path answers 200, not
  // 404.
  res.status = fault.status.value_or(file || fault.body ? 200 : 404);
  if (res.status == 204 || res.status == 304) {
    // These answers carry no body; one sent anyway would be read as the connection's next answer.
    res.set_header("Content-Type", type);
    return;
  }

  if (fault.hugeBytes > 0) {
    const std::size_t total = fault.hugeBytes;
    // The same 64 KiB block is sent again and again, so memory use does not grow with the size
    // asked for. For 100000 bytes that is 65536, then 34464, then done.
    res.set_chunked_content_provider(type, [total](std::size_t offset, httplib::DataSink& sink) {
      static const std::string chunk(64 * 1024, 'x');
      if (offset >= total) {
        sink.done();
        return true;
      }
      return sink.write(chunk.data(), std::min(chunk.size(), total - offset));
    });
  } else if (fault.cutShort || fault.close) {
    // Half of a body under two bytes would be nothing, so a longer text takes its place. Of the 9
    // bytes of "cut short", 4 are sent although 9 were announced. With `close` alone no body byte
    // is sent.
    if (body.size() < 2) body = "cut short";
    const bool send_half = fault.cutShort;
    // httplib calls the provider after this method has returned, so the text must outlive it; a
    // shared pointer also keeps the lambda copyable.
    auto shared = std::make_shared<std::string>(std::move(body));
    res.set_content_provider(shared->size(), type,
                             [shared, send_half](std::size_t, std::size_t, httplib::DataSink& sink) {
                               if (send_half) sink.write(shared->data(), shared->size() / 2);
                               return false;  // abandons the answer: the connection closes
                             });
  } else {
    res.set_content(std::move(body), type);
  }
}

// Only stores the options; files, keys and the port are not touched until start().
Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }

Server::~Server() {
  // The thread must be finished before the folder and the state it uses are removed.
  stop();
  std::error_code ec;
  if (!impl_->made_dir.empty()) fs::remove_all(impl_->made_dir, ec);
}

void Server::start() {
  Impl& m = *impl_;
  // A second call on a server already set up does nothing.
  if (m.http) return;
  const ServerOptions& o = m.options;
  std::error_code ec;
  if (!fs::is_directory(o.fixtures, ec)) throw std::runtime_error("no fixture folder " + o.fixtures.string());
  // Naming any one of the three files selects loading, and loading then needs all of them.
  if (!o.certFile.empty() || !o.keyFile.empty() || !o.caFile.empty()) {
    m.credentials = load_credentials(o.certFile, o.keyFile, o.caFile);
    m.ca_file = o.caFile;
  } else {
    m.credentials = make_credentials();
    fs::path dir = o.workDir;
    if (dir.empty()) {
      std::string pattern = (fs::temp_directory_path() / "maker_server-XXXXXX").string();
      // mkdtemp replaces the X's inside `pattern` itself, so the string holds the real folder name
      // afterwards. A folder given as workDir is not recorded in `made_dir` and is kept.
      if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
      dir = m.made_dir = pattern;
    }
    m.ca_file = dir / "ca.pem";
    std::ofstream out(m.ca_file, std::ios::binary | std::ios::trunc);
    out << to_pem(m.credentials.ca.get());
    // Writes are buffered, so a full disk may show only at the flush.
    if (!out.flush()) throw std::runtime_error("cannot write " + m.ca_file.string());
  }
  if (!o.scenario.empty()) {
    // Parsed here rather than with parse_json so that the parser's message can go into the
    // exception.
    const auto text = read_file(o.scenario);
    Json::Value scenario;
    Json::CharReaderBuilder builder;
    std::istringstream in(text.value_or(""));
    std::string errors;
    if (!text || !Json::parseFromStream(builder, in, &scenario, &errors) || !scenario.isObject())
      throw std::runtime_error("cannot read the scenario " + o.scenario.string() + " " + errors);
    const Json::Value& routes = scenario["routes"];
    if (routes.isObject())
      for (const auto& path : routes.getMemberNames()) m.faults[path] = fault_from_json(routes[path]);
  }
  // Ids from the options come first and are tried first. The file's ids are optional: if it is
  // missing or malformed, start-up goes on without them.
  m.advertising_ids = o.advertisingIds;
  if (const auto text = read_file(o.fixtures / "house" / "advertising_ids.json")) {
    const Json::Value ids = parse_json(*text).value_or(Json::Value());
    if (ids.isArray())
      for (const auto& id : ids)
        if (id.isString()) m.advertising_ids.push_back(id.asString());
  }
  if (!o.requestLog.empty()) {
    m.log.open(o.requestLog, std::ios::app);
    if (!m.log) throw std::runtime_error("cannot write the request log " + o.requestLog.string());
  }

  m.http = std::make_unique<httplib::SSLServer>(m.credentials.cert.get(), m.credentials.key.get());
  if (!m.http->is_valid()) throw std::runtime_error("cannot start the TLS server");
  m.http->set_keep_alive_max_count(20);
  m.http->Get(R"(/.*)", [&m](const httplib::Request& req, httplib::Response& res) { m.handle(req, res); });
  // Binding on the calling thread lets a failure be thrown from here and makes the real port known
  // before start() returns.
  m.port = o.port == 0 ? m.http->bind_to_any_port(o.host) : (m.http->bind_to_port(o.host, o.port) ? o.port : -1);
  if (m.port <= 0) {
    // Leaves `http` null again, so that stop() has nothing to do.
    m.http.reset();
    throw std::runtime_error("cannot listen on " + o.host + ":" + std::to_string(o.port));
  }
  // listen_after_bind blocks until the server is stopped, hence the separate thread. The wait
  // below lasts at most 500 times 10 ms, five seconds.
  m.thread = std::thread([&m] { m.http->listen_after_bind(); });
  // stop() only reaches a server that is running; wait (bounded) until it is.
  for (int i = 0; i < 500 && !m.http->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void Server::stop() {
  Impl& m = *impl_;
  if (!m.http) return;
  // This makes the listening call return, so the join can finish; the server object is destroyed
  // only once its thread is gone. Calling stop() again does nothing.
  m.http->stop();
  if (m.thread.joinable()) m.thread.join();
  m.http.reset();
}

int Server::port() const { return impl_->port; }
std::string Server::address() const { return impl_->options.host + ":" + std::to_string(impl_->port); }
const fs::path& Server::ca_file() const { return impl_->ca_file; }

// `path` may also be "path?key", as fault_for looks it up. An earlier fault under the same name is
// replaced, and a request that has already copied its fault is not affected.
void Server::set_fault(const std::string& path, Fault fault) {
  std::lock_guard lock(impl_->mutex);
  impl_->faults[path] = std::move(fault);
}

// This also drops the faults that came from the scenario file.
void Server::clear_faults() {
  std::lock_guard lock(impl_->mutex);
  impl_->faults.clear();
}

std::vector<RequestRecord> Server::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

// Reading and emptying happen under one lock, so a request arriving in between is neither lost nor
// returned twice.
std::vector<RequestRecord> Server::take_requests() {
  std::lock_guard lock(impl_->mutex);
  return std::exchange(impl_->requests, {});
}

std::vector<RequestRecord> Server::requests(const std::string& path) const {
  std::vector<RequestRecord> out;
  // The unfiltered requests() takes the lock and returns a copy, so records can be moved out of
  // it. Locking here as well would deadlock, since the mutex is not recursive.
  for (auto& r : requests())
    if (r.path == path) out.push_back(std::move(r));
  return out;
}

}  // namespace maker_server
