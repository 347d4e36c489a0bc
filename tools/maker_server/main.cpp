// maker_server: the stand-in of the maker's servers, on 127.0.0.1, until interrupted.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tools/maker_server/server.hpp"

namespace {

const char* const kUsage =
    "usage: maker_server [--port N] [--fixtures DIR] [--scenario FILE] [--log FILE]\n"
    "                    [--cert FILE --key FILE --ca FILE] [--game PATH]\n"
    "  --port N         port on 127.0.0.1 (default 0: any free port)\n"
    "  --fixtures DIR   the answers (default: the shipped fixtures)\n"
    "  --scenario FILE  per-route faults: {\"routes\": {PATH: {\"status\", \"body\", ...}}}\n"
    "  --log FILE       append every request as one JSON line\n"
    "  --cert/--key/--ca  a given certificate; default: a throw-away CA made at start\n"
    "  --game PATH      also print the command that runs the game at PATH against this server\n";

}  // namespace

// Exits with 0 after help or a stop by signal, 1 when the server cannot start, and 2 for a bad
// command line.
int main(int argc, char** argv) {
  maker_server::ServerOptions options;
  std::string game;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    const std::string value = has_value ? argv[i + 1] : "";
    // Help is tested before the value check because it is the one option that stands alone.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (!has_value) {
      std::fprintf(stderr, "maker_server: unknown or incomplete option '%s'\n%s", arg.c_str(), kUsage);
      return 2;
    }
    // The options below all take a value, so it is skipped here once for all of them.
    ++i;
    if (arg == "--port") {
      char* end = nullptr;
      const long port = std::strtol(value.c_str(), &end, 10);
      // `end` stops at the first character that is not part of the number, so "80x" is refused, as
      // is 65536.
      if (*end || port < 0 || port > 65535) {
        std::fprintf(stderr, "maker_server: --port needs 0 to 65535\n");
        return 2;
      }
      options.port = static_cast<int>(port);
    } else if (arg == "--fixtures") {
      options.fixtures = value;
    } else if (arg == "--scenario") {
      options.scenario = value;
    } else if (arg == "--log") {
      options.requestLog = value;
    } else if (arg == "--cert") {
      options.certFile = value;
    } else if (arg == "--key") {
      options.keyFile = value;
    } else if (arg == "--ca") {
      options.caFile = value;
    } else if (arg == "--game") {
      game = value;
    } else {
      std::fprintf(stderr, "maker_server: unknown option '%s'\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }

  // Interrupts are taken by sigwait below, not by a handler on some server thread.
  sigset_t stop_signals;
  // The mask has to be set before start(), because new threads inherit it. With the signals left
  // unblocked, an interrupt would end the process at once and stop() would not run.
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  maker_server::Server server(options);
  try {
    server.start();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "maker_server: %s\n", e.what());
    return 1;
  }
  // Printed only after start(), when a requested port of 0 has become a real one and the CA file's
  // path is known.
  std::printf("maker_server port %d ca %s%s%s\n", server.port(), server.ca_file().c_str(),
              options.requestLog.empty() ? "" : " log ", options.requestLog.c_str());
  if (!game.empty())
    std::printf("run the game: %s --server %s --ca-file %s --debug\n", game.c_str(), server.address().c_str(),
                server.ca_file().c_str());
  // Into a pipe, stdout is buffered in blocks; without the flush a waiting reader would not see
  // the port while the program sleeps in sigwait.
  std::fflush(stdout);

  int signal_number = 0;
  // A signal that came during start-up stays pending while blocked, and is taken here immediately.
  sigwait(&stop_signals, &signal_number);
  server.stop();
  return 0;
}
