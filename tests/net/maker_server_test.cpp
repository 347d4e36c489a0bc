// The stand-in server on its own: faults from a scenario file, the request log, the certificate.
#include "tools/maker_server/server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/net.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

TEST(MakerServer, ScenarioFaultsAndTheRequestLog) {
  testing_support::TempDir dir;
  write(dir.path() / "fixtures/routes.json", R"({"/doc.php": ["doc.json"]})");
  write(dir.path() / "fixtures/doc.json", R"({"doc": 1})");
  write(dir.path() / "scenario.json", R"({"routes": {
      "/doc.php": {"status": 503, "body": "<html>busy</html>", "content_type": "text/html", "delay_ms": "soon"},
      "/gone.php": {"redirect": "/doc.php", "status": 301}}})");
  maker_server::ServerOptions options;
  options.fixtures = dir.path() / "fixtures";
  options.scenario = dir.path() / "scenario.json";
  options.requestLog = dir.path() / "requests.jsonl";
  options.workDir = dir.path();
  maker_server::Server server(options);
  server.start();
  EXPECT_EQ(server.ca_file(), dir.path() / "ca.pem");

  double now = 0;
  engine::NetConfig config;
  config.caFile = server.ca_file();
  config.clock = [&] { return now; };
  engine::Net net(config);
  std::vector<engine::NetAnswer> answers;
  const std::string base = "https://localhost:" + std::to_string(server.port());
  for (const char* path : {"/doc.php?b=2&a=%20x", "/gone.php"})
    net.get(base + path, [&](const engine::NetAnswer& a) { answers.push_back(a); });
  now = 100;
  net.poll(now);
  ASSERT_EQ(answers.size(), 2u);
  for (const auto& a : answers) {
    EXPECT_EQ(a.status, 503) << a.error;
    EXPECT_EQ(a.body, "<html>busy</html>");
    EXPECT_EQ(a.header("Content-Type"), "text/html");
  }

  // Three requests (the redirect followed), one JSON line each, queries in order and as sent.
  std::ifstream log(options.requestLog);
  std::vector<Json::Value> lines;
  for (std::string line; std::getline(log, line);) {
    Json::Value value;
    std::istringstream in(line);
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &value, &errors)) << line;
    lines.push_back(value);
  }
  ASSERT_EQ(lines.size(), 3u);
  std::vector<std::string> paths;
  for (const auto& line : lines) paths.push_back(line["path"].asString());
  std::sort(paths.begin(), paths.end());  // the two first requests race each other
  EXPECT_EQ(paths, (std::vector<std::string>{"/doc.php", "/doc.php", "/gone.php"}));
  for (const auto& line : lines) {
    if (line["query"].size() != 2) continue;
    EXPECT_EQ(line["query"][0][0].asString(), "b");
    EXPECT_EQ(line["query"][1][1].asString(), "%20x");
    EXPECT_TRUE(line["headers"]["Host"].isString());
  }
}

TEST(MakerServer, BadStartOptionsStopTheStart) {
  testing_support::TempDir dir;
  write(dir.path() / "scenario.json", "{routes:");
  maker_server::ServerOptions malformed;
  malformed.scenario = dir.path() / "scenario.json";
  maker_server::ServerOptions no_fixtures;
  no_fixtures.fixtures = dir.path() / "missing";
  for (maker_server::ServerOptions options : {malformed, no_fixtures}) {
    options.workDir = dir.path();
    maker_server::Server server(options);
    EXPECT_THROW(server.start(), std::runtime_error);
  }
}

}  // namespace
