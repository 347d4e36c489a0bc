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
// destruction cancels them.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  double timeoutMs = 30000;            // the whole request
  std::size_t maxBody = 4u << 20;      // get(); download() defaults to 8 MiB
  std::vector<std::pair<std::string, std::string>> headers;  // sent with the request
};

class Net;
using NetRequest = Owned<Net, RequestTag>;

}  // namespace engine
