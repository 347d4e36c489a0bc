// The game binary: parses the command line, builds the runtime and the game, and runs it in a window
// or headless.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/cli.hpp"
#include "app/config.hpp"
#include "app/globals.hpp"
#include "app/main.hpp"
#include "engine/script.hpp"
#include "native/plugins.hpp"

// Exit status 2 stands for a bad option, an unreadable plugin file or a failed script, 1 for a
// missing display, resource directory or screenshot; otherwise a windowed run returns what the
// runtime gives and a headless one 0.
int main(int argc, char** argv) {
  const app::ParseResult parsed = app::parse_options(argc, argv);
  // A bad option puts the error and the full usage text on stderr, while --help sends that text to
  // stdout, where it can be piped.
  if (!parsed.options) {
    std::fprintf(stderr, "salon: %s\n%s", parsed.error.c_str(), app::usage().c_str());
    return 2;
  }
  const app::Options& o = *parsed.options;
  if (o.help) {
    std::fputs(app::usage().c_str(), stdout);
    return 0;
  }

  if (!o.headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "salon: no display here; for a screenshot run: %s --headless --frames 120 --screenshot shot.png\n",
                 argv[0]);
    return 1;
  }

  engine::RuntimeConfig config = app::runtime_config(o);
  app::config::apply(config);
  if (!std::filesystem::is_directory(config.resourceDir)) {
    std::fprintf(stderr, "salon: no resource directory at %s (build the 'resources' target)\n",
                 config.resourceDir.c_str());
    return 1;
  }

  std::optional<native::PluginConfig> plugins = native::PluginConfig::defaults();
  if (!o.ad_networks.empty()) {
    plugins = native::PluginConfig::from_file(o.ad_networks);
    if (!plugins) {
      std::fprintf(stderr, "salon: %s is not a readable JSON object\n", o.ad_networks.c_str());
      return 2;
    }
  }

  // Locals are destroyed in reverse order, so the game goes before the runtime it refers to.
  engine::Runtime runtime(config);
  app::App game(runtime);
  game.plugins = std::make_unique<native::Plugins>(runtime, o.target, runtime.device(), std::move(*plugins));
  app::main(game, app::StartOptions{o.target, o.debug});

  int status = 0;
  if (!o.script.empty()) {
    const engine::ScriptResult r = engine::run_script_file(runtime, o.script);
    if (!r.ok) {
      std::fprintf(stderr, "salon: %s:%d: %s\n", o.script.c_str(), r.line, r.error.c_str());
      return 2;
    }
    // With a screenshot asked for, a script's quit does not end the run here, so the picture is
    // still written.
    if (r.quit && o.screenshot.empty()) return 0;
  }
  if (o.headless) {
    // For example, --frames 10 runs 10, a script alone 0, neither 60; quitting ends the loop
    // early.
    const int frames = o.frames >= 0 ? o.frames : (o.script.empty() ? 60 : 0);
    for (int i = 0; i < frames && !runtime.quitting(); ++i) runtime.step();
  } else {
    status = runtime.run();
  }
  if (!o.screenshot.empty() && !runtime.screenshot(o.screenshot)) {
    std::fprintf(stderr, "salon: could not write %s\n", o.screenshot.c_str());
    return 1;
  }
  return status;
}
