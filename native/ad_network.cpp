/*
 * Simulates ad loading and display for many networks, keeping one state per network id. A load
 * waits on a timer, draws a random number to decide whether it fills, notes the placement and
 * reports; a show spends one noted placement and builds the ad from display objects, whose tap
 * handlers and timers report the rest. Every report ends in send, which drops it until open has
 * given the network a sink. Timers are made through after, which records their ids, because their
 * callbacks capture this and the destructor has to cancel those still waiting.
 */
#include "native/ad_network.hpp"

#include <algorithm>
#include <random>

#include "engine/runtime.hpp"

namespace native {
namespace {

constexpr const char* kBold = "DejaVuSans-Bold.ttf";
constexpr const char* kRegular = "DejaVuSans.ttf";
constexpr double kCloseAfterMs = 2000;  // the test interstitial's close button appears after this
constexpr int kRewardSeconds = 5;       // the rewarded video's countdown
constexpr double kBannerWidth = 320, kBannerHeight = 50;

// The native record's `type` of each kind; skippable videos report as interstitials.
const char* type_name(AdKind kind) {
  switch (kind) {
    case AdKind::Interstitial:
    case AdKind::Skippable: return "interstitial";
    case AdKind::Rewarded: return "rewardedVideo";
    case AdKind::Banner: return "banner";
  }
  return "";
}

// Slot of a kind in State::loaded. The enumerators run from 0 to 3 and the array has four slots,
// so a fifth kind needs a longer array.
std::size_t index(AdKind kind) { return static_cast<std::size_t>(kind); }

// The status that says a full-screen ad of this kind is on screen.
const char* on_screen(const Statuses& s, AdKind kind) {
  return kind == AdKind::Rewarded ? s.video_started : s.shown;
}

// Calls fn when a touch on the object ends; the object takes every touch, so nothing below sees it.
void on_tap(engine::DisplayObject& object, std::function<void()> fn) {
  object.addTouchListener([fn = std::move(fn)](engine::TouchEvent& e) {
    if (e.phase == engine::TouchPhase::Ended) fn();
    return true;
  });
}

}  // namespace

const char* kind_label(AdKind kind) {
  switch (kind) {
    case AdKind::Interstitial: return "interstitial";
    case AdKind::Rewarded: return "rewarded video";
    case AdKind::Skippable: return "video";
    case AdKind::Banner: return "banner";
  }
  return "";
}

// Gives nullopt for an unknown name rather than None, so from_json can tell a misspelt setting,
// which keeps the base value, from an explicit "none", which switches an inherited misbehaviour
// off.
std::optional<Misbehaviour> misbehaviour_from_name(const std::string& name) {
  static const std::pair<const char*, Misbehaviour> names[] = {
      {"none", Misbehaviour::None},
      {"never_answers", Misbehaviour::NeverAnswers},
      {"answers_twice", Misbehaviour::AnswersTwice},
      {"answers_at_once", Misbehaviour::AnswersAtOnce},
      {"wrong_provider", Misbehaviour::WrongProvider},
  };
  for (const auto& [text, m] : names)
    if (name == text) return m;
  return std::nullopt;
}

NetworkConfig NetworkConfig::from_json(const engine::Value& section, NetworkConfig base) {
  if (!section.isObject()) return base;
  const engine::Value& fill = section["fill_rate"];
  // An out-of-range rate is ignored, not clamped: 1.5 leaves the base rate in place.
  if (fill.isNumeric() && fill.asDouble() >= 0 && fill.asDouble() <= 1) base.fill_rate = fill.asDouble();
  const engine::Value& latency = section["latency_ms"];
  if (latency.isNumeric() && latency.asDouble() >= 0 && latency.asDouble() <= 600000)
    base.latency_ms = latency.asDouble();
  const engine::Value& m = section["misbehaviour"];
  if (m.isString())
    if (const auto parsed = misbehaviour_from_name(m.asString())) base.misbehaviour = *parsed;
  read_missing_operations(section["missing"], base.missing);
  return base;
}

void read_missing_operations(const engine::Value& list, std::set<std::string>& missing) {
  if (!list.isArray()) return;
  // Cleared only once the value is known to be an array, so an empty array removes inherited
  // entries while a missing key keeps them.
  missing.clear();
  for (const auto& op : list)
    if (op.isString()) missing.insert(op.asString());
}

const NetworkConfig& AdNetworksConfig::of(std::string_view network) const {
  const auto it = networks.find(network);
  return it == networks.end() ? defaults : it->second;
}

AdNetworksConfig AdNetworksConfig::from_json(const engine::Value& section) {
  AdNetworksConfig config;
  if (!section.isObject()) return config;
  // Read first because each named entry starts from these values: with a default latency of 100
  // and an entry that sets only a fill rate of 0.5, that network gets 0.5 and 100.
  config.defaults = NetworkConfig::from_json(section["default"], config.defaults);
  for (const auto& name : section.getMemberNames())
    if (name != "default") config.networks[name] = NetworkConfig::from_json(section[name], config.defaults);
  return config;
}

// A full-screen ad on screen: the test interstitial (or skippable video) and the rewarded video.
struct AdNetwork::FullScreen {
  std::string network;
  AdKind kind;
  std::shared_ptr<engine::Group> group;
  std::shared_ptr<engine::Text> countdown, close_label;
  std::vector<engine::TimerId> timers;
  int seconds_left = kRewardSeconds;
  bool announced = false;  // "on screen" was reported
  bool finished = false;   // the rewarded video ran to its end
};

struct AdNetwork::Banner {
  std::string placement;
  std::shared_ptr<engine::Group> group;
};

// Its own random source, seeded from the runtime's, so ad fills do not move the game's random draws.
AdNetwork::AdNetwork(engine::Runtime& rt, AdNetworksConfig config)
    : rt_(rt), config_(std::move(config)), fills_(rt.config().seed + 0xad) {}

AdNetwork::~AdNetwork() {
  for (const engine::TimerId id : timers_) rt_.timers().cancel(id);
  if (overlay_) overlay_->removeSelf();
}

void AdNetwork::open(const std::string& network, Statuses statuses, Sink sink) {
  State& s = state(network);
  // A set sink marks the channel as open; a later caller's statuses are ignored along with its
  // sink.
  if (s.sink) return;
  s.statuses = statuses;
  s.sink = std::move(sink);
}

AdNetwork::State& AdNetwork::state(const std::string& network) { return states_[network]; }

const AdNetwork::State* AdNetwork::find(const std::string& network) const {
  const auto it = states_.find(network);
  return it == states_.end() ? nullptr : &it->second;
}

engine::TimerId AdNetwork::after(double ms, std::function<void()> fn) {
  // The id is known only once the timer has been made, yet the callback needs it to remove itself
  // from timers_, so both sides share it through a pointer.
  auto id = std::make_shared<engine::TimerId>();
  *id = rt_.timers().after(ms, [this, id, fn = std::move(fn)](int) {
    timers_.erase(*id);
    fn();
  });
  timers_.insert(*id);
  return *id;
}

void AdNetwork::cancel(engine::TimerId id) {
  rt_.timers().cancel(id);
  timers_.erase(id);
}

void AdNetwork::send(const std::string& network, const std::string& type, const std::string& status,
                     bool with_info) {
  const State* s = find(network);
  if (!s || !s->sink || status.empty()) return;
  engine::Value record(Json::objectValue);
  const bool wrong = config_.of(network).misbehaviour == Misbehaviour::WrongProvider;
  record["provider"] = wrong ? "other" : network;
  record["type"] = type;
  record["status"] = status;
  if (with_info) record["info"] = "no fill";
  const Sink sink = s->sink;  // a listener may open more channels while it runs
  sink(std::move(record));
}

void AdNetwork::report(const std::string& network, AdKind kind, const char* status, bool with_info) {
  send(network, type_name(kind), status ? status : "", with_info);
}

void AdNetwork::report_later(const std::string& network, const std::string& type, const std::string& status) {
  after(config_.of(network).latency_ms, [this, network, type, status] { send(network, type, status, false); });
}

void AdNetwork::answer_load(const std::string& network, AdKind kind, const std::string& placement,
                            const std::function<void(bool filled)>& on_answer) {
  const NetworkConfig& c = config_.of(network);
  // Returns before any draw or timer, so on_answer does not run either and a banner already up
  // stays as it was.
  if (c.misbehaviour == Misbehaviour::NeverAnswers) return;
  auto answer = [this, network, kind, placement, on_answer] {
    // Looked up again because configure may have replaced the settings while the load waited: the
    // fill rate and the doubled answer follow the new ones, the latency and NeverAnswers the old.
    const NetworkConfig& now = config_.of(network);
    // The draw lies in [0, 1), so a rate of 1 fills each time and 0 never does; at 0.3 a draw of
    // 0.25 fills.
    const bool filled = std::uniform_real_distribution<double>(0, 1)(fills_) < now.fill_rate;
    State& s = state(network);
    // State changes come before the report, so a listener that calls show or is_loaded from within
    // it finds the ad. They happen once even under AnswersTwice, which repeats only the record.
    if (filled && kind != AdKind::Banner) s.loaded[index(kind)].push_back(placement);
    if (on_answer) on_answer(filled);
    const int times = now.misbehaviour == Misbehaviour::AnswersTwice ? 2 : 1;
    for (int i = 0; i < times; ++i) report(network, kind, filled ? s.statuses.loaded : s.statuses.noads, !filled);
  };
  if (c.misbehaviour == Misbehaviour::AnswersAtOnce) answer();
  else after(c.latency_ms, std::move(answer));
}

void AdNetwork::load(const std::string& network, AdKind kind, const std::string& placement) {
  answer_load(network, kind, placement, {});
}

bool AdNetwork::is_loaded(const std::string& network, AdKind kind,
                          const std::optional<std::string>& placement) const {
  const State* s = find(network);
  if (!s) return false;
  // Banners are never put in the loaded lists; the Banner object itself says that one is loaded,
  // hidden or not.
  if (kind == AdKind::Banner) return s->banner != nullptr;
  const auto& list = s->loaded[index(kind)];
  return placement ? std::find(list.begin(), list.end(), *placement) != list.end() : !list.empty();
}

// Removes one matching entry, the oldest first. Each filled load adds its own, so two loads of "a"
// allow two shows of "a". Without a placement, the oldest of the kind goes.
bool AdNetwork::take(State& s, AdKind kind, const std::optional<std::string>& placement) {
  auto& list = s.loaded[index(kind)];
  const auto it = placement ? std::find(list.begin(), list.end(), *placement) : list.begin();
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

void AdNetwork::show(const std::string& network, AdKind kind, const std::optional<std::string>& placement) {
  State& s = state(network);
  // The busy check comes first, so a show during another full-screen ad fails without using up a
  // loaded one.
  if (full_screen_ || !take(s, kind, placement)) {
    const char* error = kind == AdKind::Rewarded ? s.statuses.video_error : s.statuses.show_error;
    // Sent from the loop, so show has returned before its error arrives, just as with the opening
    // report of a successful show.
    later([this, network, kind, error] { report(network, kind, error); });
    return;
  }
  present(network, kind);
}

engine::Group& AdNetwork::overlay() {
  // A group that is no longer live is replaced. Raising it on every call puts it above whatever
  // joined the stage since.
  if (!overlay_ || !overlay_->is_live()) {
    overlay_ = rt_.newGroup(&rt_.stage());
    overlay_->name = "ad_overlay";
  }
  overlay_->toFront();
  return *overlay_;
}

void AdNetwork::present(const std::string& network, AdKind kind) {
  const engine::Screen& scr = rt_.screen();
  const double cx = scr.contentCenterX, cy = scr.contentCenterY;
  const double w = scr.actualContentWidth, h = scr.actualContentHeight;
  const double top = cy - h / 2, right = cx + w / 2;
  const bool rewarded = kind == AdKind::Rewarded;
  const Statuses statuses = state(network).statuses;

  full_screen_ = std::make_unique<FullScreen>();
  FullScreen& fs = *full_screen_;
  fs.network = network;
  fs.kind = kind;
  fs.group = rt_.newGroup(&overlay());
  fs.group->name = rewarded ? "test_rewarded" : "test_interstitial";

  auto backdrop = rt_.newRect(fs.group.get(), cx, cy, w, h);
  backdrop->setFillColor(0.1, 0.1, 0.16);
  backdrop->addTouchListener([](engine::TouchEvent&) { return true; });  // the game below sees nothing
  auto creative = rt_.newRect(fs.group.get(), cx, cy, 260, 190);
  creative->name = "test_ad_creative";
  creative->setFillColor(0.98, 0.82, 0.25);
  on_tap(*creative, [this, network, kind, statuses] {
    report(network, kind, kind == AdKind::Rewarded ? statuses.video_clicked : statuses.clicked);
  });
  const auto text = [&](const std::string& value, double y, const char* font, double size, const char* name) {
    auto t = rt_.newText(fs.group.get(), value, cx, y, font, size);
    t->setFillColor(0.1, 0.1, 0.16);
    t->name = name;
    return t;
  };
  text(network, cy - 55, kBold, 30, "test_ad_network");
  text(kind_label(kind), cy, kRegular, 20, "test_ad_kind");
  text("test ad", cy + 50, kBold, 24, "test_ad_words");

  auto close = rt_.newGroup(fs.group.get());
  close->name = "test_ad_close";
  const double bw = rewarded ? 84 : 44;
  // Leaves 10 between the button and the screen edge: with right at 320, the 44 wide button is
  // centred at 320 - 22 - 10 = 288.
  close->x = right - bw / 2 - 10;
  close->y = top + 32;
  auto button = rt_.newRect(close.get(), 0, 0, bw, 40);
  button->setFillColor(1, 1, 1, 0.9);
  fs.close_label = rt_.newText(close.get(), rewarded ? "leave" : "X", 0, 0, kBold, 18);
  fs.close_label->setFillColor(0.1, 0.1, 0.16);
  on_tap(*button, [this] {
    if (!full_screen_) return;
    // Copied out because close_full_screen destroys the object. Closing ahead of the reports lets
    // a listener show the next ad from within them.
    const std::string closing = full_screen_->network;
    const AdKind k = full_screen_->kind;
    const bool early = k == AdKind::Rewarded && !full_screen_->finished;
    const bool announced = full_screen_->announced;
    const Statuses st = state(closing).statuses;
    // Also cancels an opening report that is still waiting; the next line then sends it, so the
    // opening always precedes the closing.
    close_full_screen();
    if (!announced) report(closing, k, on_screen(st, k));  // closed before it was reported
    if (k != AdKind::Rewarded) return report(closing, k, st.closed);
    // A rewarded video left early reports aborted and then closed; one that ran to its end reports
    // closed alone. Either is dropped when its text is empty.
    if (early) report(closing, k, st.video_aborted);
    report(closing, k, st.video_closed);
  });

  if (rewarded) {
    fs.countdown = rt_.newText(fs.group.get(), "", cx, cy + 130, kBold, 18);
    fs.countdown->name = "test_ad_countdown";
    fs.countdown->setFillColor(1, 1, 1);
    step_countdown();
  } else {
    close->isVisible = false;
    fs.timers.push_back(after(kCloseAfterMs, [c = std::weak_ptr<engine::Group>(close)] {
      if (auto g = c.lock()) g->isVisible = true;
    }));
  }
  fs.timers.push_back(after(0, [this, network, kind, statuses] {
    full_screen_->announced = true;
    report(network, kind, on_screen(statuses, kind));
  }));
}

// One second of the rewarded video's countdown; at its end the reward is earned and the button closes.
void AdNetwork::step_countdown() {
  FullScreen& fs = *full_screen_;
  // The calls at 0, 1, 2, 3 and 4 s show 5, 4, 3, 2 and 1; the call at 5 s finds 0 and ends the
  // countdown.
  if (fs.seconds_left > 0) {
    fs.countdown->set_text("reward in " + std::to_string(fs.seconds_left) + " s");
    --fs.seconds_left;
    fs.timers.push_back(after(1000, [this] { step_countdown(); }));
    return;
  }
  fs.finished = true;
  fs.countdown->set_text("reward earned");
  fs.close_label->set_text("close");
  report(fs.network, fs.kind, state(fs.network).statuses.video_finished);
}

void AdNetwork::close_full_screen() {
  if (!full_screen_) return;
  // step_countdown and the opening report use full_screen_ without a check, so their timers have
  // to go before it is reset.
  for (const engine::TimerId id : full_screen_->timers) cancel(id);
  full_screen_->group->removeSelf();
  full_screen_.reset();
}

void AdNetwork::load_banner(const std::string& network, const std::string& placement, const std::string& align) {
  answer_load(network, AdKind::Banner, placement, [this, network, placement, align](bool filled) {
    State& s = state(network);
    // A load that does not fill also takes down the banner left by an earlier one.
    if (!filled) return destroy_banner(network);
    if (!s.banner) s.banner = std::make_shared<Banner>();
    s.banner->placement = placement;
    put_banner(network, align);
  });
}

bool AdNetwork::show_cached_banner(const std::string& network, const std::string& align) {
  State& s = state(network);
  if (!s.banner) return false;
  put_banner(network, align);
  return true;
}

void AdNetwork::put_banner(const std::string& network, const std::string& align) {
  State& s = state(network);
  Banner& b = *s.banner;
  // Keeps a network to one banner on screen. The new group does not take over an earlier isVisible
  // = false.
  if (b.group) b.group->removeSelf();
  const engine::Screen& scr = rt_.screen();
  const bool bottom = align == "bottom";
  b.group = rt_.newGroup(&overlay());
  b.group->name = "test_banner";
  b.group->x = scr.contentCenterX;
  // With contentHeight 480 and realOriginY -44, the centre lies at 480 + 44 - 25 = 499 for the
  // bottom and at -44 + 25 = -19 for the top. Any align other than "bottom" means the top.
  b.group->y = bottom ? scr.contentHeight - scr.realOriginY - kBannerHeight / 2 : scr.realOriginY + kBannerHeight / 2;
  auto back = rt_.newRect(b.group.get(), 0, 0, kBannerWidth, kBannerHeight);
  back->setFillColor(0.2, 0.55, 0.95);
  back->stroke = {1, 1, 1, 1};
  back->strokeWidth = 2;
  const Statuses statuses = s.statuses;
  on_tap(*back, [this, network, statuses] { report(network, AdKind::Banner, statuses.clicked); });
  auto t = rt_.newText(b.group.get(), network + " test ad", 0, -8, kBold, 16);
  t->name = "test_ad_words";
  auto k = rt_.newText(b.group.get(), bottom ? "banner, bottom" : "banner, top", 0, 12, kRegular, 12);
  k->name = "test_ad_kind";
}

// Leaves the load alone, so a hidden banner can be shown again without a new one; without a banner
// it does nothing.
void AdNetwork::set_banner_visible(const std::string& network, bool visible) {
  State& s = state(network);
  if (s.banner && s.banner->group) s.banner->group->isVisible = visible;
}

void AdNetwork::destroy_banner(const std::string& network) {
  State& s = state(network);
  if (!s.banner) return;
  if (s.banner->group) s.banner->group->removeSelf();
  s.banner.reset();
}

}  // namespace native
