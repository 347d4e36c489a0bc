#pragma once
// The one simulated ad network behind every desktop ad plugin. Each network id ("admob", "vungle", ...)
// has its own fill rate, load latency on the runtime's virtual clock and, for tests, one misbehaviour.
// Loaded ads are kept per kind and placement until shown. A show really shows something, in a group on
// the stage above the scenes: a full-screen test interstitial whose close button appears after 2 s, a
// rewarded video with a 5 s countdown that can be left early, or a 320 x 50 banner at the top or the
// bottom; each names its network and says "test ad".
//
// Results go to the network's channel as native records {provider, type, status, info}; the plugin
// that opened the channel decides where they go (the global event bus, or a listener of its own).
// Every timer the network makes is cancelled when it is destroyed, so nothing runs after it.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/json.hpp"
#include "engine/timers.hpp"

namespace engine {
class Runtime;
class Group;
}  // namespace engine

namespace native {

enum class AdKind { Interstitial, Rewarded, Skippable, Banner };
// The words an ad shows for its kind: "interstitial", "rewarded video", "video", "banner".
const char* kind_label(AdKind kind);

// "never_answers": loads stay unanswered; "answers_twice": every load answer comes twice;
// "answers_at_once": the answer comes from within the load call; "wrong_provider": every record names
// another provider.
enum class Misbehaviour { None, NeverAnswers, AnswersTwice, AnswersAtOnce, WrongProvider };
std::optional<Misbehaviour> misbehaviour_from_name(const std::string& name);

// A configuration's "missing" list (operations a plugin lacks): when it is an array, its texts replace
// `missing`; anything else leaves it as it was.
void read_missing_operations(const engine::Value& list, std::set<std::string>& missing);

struct NetworkConfig {
  double fill_rate = 1;     // 0..1, the share of loads that fill
  double latency_ms = 300;  // virtual ms from a load to its answer
  Misbehaviour misbehaviour = Misbehaviour::None;
  std::set<std::string> missing;  // operations this network's plugin does not offer

  // Reads {"fill_rate", "latency_ms", "misbehaviour", "missing"}; keys that are missing, of the wrong
  // type or out of range keep their value in `base`.
  static NetworkConfig from_json(const engine::Value& section, NetworkConfig base);
};

struct AdNetworksConfig {
  NetworkConfig defaults;  // every network not named: fills after 300 ms
  std::map<std::string, NetworkConfig, std::less<>> networks;

  const NetworkConfig& of(std::string_view network) const;
  // Reads {"default": {...}, "<network>": {...}}; each network's entry reads over "default".
  static AdNetworksConfig from_json(const engine::Value& section);
};

// The native statuses one network reports, by what happened; an empty text is a status the network
// does not send.
struct Statuses {
  const char* loaded = "loaded";
  const char* noads = "noads";
  const char* shown = "opened";  // an interstitial (or skippable video) is on screen
  const char* closed = "closed";
  const char* clicked = "clicked";
  const char* show_error = "";  // an interstitial show with nothing loaded
  const char* video_started = "show_video_started";
  const char* video_finished = "show_video_finished";
  const char* video_aborted = "show_video_aborted";
  const char* video_error = "show_video_error";
  const char* video_closed = "";
  const char* video_clicked = "clicked";
};

class AdNetwork {
 public:
  using Sink = std::function<void(engine::Value record)>;

  AdNetwork(engine::Runtime& rt, AdNetworksConfig config);
  ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  // Where a network's records go and in which words; the first plugin of a network opens its channel,
  // the others (a host-library dispatcher of the same network) share it.
  void open(const std::string& network, Statuses statuses, Sink sink);
  const NetworkConfig& config(std::string_view network) const { return config_.of(network); }
  void configure(const std::string& network, NetworkConfig config) { config_.networks[network] = std::move(config); }

  // Asks for an ad; the answer ("loaded" or "noads") comes after the network's latency.
  void load(const std::string& network, AdKind kind, const std::string& placement);
  // Is an ad of this kind loaded (for that placement, when one is named)?
  bool is_loaded(const std::string& network, AdKind kind, const std::optional<std::string>& placement) const;
  // Shows a loaded ad full-screen; with nothing loaded it reports the network's show error, if any.
  void show(const std::string& network, AdKind kind, const std::optional<std::string>& placement);
  // Loads a banner and, when it fills, shows it at the top or the bottom.
  void load_banner(const std::string& network, const std::string& placement, const std::string& align);
  // Shows a loaded banner at once (a plugin that caches ads); false when none is loaded.
  bool show_cached_banner(const std::string& network, const std::string& align);
  void set_banner_visible(const std::string& network, bool visible);
  void destroy_banner(const std::string& network);
  // Reports a record of the plugin's own ({type "init", status "success"}) after the latency.
  void report_later(const std::string& network, const std::string& type, const std::string& status);
  // Calls fn on the runtime's loop (after 0 ms), unless the network is destroyed first.
  void later(std::function<void()> fn) { after(0, std::move(fn)); }

  // The group above the scenes that holds every ad on screen (made on first use).
  engine::Group& overlay();
  std::size_t pending_timers() const { return timers_.size(); }

 private:
  struct FullScreen;
  struct Banner;
  struct State {
    Statuses statuses;
    Sink sink;
    std::array<std::vector<std::string>, 4> loaded;  // placements, by kind
    std::shared_ptr<Banner> banner;
  };
  State& state(const std::string& network);
  const State* find(const std::string& network) const;
  void send(const std::string& network, const std::string& type, const std::string& status, bool with_info);
  void report(const std::string& network, AdKind kind, const char* status, bool with_info = false);
  engine::TimerId after(double ms, std::function<void()> fn);
  void cancel(engine::TimerId id);
  bool take(State& s, AdKind kind, const std::optional<std::string>& placement);
  void answer_load(const std::string& network, AdKind kind, const std::string& placement,
                   const std::function<void(bool filled)>& on_answer);
  void present(const std::string& network, AdKind kind);
  void step_countdown();
  void close_full_screen();
  void put_banner(const std::string& network, const std::string& align);

  engine::Runtime& rt_;
  AdNetworksConfig config_;
  std::mt19937_64 fills_;
  std::map<std::string, State, std::less<>> states_;
  std::set<engine::TimerId> timers_;
  std::shared_ptr<engine::Group> overlay_;
  std::unique_ptr<FullScreen> full_screen_;  // at most one full-screen ad at a time
};

}  // namespace native
