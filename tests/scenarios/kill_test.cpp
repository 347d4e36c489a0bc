// The game binary killed at random moments while it writes its state files: the music switch, the rate
// dialog, the ad library's data and the promotion caches, live against the stand-in of the maker's
// servers. After every kill each state file holds its content from before that run or one the run
// wrote (the game logs each content it writes, SALON_WRITE_LOG), and the runs that get to their end
// play from the menu into the salon on what the kills left. At the end the next start clears the
// temporary files the kills left behind.
//
// SALON_KILLS (default 200) and SALON_KILL_SEED (default 22) change the run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/load_save.hpp"
#include "engine/json.hpp"
#include "tests/scenarios/scenario_support.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/maker_server/server.hpp"

extern char** environ;

namespace scenario {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Snapshot = std::map<std::string, std::string>;  // path in the documents folder -> content

int env_number(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

bool is_temporary(const fs::path& file) {
  const std::string name = file.filename().string();
  return name.starts_with(".") && name.find(".tmp-") != std::string::npos;
}

// Every file of the documents folder but the temporaries and the analytics report (a log for people,
// appended to, no state of the game).
Snapshot snapshot(const fs::path& docs, std::vector<std::string>* temporaries = nullptr) {
  Snapshot files;
  for (const auto& entry : fs::recursive_directory_iterator(docs)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().lexically_relative(docs).string();
    if (is_temporary(entry.path())) {
      if (temporaries) temporaries->push_back(name);
    } else if (name != "analytics.log") {
      files[name] = read_file(entry.path()).value_or("");
    }
  }
  return files;
}

// What the game's write log says it wrote: name -> every content, from "name<TAB>hex" lines.
std::map<std::string, std::set<std::string>> written(const fs::path& log) {
  std::map<std::string, std::set<std::string>> out;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string data;
    for (std::size_t i = tab + 1; i + 1 < line.size(); i += 2)
      data += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
    out[line.substr(0, tab)].insert(std::move(data));
  }
  return out;
}

// The state file decodes as the game reads it: text records for ".data", JSON for the rest.
bool decodes(const std::string& name, const std::string& content) {
  if (content.empty()) return false;
  if (name.ends_with(".png")) return content.starts_with("\x89PNG");
  if (name.ends_with(".data")) return app::is_table(app::load_save::decode(content));
  return engine::json_decode(content).has_value();
}

class KillAtAnyMoment : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.start();
    docs_ = work_.path() / "documents";
    log_ = work_.path() / "writes.log";
    dump_ = work_.path() / "end.json";
    write_script(first_script_, false);
    write_script(script_, true);
  }

  // Music switch flips, Play, back to the menu where the rate dialog waits (but on the first run of an
  // installation), "Remind me later", more flips, then a character in the salon: a dump at the end
  // says where the run got to.
  void write_script(const fs::path& file, bool rate_dialog) {
    std::ofstream s(file);
    const auto flips = [&s](int n) {
      for (int i = 0; i < n; ++i) s << "tap 30 340\nwait 60\n";
    };
    s << "wait 1200\n";
    flips(6);
    s << "tap 265 315\nwait 1500\nkey back\nwait 1500\n" << (rate_dialog ? "answer 2\n" : "") << "wait 100\n";
    flips(20);
    s << "tap 265 315\nwait 1500\ntap 88 180\nwait 500\ntap 88 180\nwait 2500\n";
    s << "dump " << dump_.string() << "\n";
  }

  // Starts the game on the documents folder; its clock is `day` days after the first run's, so the
  // rate dialog is due again whenever the menu comes back.
  pid_t start(int day) {
    const std::string now = std::to_string(1'800'000'000 + day * 2 * 86400);
    std::vector<std::string> args = {SALON_GAME_BINARY, "--headless",
                                     "--screen",        "320x480",
                                     "--seed",          "3",
                                     "--documents",     docs_.string(),
                                     "--server",        server_.address(),
                                     "--ca-file",       server_.ca_file().string(),
                                     "--now",           now,
                                     "--script",        (day ? script_ : first_script_).string()};
    std::vector<std::string> env = {"SALON_WRITE_LOG=" + log_.string()};
    for (char** e = environ; *e; ++e)
      if (!std::string_view(*e).starts_with("SALON_WRITE_LOG=")) env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (work_.path() / "game.out").string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) ADD_FAILURE() << "cannot start " << argv[0] << ": " << error;
    return error == 0 ? pid : -1;
  }

  // A run that got to its end: it exited cleanly in the salon.
  void expect_played(int status) {
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                               << read_file(work_.path() / "game.out").value_or("");
    const auto dump = engine::json_decode(read_file(dump_).value_or(""));
    ASSERT_TRUE(dump) << "no dump of the end";
    EXPECT_EQ((*dump)["scene"].asString(), "game");
  }

  // Runs the game to its end.
  void play(int day) {
    fs::remove(dump_);
    const pid_t pid = start(day);
    ASSERT_GT(pid, 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    expect_played(status);
  }

  testing_support::TempDir work_;
  maker_server::Server server_;
  fs::path docs_, log_, dump_;
  const fs::path script_ = work_.path() / "play.script", first_script_ = work_.path() / "first.script";
};

TEST_F(KillAtAnyMoment, EveryStateFileHoldsItsOldOrANewContentAndTheNextStartPlays) {
  const int kills = env_number("SALON_KILLS", 200);
  const unsigned seed = static_cast<unsigned>(env_number("SALON_KILL_SEED", 22));
  SCOPED_TRACE("SALON_KILL_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);

  // A first whole run makes every state file and fetches the promotion images; the shortest life of
  // the later whole runs bounds the kill moments (the machine may be busier at times).
  fs::create_directories(docs_);
  ASSERT_NO_FATAL_FAILURE(play(0));
  std::vector<std::string> temporaries;
  const Snapshot first = snapshot(docs_, &temporaries);
  EXPECT_TRUE(temporaries.empty()) << temporaries[0];
  for (const char* name : {"session.dat", "options.data", "lib_ads_data.json", "lib_ads_settings.json"})
    ASSERT_TRUE(first.contains(name)) << name;
  // Downloaded files (not logged) can only ever hold what the server sends.
  const auto logged_first = written(log_);
  Snapshot downloads;
  for (const auto& [name, content] : first)
    if (!logged_first.contains(name)) downloads[name] = content;
  ASSERT_FALSE(downloads.empty()) << "no promotion image was fetched";
  const auto began = Clock::now();
  ASSERT_NO_FATAL_FAILURE(play(1));
  auto lifetime = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began);

  int killed = 0, finished = 0;
  for (int day = 2; killed < kills; ++day) {
    SCOPED_TRACE("run " + std::to_string(day));
    // Every third run fetches the images again, so that kills land in downloads too.
    if (day % 3 == 0)
      for (const auto& [name, content] : downloads) fs::remove(docs_ / name);
    const Snapshot before = snapshot(docs_);
    fs::remove(log_);
    fs::remove(dump_);
    const auto started = Clock::now();
    const pid_t pid = start(day);
    ASSERT_GT(pid, 0);
    // Every tenth run is let be, to show that a start on what the kills left plays to the end.
    if (day % 10 != 0) {
      std::uniform_int_distribution<long> moment(0, lifetime.count());
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
      ++killed;
    } else {
      ++finished;
      ASSERT_NO_FATAL_FAILURE(expect_played(status));
      lifetime = std::min(lifetime, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started));
    }

    const auto logged = written(log_);
    const Snapshot after = snapshot(docs_);
    for (const auto& [name, content] : before) EXPECT_TRUE(after.contains(name)) << name << " was lost";
    for (const auto& [name, content] : after) {
      const auto was = before.find(name);
      const auto wrote = logged.find(name);
      const auto fetched = downloads.find(name);
      const bool old_content = was != before.end() && was->second == content;
      const bool new_content = (wrote != logged.end() && wrote->second.contains(content)) ||
                               (fetched != downloads.end() && fetched->second == content);
      EXPECT_TRUE(old_content || new_content) << name << " holds neither its old nor a new content: " << content;
      EXPECT_TRUE(decodes(name, content)) << name << " does not decode: " << content;
    }
    if (::testing::Test::HasFailure()) return;
  }

  // Temporaries the kills left are no longer being written once they are a few minutes old: the next
  // start removes them, in the cache folders too. That start plays as every other.
  temporaries.clear();
  snapshot(docs_, &temporaries);
  const auto aged = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const auto& name : temporaries) fs::last_write_time(docs_ / name, aged);
  ASSERT_NO_FATAL_FAILURE(play(killed + finished + 2));
  std::vector<std::string> left;
  snapshot(docs_, &left);
  EXPECT_TRUE(left.empty()) << left.size() << " temporary files stayed, " << left[0];
  std::cout << killed << " kills, " << finished << " runs to the end (the shortest lived " << lifetime.count() / 1000
            << " ms), " << temporaries.size() << " temporary files left by the kills\n";
}

}  // namespace
}  // namespace scenario
