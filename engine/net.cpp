#include "engine/net.hpp"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "engine/files.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool is_https(std::string_view url) { return url.size() > 8 && iequals(url.substr(0, 8), "https://"); }

// The URL without its query and fragment: query values may carry identities, which stay out of logs.
std::string without_query(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

double wall_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double positive_or(double ms, double fallback) { return std::isfinite(ms) && ms > 0 ? ms : fallback; }

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string NetAnswer::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (iequals(key, name)) return value;
  return {};
}

// One request from its start to its answer. Lives at a fixed address (curl holds pointers to it).
struct Net::Transfer {
  RequestId id;
  std::uint64_t seq = 0;       // order of sending
  std::uint64_t finished = 0;  // order of finishing (windowed delivery)
  double due_ms = 0;           // headless: when the answer is delivered
  double timeout_ms = 0;
  CURL* easy = nullptr;
  curl_slist* request_headers = nullptr;
  curl_slist* connect_to = nullptr;
  NetListener listener;
  NetAnswer answer;
  std::size_t max_body = 0, received = 0;
  bool too_large = false, done = false;
  const fs::path* ca_file = nullptr;
  // Downloads.
  fs::path final_path, temp_path;
  std::FILE* file = nullptr;
  bool write_failed = false;
  char error_buffer[CURL_ERROR_SIZE] = {};

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t.received + n > t.max_body) {
      t.too_large = true;
      return 0;  // ends the transfer with a write error
    }
    t.received += n;
    if (t.file) {
      if (std::fwrite(data, 1, n, t.file) != n) {
        t.write_failed = true;
        return 0;
      }
    } else {
      t.answer.body.append(data, n);
    }
    return n;
  }

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      t.answer.headers.clear();  // a new response (after a redirect): only the last one's headers count
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      t.answer.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return n;
  }

  // Adds the extra CA file to the certificates curl already trusts (the system's).
  static CURLcode on_ssl_context(CURL*, void* context, void* user) {
    const auto& t = *static_cast<Transfer*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
    if (t.ca_file && !t.ca_file->empty() && X509_STORE_load_file(store, t.ca_file->c_str()) != 1)
      return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
  }

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(request_headers);
    curl_slist_free_all(connect_to);
    close_file(false);
  }
  // Closes the download's file; without `keep` the temporary file goes.
  void close_file(bool keep) {
    if (file) std::fclose(file);
    file = nullptr;
    std::error_code ec;
    if (!keep && !temp_path.empty()) fs::remove(temp_path, ec);
  }
  void fail(std::string error) {
    answer.transport_error = true;
    answer.error = std::move(error);
    answer.status = 0;
    answer.headers.clear();
    answer.body.clear();
    answer.file.clear();
  }
};

struct Net::Slot {
  std::uint32_t generation = 1;
  std::unique_ptr<Transfer> transfer;
};

Net::Net(NetConfig config) : config_(std::move(config)) {
  global_init();
  multi_ = curl_multi_init();
  if (!multi_) throw std::runtime_error("cannot start the network service");
}

Net::~Net() {
  for (Slot& slot : slots_)
    if (slot.transfer && slot.transfer->easy) curl_multi_remove_handle(static_cast<CURLM*>(multi_), slot.transfer->easy);
  slots_.clear();  // the transfers clean up their handles and temporary files
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

std::string Net::resolve(const std::string& url) const {
  if (config_.server.empty()) return url;
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return url;
  const std::size_t host_begin = scheme_end + 3;
  const std::size_t host_end = std::min(url.find_first_of("/?#", host_begin), url.size());
  // Credentials before an "@" are dropped with the host: nothing of the original address survives.
  return url.substr(0, host_begin) + config_.server + url.substr(host_end);
}

RequestId Net::get(const std::string& url, NetListener listener, NetOptions options) {
  return start(url, std::move(listener), std::move(options), nullptr, nullptr);
}

RequestId Net::download(const std::string& url, const fs::path& folder, const std::string& file_name,
                        NetListener listener, NetOptions options) {
  return start(url, std::move(listener), std::move(options), &folder, &file_name);
}

RequestId Net::start(const std::string& url, NetListener listener, NetOptions options, const fs::path* folder,
                     const std::string* file_name) {
  std::uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    slots_.emplace_back();
    index = static_cast<std::uint32_t>(slots_.size() - 1);
  }
  Slot& slot = slots_[index];
  slot.transfer = std::make_unique<Transfer>();
  ++live_;
  Transfer& t = *slot.transfer;
  t.id = {index + 1, slot.generation};
  t.seq = ++sent_;
  t.listener = std::move(listener);
  t.timeout_ms = positive_or(options.timeoutMs, positive_or(config_.timeoutMs, 30000));
  t.max_body = options.maxBody ? options.maxBody : (folder ? kDownloadMaxBody : kGetMaxBody);
  t.ca_file = &config_.caFile;
  const double now = config_.clock ? config_.clock() : 0;
  t.due_ms = now + std::max(0.0, positive_or(config_.latencyMs, 0));

  const std::string target = resolve(url);
  t.answer.final_url = target;
  const auto refuse = [&](std::string error) {
    t.fail(std::move(error));
    t.done = true;
    if (config_.log) config_.log("NET: " + without_query(target) + ": " + t.answer.error);
    return t.id;
  };
  if (!is_https(target)) return refuse("only https:// URLs are fetched");
  if (folder) {
    if (!is_plain_file_name(*file_name)) return refuse("not a plain file name: \"" + *file_name + "\"");
    t.final_path = *folder / *file_name;
    // Named as state files' temporaries are, so the next start clears what a killed run left.
    const int fd = make_temporary_beside(t.final_path, t.temp_path);
    t.file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!t.file) {
      if (fd >= 0) {
        ::close(fd);
        ::unlink(t.temp_path.c_str());
      }
      t.temp_path.clear();
      return refuse("cannot write into " + folder->string());
    }
  }

  t.easy = curl_easy_init();
  if (!t.easy) return refuse("cannot start a transfer");
  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_URL, target.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error_buffer);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, Transfer::on_ssl_context);
  curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &t);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(positive_or(options.connectTimeoutMs, 10000)));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(t.timeout_ms));
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.max_body));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Transfer::on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, Transfer::on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  for (const auto& [name, value] : options.headers) {
    const std::string line = name + ": " + value;
    // A line break would start another header (or the body): such a header is not sent.
    if (name.empty() || line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) continue;
    t.request_headers = curl_slist_append(t.request_headers, line.c_str());
  }
  if (t.request_headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.request_headers);
  if (!config_.server.empty()) {
    // Redirects to other hosts land on the override too (and fail its certificate check), so a run
    // pointed at a local server never reaches another one.
    t.connect_to = curl_slist_append(nullptr, ("::" + config_.server).c_str());
    curl_easy_setopt(e, CURLOPT_CONNECT_TO, t.connect_to);
  }
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
    curl_easy_cleanup(e);
    t.easy = nullptr;
    t.close_file(false);
    return refuse("cannot start a transfer");
  }
  return t.id;
}

Net::Transfer* Net::find(RequestId id) const {
  if (id.slot == 0 || id.slot > slots_.size()) return nullptr;
  const Slot& slot = slots_[id.slot - 1];
  return slot.generation == id.generation ? slot.transfer.get() : nullptr;
}

bool Net::active(RequestId id) const { return find(id) != nullptr; }

void Net::cancel(RequestId id) {
  Transfer* t = find(id);
  if (!t) return;
  if (t->easy) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
  release(id.slot - 1);
}

void Net::release(std::uint32_t index) {
  Slot& slot = slots_[index];
  slot.transfer.reset();
  ++slot.generation;
  --live_;
  free_.push_back(index);
}

std::size_t Net::pending() const { return live_; }

void Net::finish(Transfer& t, int curl_code) {
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), t.easy);
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  if (const char* url = nullptr; curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
    t.answer.final_url = url;
  const auto code = static_cast<CURLcode>(curl_code);
  curl_easy_cleanup(t.easy);
  t.easy = nullptr;
  t.done = true;
  t.finished = ++finished_;

  if (code != CURLE_OK) {
    if (t.too_large || code == CURLE_FILESIZE_EXCEEDED)
      t.fail("body too large");
    else if (t.write_failed)
      t.fail("cannot write " + t.temp_path.string());
    else
      t.fail(t.error_buffer[0] ? t.error_buffer : curl_easy_strerror(code));
    t.close_file(false);
  } else {
    t.answer.status = static_cast<int>(status);
    if (t.file) {
      // Only a successful answer replaces the file: an error page never overwrites a good older copy.
      const bool success = status >= 200 && status < 300;
      // Synced before the rename, so that a crash leaves the old file or the whole new one.
      const bool flushed = std::fflush(t.file) == 0 && ::fsync(::fileno(t.file)) == 0;
      const bool written = std::fclose(t.file) == 0 && flushed;
      t.file = nullptr;
      std::error_code ec;
      if (success && written) fs::rename(t.temp_path, t.final_path, ec);
      if (success && written && !ec) {
        t.answer.file = t.final_path;
      } else {
        fs::remove(t.temp_path, ec);
        if (success) t.fail("cannot write " + t.final_path.string());
      }
      t.temp_path.clear();
    }
  }
  if (t.answer.transport_error && config_.log)
    config_.log("NET: " + without_query(t.answer.final_url) + ": " + t.answer.error);
}

void Net::pump(int wait_ms) {
  auto* multi = static_cast<CURLM*>(multi_);
  int running = 0;
  if (wait_ms > 0) curl_multi_poll(multi, nullptr, 0, wait_ms, nullptr);
  curl_multi_perform(multi, &running);
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    const CURLcode result = message->data.result;
    Transfer* t = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
    if (t) finish(*t, result);
  }
}

void Net::deliver(Transfer& t) {
  // Out of the slot first: the listener may send new requests (reusing the slot) or cancel others.
  NetListener listener = std::move(t.listener);
  const NetAnswer answer = std::move(t.answer);
  release(t.id.slot - 1);
  if (listener) run_guarded(config_.guard, "network", [&] { listener(answer); });
}

void Net::poll(double now_ms) {
  if (live_ == 0) return;  // idle frames cost nothing
  pump(0);
  // The answers due now, in a fixed order; requests sent by their listeners wait for a later poll.
  std::vector<std::pair<std::uint64_t, RequestId>> due;
  for (const Slot& slot : slots_) {
    const Transfer* t = slot.transfer.get();
    if (!t) continue;
    if (config_.headless ? t->due_ms <= now_ms : t->done) due.emplace_back(t->seq, t->id);
  }
  if (due.empty()) return;
  if (config_.headless) {
    std::sort(due.begin(), due.end(), [this](const auto& a, const auto& b) {
      const double da = find(a.second)->due_ms, db = find(b.second)->due_ms;
      return da != db ? da < db : a.first < b.first;
    });
  } else {
    std::sort(due.begin(), due.end(), [this](const auto& a, const auto& b) {
      return find(a.second)->finished < find(b.second)->finished;
    });
  }
  for (const auto& [seq, id] : due) {
    Transfer* t = find(id);
    if (!t) continue;  // cancelled by an earlier listener
    if (!t->done) {
      // Headless: the virtual clock has reached the answer; wait for it in real time. curl ends the
      // transfer at its timeout; the bound below only guards against a transfer that never reports.
      const double give_up = wall_ms() + t->timeout_ms + 5000;
      while (!t->done && wall_ms() < give_up) pump(20);
      if (!t->done) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
        t->fail("timed out");
        t->close_file(false);
        t->done = true;
      }
    }
    deliver(*t);
  }
}

}  // namespace engine
