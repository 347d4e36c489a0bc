#pragma once
// HTTP GET and file downloads over HTTPS (libcurl's multi interface, polled once a frame in the
// "finished background work" step). Answers come back on the main loop, through the error boundary.
//
// Only https:// URLs are fetched; TLS is always verified (the system's CAs plus NetConfig::caFile);
// redirects are followed only to https://, at most 3 times. A transport error (no connection, bad
// certificate, timeout, a body over its limit, a refused URL) is an answer with transport_error set;
// any HTTP status, 404 and 500 included, is an answer with that status.
//
// Headless runs are deterministic: an answer is delivered when the virtual clock reaches its send time
// plus NetConfig::latencyMs; at that frame the runtime waits in real time (up to the request's timeout)
// for the transfer to finish. Windowed runs deliver answers in the first frame after they complete.
//
// A cancelled request never calls back. Keep requests as NetRequest (owning) members so that an asker's
// destruction cancels them:
//   request_ = NetRequest(net, net.get(url, [this](const NetAnswer& answer) { on_answer(answer); }));
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/callback.hpp"
#include "engine/handle.hpp"

namespace engine {

struct NetAnswer {
  bool transport_error = false;
  std::string error;  // what went wrong, for transport errors
  int status = 0;     // HTTP status; 0 on a transport error
  std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
  std::string body;       // get(): the body; download(): empty
  std::string final_url;  // after redirects
  std::filesystem::path file;  // download(): the file written (the final name); empty on a transport error

  // The first header of that name, compared case-insensitively; empty when absent.
  std::string header(std::string_view name) const;
  bool ok() const { return !transport_error && status >= 200 && status < 300; }
};

using NetListener = std::function<void(const NetAnswer&)>;
using RequestId = Handle<struct RequestTag>;

struct NetOptions {
  double connectTimeoutMs = 10000;
  double timeoutMs = 0;                // the whole request; 0: the service's (NetConfig::timeoutMs)
  std::size_t maxBody = 0;             // body limit; 0: 4 MiB for get(), 8 MiB for download()
  std::vector<std::pair<std::string, std::string>> headers;  // sent with the request
};

class Net;
using NetRequest = Owned<Net, RequestTag>;

struct NetConfig {
  bool headless = true;
  double latencyMs = 50;           // headless: an answer arrives this long (virtual) after its request
  double timeoutMs = 30000;        // a whole request, unless its options give one
  std::filesystem::path caFile;    // one extra CA file (PEM), trusted besides the system's
  std::string server;              // "HOST:PORT": every host is fetched from there instead; empty: none
  std::function<double()> clock;   // milliseconds (the runtime's clock; virtual in headless runs)
  Guard guard;                     // the error boundary the listeners run through
  std::function<void(const std::string&)> log;  // transport errors, with the URL cut before its query
};

class Net {
 public:
  explicit Net(NetConfig config);
  ~Net();
  Net(const Net&) = delete;
  Net& operator=(const Net&) = delete;

  // Sends a GET; the listener gets the answer on a later poll, never inside this call.
  RequestId get(const std::string& url, NetListener listener, NetOptions options = {});
  // Downloads into folder / file_name. The file_name must be a plain name ([A-Za-z0-9._-]+, not "." or
  // ".."), else the request fails with a transport error. The body goes to a temporary file in the
  // folder, renamed onto the final name when the transfer completed with a 2xx status; otherwise the
  // temporary file is removed and an older file of that name stays as it was.
  RequestId download(const std::string& url, const std::filesystem::path& folder, const std::string& file_name,
                     NetListener listener, NetOptions options = {});
  // Harmless on stale or none; a cancelled request never calls back.
  void cancel(RequestId id);
  bool active(RequestId id) const;
  std::weak_ptr<const void> lifeline() const { return lifeline_; }

  // The URL as it will be fetched: with a server override, the host and port of any URL are replaced
  // by the override's; the scheme and the rest stay.
  std::string resolve(const std::string& url) const;

  // Moves the transfers on and delivers the answers that are due (the runtime calls it once a frame).
  void poll(double now_ms);
  std::size_t pending() const;  // requests sent and not yet answered or cancelled

  static constexpr std::size_t kGetMaxBody = 4u << 20;
  static constexpr std::size_t kDownloadMaxBody = 8u << 20;

 private:
  struct Transfer;
  struct Slot;
  RequestId start(const std::string& url, NetListener listener, NetOptions options,
                  const std::filesystem::path* folder, const std::string* file_name);
  Transfer* find(RequestId id) const;
  void finish(Transfer& transfer, int curl_code);
  void deliver(Transfer& transfer);
  void release(std::uint32_t slot);
  void pump(int wait_ms);

  NetConfig config_;
  void* multi_ = nullptr;  // CURLM*
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::size_t live_ = 0;        // requests not yet answered or cancelled
  std::uint64_t sent_ = 0;      // sequence of requests, for a stable order of answers due together
  std::uint64_t finished_ = 0;  // sequence of finished transfers (windowed delivery order)
  std::shared_ptr<int> lifeline_ = std::make_shared<int>(0);
};

}  // namespace engine
