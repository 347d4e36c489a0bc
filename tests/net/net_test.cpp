// The network service against a real TLS server on 127.0.0.1 (the stand-in of the maker's servers).
#include "engine/net.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/runtime.hpp"
#include "tests/engine/headless.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/maker_server/server.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// A fixture folder: one routed document (chosen by the "store" query value) and static files.
fs::path make_fixtures(const fs::path& root) {
  write(root / "routes.json", R"({"/doc.php": ["doc_{store}.json", "doc.json"]})");
  write(root / "doc.json", R"({"doc": "any"})");
  write(root / "doc_play.json", R"({"doc": "play"})");
  write(root / "static/img/a.png", "PNGDATA");
  for (const char* name : {"a", "b", "c"}) write(root / "static" / name, name);
  return root;
}

// A fault with the fields `set` gives it.
template <class Set>
maker_server::Fault fault(Set set) {
  maker_server::Fault f;
  set(f);
  return f;
}

maker_server::ServerOptions options_for(const fs::path& fixtures) {
  maker_server::ServerOptions o;
  o.fixtures = fixtures;
  return o;
}

struct NetTest : ::testing::Test {
  TempDir fixtures, folder;
  maker_server::Server server{options_for(make_fixtures(fixtures.path()))};
  double now = 0;

  NetTest() { server.start(); }

  engine::NetConfig config() {
    engine::NetConfig c;
    c.headless = true;
    c.caFile = server.ca_file();
    c.clock = [this] { return now; };
    return c;
  }
  std::string url(const std::string& path) const { return "https://" + server.address() + path; }

  // Headless: the poll at send time + latency waits for the answer.
  void settle(engine::Net& net) {
    now += 50;
    net.poll(now);
  }
  engine::NetAnswer fetch(engine::Net& net, const std::string& address, engine::NetOptions options = {}) {
    std::optional<engine::NetAnswer> got;
    net.get(address, [&](const engine::NetAnswer& a) { got = a; }, std::move(options));
    settle(net);
    EXPECT_TRUE(got.has_value()) << address;
    return got.value_or(engine::NetAnswer{});
  }
  engine::NetAnswer fetch_file(engine::Net& net, const std::string& address, const std::string& name,
                               engine::NetOptions options = {}) {
    std::optional<engine::NetAnswer> got;
    net.download(address, folder.path(), name, [&](const engine::NetAnswer& a) { got = a; }, std::move(options));
    settle(net);
    EXPECT_TRUE(got.has_value()) << address;
    return got.value_or(engine::NetAnswer{});
  }
};

TEST_F(NetTest, AnswerCarriesStatusHeadersAndBodyAndTheServerSeesTheRequest) {
  engine::Net net(config());
  engine::NetOptions options;
  options.headers = {{"X-Salon", "yes"}, {"X-Bad", "a\r\nX-Injected: 1"}};
  const auto a = fetch(net, url("/doc.php?store=play&v=a+b/c="), options);
  EXPECT_FALSE(a.transport_error) << a.error;
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, R"({"doc": "play"})");
  EXPECT_EQ(a.header("CONTENT-type"), "application/json");
  EXPECT_EQ(a.final_url, url("/doc.php?store=play&v=a+b/c="));
  EXPECT_TRUE(a.ok());

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/doc.php");
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(requests[0].query, (Pairs{{"store", "play"}, {"v", "a+b/c="}})) << "in order, as sent";
  const std::string line = maker_server::to_json_line(requests[0]);
  EXPECT_NE(line.find(R"("X-Salon":"yes")"), std::string::npos) << line;
  EXPECT_EQ(line.find("X-Injected"), std::string::npos) << "a header with a line break is not sent";
}

TEST_F(NetTest, FixturesFollowTheRoutesAndErrorStatusesAreAnswers) {
  server.set_fault("/broken.php", fault([](auto& f) {
    f.status = 500;
    f.body = "<html>oops</html>";
    f.contentType = "text/html";
  }));
  struct Case {
    const char* path;
    int status;
    const char* body;
    const char* type;
  };
  const Case cases[] = {
      {"/doc.php?store=play", 200, R"({"doc": "play"})", "application/json"},
      {"/doc.php?store=amazon", 200, R"({"doc": "any"})", "application/json"},  // no such file: the next candidate
      {"/doc.php?store=..", 200, R"({"doc": "any"})", "application/json"},      // never a path
      {"/img/a.png", 200, "PNGDATA", "image/png"},
      {"/missing.php", 404, "not found\n", "text/plain"},
      {"/broken.php", 500, "<html>oops</html>", "text/html"},
  };
  engine::Net net(config());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto a = fetch(net, url(c.path));
    EXPECT_FALSE(a.transport_error) << a.error;
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.body, c.body);
    EXPECT_EQ(a.header("Content-Type").rfind(c.type, 0), 0u) << a.header("Content-Type");
  }
}

TEST_F(NetTest, RedirectsAreFollowedAtMostThreeTimes) {
  // /r0 -> /r1 -> /r2 -> /r3 -> the document.
  for (int i = 0; i < 4; ++i)
    server.set_fault("/r" + std::to_string(i), fault([i](auto& f) {
      f.redirect = i == 3 ? "/doc.php?store=play" : "/r" + std::to_string(i + 1);
    }));
  engine::Net net(config());
  const auto a = fetch(net, url("/r1"));
  EXPECT_EQ(a.status, 200) << a.error;
  EXPECT_EQ(a.body, R"({"doc": "play"})");
  EXPECT_EQ(a.final_url, url("/doc.php?store=play"));
  EXPECT_EQ(a.header("Location"), "") << "the headers are the last response's";

  const auto b = fetch(net, url("/r0"));
  EXPECT_TRUE(b.transport_error) << "a fourth redirect is refused";
  EXPECT_NE(b.error.find("redirects"), std::string::npos) << b.error;
}

TEST_F(NetTest, TransportErrorsAreAnswersWithoutStatus) {
  // Another server with its own throw-away CA, which this client does not trust.
  maker_server::Server stranger(options_for(fixtures.path()));
  stranger.start();
  engine::NetOptions tiny;
  tiny.maxBody = 4;
  engine::NetOptions impatient;
  impatient.timeoutMs = 200;
  struct Case {
    const char* name;
    maker_server::Fault fault;  // on /doc.php
    std::string url;
    engine::NetOptions options;
    std::string error;  // a part of the error text
  };
  const std::string doc = url("/doc.php?store=play");
  const Case cases[] = {
      {"wrong certificate", {}, "https://" + stranger.address() + "/doc.php", {}, "certificate"},
      {"http url", {}, "http://" + server.address() + "/doc.php", {}, "only https://"},
      {"redirect to http", fault([&](auto& f) { f.redirect = "http://" + server.address() + "/img/a.png"; }), doc, {}, "\"http\""},
      {"timeout", fault([](auto& f) { f.delayMs = 1000; }), doc, impatient, "timed out"},
      {"huge body", fault([](auto& f) { f.hugeBytes = 5u << 20; }), doc, {}, "body too large"},
      {"body over the given limit", {}, doc, tiny, "body too large"},
      {"cut short", fault([](auto& f) { f.cutShort = true; }), doc, {}, "closed"},
      {"closed after the headers", fault([](auto& f) { f.close = true; }), doc, {}, "closed"},
      {"nobody listening", {}, "https://127.0.0.1:1/doc.php", {}, "connect"},
  };
  engine::Net net(config());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.clear_faults();
    server.set_fault("/doc.php", c.fault);
    const auto a = fetch(net, c.url, c.options);
    EXPECT_TRUE(a.transport_error);
    EXPECT_EQ(a.status, 0);
    EXPECT_TRUE(a.body.empty());
    EXPECT_FALSE(a.error.empty());
    EXPECT_NE(a.error.find(c.error), std::string::npos) << a.error;
  }
  // The same client trusts the stranger once given its CA.
  engine::NetConfig trusting = config();
  trusting.caFile = stranger.ca_file();
  engine::Net other(trusting);
  EXPECT_EQ(fetch(other, "https://" + stranger.address() + "/doc.php").status, 200);
}

TEST_F(NetTest, ServerOverridePointsEveryHostAtOneServer) {
  engine::NetConfig c = config();
  c.server = server.address();
  engine::Net net(c);
  const std::string s = server.address();
  const std::pair<std::string, std::string> cases[] = {
      {"https://ads.maker.example/ads/get.php?x=1#top", "https://" + s + "/ads/get.php?x=1#top"},
      {"https://web.maker.example:8443", "https://" + s},
      {"https://user:secret@web.maker.example/x", "https://" + s + "/x"},
      {"http://web.maker.example/x", "http://" + s + "/x"},  // the scheme stays, and is refused
      {"no url at all", "no url at all"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(net.resolve(in), out) << in;
  EXPECT_EQ(engine::Net(config()).resolve(cases[0].first), cases[0].first) << "no override: unchanged";

  const auto a = fetch(net, "https://ads.maker.example/doc.php?store=play");
  EXPECT_EQ(a.status, 200) << a.error;
  EXPECT_EQ(a.body, R"({"doc": "play"})");
}

TEST_F(NetTest, CancelledRequestsNeverCallBack) {
  engine::Net net(config());
  std::vector<std::string> calls;
  const auto record = [&](const char* name) { return [&calls, name](const engine::NetAnswer&) { calls.push_back(name); }; };
  const engine::RequestId a = net.get(url("/a"), record("a"));
  engine::RequestId c;
  net.get(url("/b"), [&](const engine::NetAnswer&) {
    calls.push_back("b");
    net.cancel(c);  // due in the same poll: still never called
  });
  c = net.get(url("/c"), record("c"));
  net.cancel(a);
  EXPECT_FALSE(net.active(a));
  const engine::RequestId d = net.get(url("/a"), record("d"));  // may reuse a's slot
  net.cancel(a);                                                // stale: leaves d alone
  net.cancel({});
  EXPECT_TRUE(net.active(d));
  EXPECT_EQ(net.pending(), 3u);
  settle(net);
  settle(net);
  EXPECT_EQ(calls, (std::vector<std::string>{"b", "d"}));
  EXPECT_EQ(net.pending(), 0u);
}

TEST_F(NetTest, AnswersNeverReachADestroyedAsker) {
  struct Asker {
    engine::NetRequest request;
    int calls = 0;
  };
  auto net = std::make_unique<engine::Net>(config());
  auto asker = std::make_unique<Asker>();
  asker->request = engine::NetRequest(*net, net->get(url("/a"), [a = asker.get()](const engine::NetAnswer&) { ++a->calls; }));
  EXPECT_TRUE(asker->request.active());
  asker.reset();
  EXPECT_EQ(net->pending(), 0u);
  settle(*net);

  // An asker that outlives the service lets go of its request quietly.
  auto late = std::make_unique<Asker>();
  late->request = engine::NetRequest(*net, net->get(url("/a"), [](const engine::NetAnswer&) {}));
  net.reset();
  EXPECT_FALSE(late->request.active());
  late.reset();
}

TEST_F(NetTest, DownloadsAppearWholeUnderTheirNameOnly) {
  engine::Net net(config());
  const auto a = fetch_file(net, url("/img/a.png"), "a.png");
  EXPECT_FALSE(a.transport_error) << a.error;
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.header("content-type"), "image/png");
  EXPECT_EQ(a.file, folder.path() / "a.png");
  EXPECT_TRUE(a.body.empty());
  EXPECT_EQ(read(folder.path() / "a.png"), "PNGDATA");
  EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"a.png"});
}

TEST_F(NetTest, AFailedDownloadLeavesNothingAndKeepsTheOlderFile) {
  write(folder.path() / "a.png", "OLD");
  engine::NetOptions tiny;
  tiny.maxBody = 3;
  struct Case {
    const char* name;
    maker_server::Fault fault;
    engine::NetOptions options;
    bool transport_error;
  };
  const Case cases[] = {
      {"cut short", fault([](auto& f) { f.cutShort = true; }), {}, true},
      {"closed", fault([](auto& f) { f.close = true; }), {}, true},
      {"over the limit", {}, tiny, true},
      {"an error page", fault([](auto& f) {
         f.status = 404;
         f.body = "<html>no</html>";
       }), {}, false},
  };
  engine::Net net(config());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.set_fault("/img/a.png", c.fault);
    const auto a = fetch_file(net, url("/img/a.png"), "a.png", c.options);
    EXPECT_EQ(a.transport_error, c.transport_error) << a.error;
    EXPECT_TRUE(a.file.empty());
    EXPECT_EQ(read(folder.path() / "a.png"), "OLD");
    EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"a.png"}) << "no temporary file left";
  }
}

TEST_F(NetTest, DownloadNamesMustBePlainNames) {
  engine::Net net(config());
  for (const char* name : {"", ".", "..", "../a.png", "sub/a.png", "/tmp/a.png", "a b.png"}) {
    SCOPED_TRACE(name);
    const auto a = fetch_file(net, url("/img/a.png"), name);
    EXPECT_TRUE(a.transport_error);
    EXPECT_NE(a.error.find("plain file name"), std::string::npos) << a.error;
  }
  EXPECT_TRUE(server.requests().empty()) << "refused before sending";
  EXPECT_TRUE(entries(folder.path()).empty());
  EXPECT_FALSE(fs::exists(folder.path().parent_path() / "a.png"));
}

// In a window, an answer arrives at the first poll after its transfer finished, never inside the call.
TEST_F(NetTest, WindowedAnswersArriveInTheFirstPollAfterTheyFinish) {
  engine::NetConfig c = config();
  c.headless = false;
  engine::Net net(c);
  int answers = 0;
  net.get(url("/a"), [&](const engine::NetAnswer& a) { answers += a.body == "a" ? 1 : 100; });
  net.get("http://refused.example/", [&](const engine::NetAnswer& a) { answers += a.transport_error ? 10 : 1000; });
  EXPECT_EQ(answers, 0);
  net.poll(0);
  EXPECT_EQ(answers, 10) << "the refused request answers at the first poll";
  for (int i = 0; i < 500 && answers < 11; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    net.poll(0);
  }
  EXPECT_EQ(answers, 11);
  EXPECT_EQ(net.pending(), 0u);
}

// Headless, answers arrive at send time + latency of virtual time, before the timers of that frame,
// however long the transfers take in real time.
TEST_F(NetTest, HeadlessAnswersAndTimersKeepOneOrder) {
  const auto run = [&](const char* slow) {
    server.clear_faults();
    server.set_fault(slow, fault([](auto& f) { f.delayMs = 300; }));
    engine_test::Headless rt([&](engine::RuntimeConfig& c) {
      c.fps = 50;  // 20 ms frames: whole milliseconds
      c.netLatencyMs = 40;
      c.caFile = server.ca_file();
    });
    std::vector<std::string> events;
    const auto mark = [&](const std::string& name) {
      events.push_back(name + "@" + std::to_string(static_cast<int>(rt->now_ms())));
    };
    const auto answer = [&](const char* name) { return [&mark, name](const engine::NetAnswer& a) { mark(name + std::string(a.body == name ? "" : "?")); }; };
    rt->net().get(url("/a"), answer("a"));
    rt->net().get(url("/b"), answer("b"));
    rt->timers().after(20, [&](int) {
      mark("t20");
      rt->net().get(url("/c"), answer("c"));
    });
    rt->timers().after(40, [&](int) { mark("t40"); });
    rt->timers().after(60, [&](int) { mark("t60"); });
    rt->advance(100);
    return events;
  };
  const std::vector<std::string> expected{"t20@20", "a@40", "b@40", "t40@40", "c@60", "t60@60"};
  EXPECT_EQ(run("/a"), expected);
  EXPECT_EQ(run("/b"), expected);
}

}  // namespace
