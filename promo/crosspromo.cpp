/*
 * Runs a draggable row of game icons fed by a cached list file. init calls generate, which loads
 * that list or asks the server; poll then checks every half second whether the icons have landed
 * and calls generate again. build turns list_ into icons_, layout places them around one fixed
 * icon, and touch hands a fling to momentum_frame. Server answers draw nothing themselves: they
 * write files that a later poll or generate reads. Timer and frame callbacks hold a bare this, so
 * they are released before the display objects.
 */
#include "promo/crosspromo.hpp"

#include <cmath>

#include "app/lib_loading.hpp"
#include "app/load_save.hpp"
#include "app/log.hpp"
#include "app/settings.hpp"
#include "app/sounds.hpp"
#include "app/utils.hpp"
#include "engine/files.hpp"
#include "engine/runtime.hpp"
#include "promo/crosspromo_entry.hpp"

namespace promo {
namespace {

constexpr const char* kListFile = "crossPromo.data";
constexpr const char* kVersionFile = "crossPromoVersion.data";
constexpr const char* kRemoteVersionFile = "crossPromoRemoteVersion.data";

bool breaks_records(const std::string& text) {
  return text.find('~') != std::string::npos || text.find("<=>") != std::string::npos;
}

// The search resumes behind the inserted text, so a replacement is not replaced again; from must
// not be empty.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

// Drops single fields, not the whole entry: {"app_id": 7, "a:b": 1, "note": "x~y"} keeps only
// app_id. A ":" matters in keys alone, so addresses in values survive.
engine::Value text_record_safe(const engine::Value& entry) {
  engine::Value out(Json::objectValue);
  if (!entry.isObject()) return out;
  for (const auto& key : entry.getMemberNames()) {
    const engine::Value& v = entry[key];
    if (breaks_records(key) || key.find(':') != std::string::npos || key.empty()) continue;
    if (v.isObject() || v.isArray() || v.isNull()) continue;
    if (v.isString() && breaks_records(v.asString())) continue;
    out[key] = v;
  }
  return out;
}

Crosspromo::Crosspromo(app::App& app) : app_(app), suffix_(app.suffix) {}

Crosspromo::~Crosspromo() {
  stop_momentum();
  poll_timer_.reset();
  for (auto& icon : icons_) icon.image->removeSelf();
  if (dots_) dots_->destroy();
  if (group_) group_->removeSelf();
}

bool Crosspromo::init(const std::optional<StripParams>& params) {
  if (!params) return false;
  group_ = app_.rt.newGroup(params->parent_group.get());
  size_x_ = params->size_x.value_or(96);
  size_y_ = params->size_y.value_or(130);
  item_callback_ = params->item_callback;
  next_x_ = params->start_x.value_or(app_.rt.screen().contentWidth / 2);
  y_ = params->start_y.value_or(0);
  velocity_ = 0;
  refreshes_ = 0;
  generate();
  return true;
}

void Crosspromo::destroy() {
  stop_momentum();
  poll_timer_.reset();
  for (auto& icon : icons_) icon.image->removeSelf();
  icons_.clear();
  remove_dots();
  if (group_) group_->removeSelf();
  group_.reset();
  item_callback_ = nullptr;
}

void Crosspromo::openDownloadURL(const engine::Value& index) {
  const auto position = engine::to_number(index);
  // Positions count from 1, as in the data_index given to the item callback. NaN passes both range
  // tests but fails the floor comparison, so 0, 2.5 and NaN all end here.
  if (!position || *position < 1 || *position > list_.size() || *position != std::floor(*position)) return;
  const engine::Value& entry = list_[static_cast<Json::ArrayIndex>(*position - 1)];
  const auto link = store_link(app_.settings(), text_field(entry, "url_store"));
  if (!link) return;
  engine::Value event(Json::objectValue);
  event["event_id"] = "crosspromo:" + engine::to_text(entry["app_id"]) + ":" + app_.settings().targetPlatform;
  app_.utils->log(event);
  app_.rt.system().open_url(*link);
}

void Crosspromo::remove_dots() {
  if (dots_) dots_->destroy();
  dots_.reset();
}

std::optional<double> Crosspromo::version_field(const char* file, const char* key) const {
  const auto table = app::load_save::Load(app_, file);
  if (!table || !table->isObject()) return std::nullopt;
  return engine::to_number((*table)[key]);
}

// Stamps the current time even when the version is unusable and becomes 0, so each write starts a
// new seven-day wait for that file.
void Crosspromo::write_version(const char* file, const engine::Value& version) {
  engine::Value table(Json::objectValue);
  table["version"] = version.isNumeric() || (version.isString() && !breaks_records(version.asString())) ? version
                                                                                                        : engine::Value(0);
  table["last_update"] = app_.rt.system_time();
  app::load_save::Save(app_, table, file);
}

// Chooses where the list comes from. With no cached list, newApps set or an icon missing it asks
// again from version 0; a list seven days old is asked for anew. If a stale list has all its
// icons, poll returns here every 500 ms until an answer renews last_update; after 20 such
// refreshes, about ten seconds, the cached list is shown anyway. While a request runs list_ stays
// empty, so build only clears the old row.
void Crosspromo::generate() {
  list_ = engine::Value(Json::arrayValue);
  const bool cached = app_.rt.files().exists(kListFile, engine::Dir::Documents);
  if (!cached || newApps) {
    askForDownload(true);
  } else if (version_field(kVersionFile, "last_update").value_or(0) + kListAge <= app_.rt.system_time() &&
             refreshes_ < kRefreshes) {
    ++refreshes_;
    askForDownload(false);
  } else if (every_icon_present()) {
    const auto list = app::load_save::Load(app_, kListFile);
    if (list && list->isArray()) list_ = *list;
  } else {
    askForDownload(true);
  }
  build(engine::Dir::Documents);
}

// A reset stores version 0 first, because send_list_request reads the version for its query from
// that file.
void Crosspromo::askForDownload(bool reset) {
  if (reset || !app_.rt.files().exists(kVersionFile, engine::Dir::Documents)) write_version(kVersionFile, 0);
  send_list_request();
  if (!dots_ && group_) {
    app::LoadingDotsParams dots;
    dots.cnt = 5;
    dots.time = 1000;
    dots.spacing = 30;
    dots_ = app::lib_loading::new_loading_dots(app_, dots);
    dots_->group->x = app_.rt.screen().contentWidth / 2;
    dots_->group->y = -25;
    group_->insert(dots_->group);
  }
  engine::Timers& timers = app_.rt.timers();
  poll_timer_ = engine::own(timers, timers.after(kPollMs, [this](int tick) { poll(tick); }, kPolls));
}

void Crosspromo::prune_requests() {
  std::erase_if(requests_, [](const engine::NetRequest& r) { return !r.active(); });
  std::erase_if(downloads_, [](const engine::NetRequest& r) { return !r.active(); });
}

void Crosspromo::send_list_request() {
  const app::Settings& s = app_.settings();
  const auto version = version_field(kVersionFile, "version").value_or(0);
  const std::string url = request_scheme(s) + web_host(s) + "/cooking_games/list.php?store=" +
                          query_value(s.targetPlatform) + "&app=" + query_value(s.more_games_app_id) +
                          "&version=" + query_value(engine::format_number(version));
  prune_requests();
  // destroy() leaves these handles alone, so an answer that comes after it can still be saved;
  // on_list_answer works on the cache files and needs no group.
  requests_.emplace_back(app_.rt.net(),
                         app_.rt.net().get(url, [this](const engine::NetAnswer& answer) { on_list_answer(answer); }));
}

// A missing version is stored as 0. An empty games array still renews last_update while the cached
// list stays, so that list counts as fresh again.
void Crosspromo::on_list_answer(const engine::NetAnswer& answer) {
  if (answer.transport_error) return;
  const auto body = engine::json_decode(answer.body);
  if (!body || !body->isObject()) return;
  write_version(kVersionFile, (*body)["version"]);
  const engine::Value& games = (*body)["games"];
  if (games.isArray() && !games.empty()) save_games(games);
  engine::Value event(Json::objectValue);
  event["event_id"] = "server_request:crosspromo:data";
  app_.utils->log(event);
}

// A 2xx answer that is no picture would stand for the icon for good (a present icon is never fetched
// again): it goes, and a later visit fetches it anew.
namespace {
void drop_if_no_picture(const engine::NetAnswer& answer) {
  std::error_code ec;
  if (!answer.file.empty() && !engine::is_picture_file(answer.file)) std::filesystem::remove(answer.file, ec);
}
}  // namespace

// Saves the list before fetching icons, since every_icon_present learns the names to wait for from
// that file. suppress_downloads_ holds for one saved list only: newAppsExist sets it to get the
// list without its pictures, which are fetched once generate asks again.
void Crosspromo::save_games(const engine::Value& games) {
  engine::Value table(Json::arrayValue);
  for (const auto& entry : games)
    if (entry.isObject()) table.append(text_record_safe(entry));
  app::load_save::Save(app_, table, kListFile);
  if (!suppress_downloads_) {
    prune_requests();
    const std::string scheme = request_scheme(app_.settings());
    for (const auto& entry : table) {
      const auto address = icon_address(entry, suffix_);
      const auto file = address ? image_file_name(*address) : std::nullopt;
      if (!file || app_.rt.files().exists(*file, engine::Dir::Documents)) continue;
      // Only the address changes, the file keeps the last segment: "cdn/icons/a.png" is fetched
      // from "cdn/new_icons/a.png" and saved as "a.png".
      const std::string url = scheme + replace_all(*address, "/icons/", "/new_icons/");
      downloads_.emplace_back(app_.rt.net(), app_.rt.net().download(url, app_.rt.files().root(engine::Dir::Documents),
                                                                    *file, drop_if_no_picture));
    }
  }
  suppress_downloads_ = false;
}

// Entries whose icon name is no plain file of ours are skipped, here and when the row is built.
bool Crosspromo::every_icon_present() {
  const auto list = app::load_save::Load(app_, kListFile);
  if (!list || !list->isArray()) return false;
  for (const auto& entry : *list) {
    const auto address = icon_address(entry, suffix_);
    const auto file = address ? image_file_name(*address) : std::nullopt;
    if (file && !app_.rt.files().exists(*file, engine::Dir::Documents)) return false;
  }
  // Clearing this here lets the generate call in poll move on to the cached list; left set, it
  // would start another reset download each time.
  newApps = false;
  return true;
}

void Crosspromo::poll(int tick) {
  const bool present = every_icon_present();
  if (!present && tick < kPolls) return;
  // Must come before generate(), which may start a new timer that a later reset would cancel.
  poll_timer_.reset();
  // The last tick goes to the shipped list whatever the icon check said; earlier ticks get here
  // only when the icons are present.
  if (tick >= kPolls) {
    const auto shipped =
        app::load_save::Load(app_, "cross/crossPromo_" + app_.settings().targetPlatform + ".data", engine::Dir::Resource);
    if (shipped && shipped->isArray() && !shipped->empty()) {
      list_ = *shipped;
      build(engine::Dir::Resource);
    } else {
      remove_dots();
    }
  } else {
    generate();
  }
}

void Crosspromo::build(engine::Dir dir) {
  if (!group_) return;
  for (auto& icon : icons_) icon.image->removeSelf();
  icons_.clear();
  if (list_.empty()) return;
  remove_dots();
  for (Json::ArrayIndex i = 0; i < list_.size(); ++i) {
    const engine::Value& entry = list_[i];
    const auto address = text_field(entry, "url_icon");
    const auto name = address ? image_file_name(*address) : std::nullopt;
    if (!name) continue;
    auto image = app_.rt.newImageRect(group_.get(), dir == engine::Dir::Resource ? "cross/" + *name : *name, size_x_,
                                      size_y_, dir);
    if (!image) continue;
    image->anchorY = kAnchorY;
    image->x = next_x_;
    image->y = y_;
    image->name = "crosspromo_icon_" + std::to_string(icons_.size() + 1);
    const std::size_t at = icons_.size();
    engine::DisplayObject& object = *image;
    auto listener =
        engine::own(object, image->addTouchListener([this, at](engine::TouchEvent& event) { return touch(at, event); }));
    // The two numbers part ways once an entry is skipped: if the second of three has no usable
    // icon name, the third gets index 2 and data_index 3.
    icons_.push_back(Icon{image, static_cast<int>(at + 1), static_cast<int>(i + 1),
                          text_field(entry, "app_name").value_or(""), std::move(listener)});
    next_x_ += size_x_ + kGap;
  }
  if (!icons_.empty()) layout(0);
}

double Crosspromo::content_x(const engine::DisplayObject& object) const { return object.localToContent(0, 0).x; }

// Falls in a straight line from 1 at the screen centre: on a 640 wide screen an icon at 420 gets 1
// - 100/500 = 0.8. From 500 away the result would be zero or negative, so 0.01 stands in.
double Crosspromo::scale_of(const engine::ImageRect& icon) const {
  const double s = 1 - std::abs(app_.rt.screen().contentWidth / 2 - content_x(icon)) / kScaleDistance;
  return s <= 0 ? 0.01 : s;
}

void Crosspromo::layout(std::size_t around) {
  if (around >= icons_.size()) return;
  auto place = [this](engine::ImageRect& icon) {
    const double s = scale_of(icon);
    icon.xScale = icon.yScale = s;
  };
  place(*icons_[around].image);
  for (std::size_t j = around + 1; j < icons_.size(); ++j) {
    const auto& prev = *icons_[j - 1].image;
    auto& icon = *icons_[j].image;
    // Scale depends on position and position on scale, so the icon is first tried one full width
    // away. On a 640 wide screen with an unmoved group, size 96 and prev at 320, the trial x is
    // 416 and the scale 0.808; the final x is 320 + 48 + 10 + 38.784 = 416.784.
    icon.x = prev.x + size_x_;
    place(icon);
    icon.x = prev.x + size_x_ / 2 * prev.xScale + kGap + size_x_ / 2 * icon.xScale;
  }
  for (std::size_t j = around; j-- > 0;) {
    const auto& next = *icons_[j + 1].image;
    auto& icon = *icons_[j].image;
    icon.x = next.x - size_x_;
    place(icon);
    icon.x = next.x - size_x_ / 2 * next.xScale - kGap - size_x_ / 2 * icon.xScale;
  }
}

// Puts the icon's origin on the screen centre and lays the row out around it.
void Crosspromo::pin_to_centre(std::size_t icon) {
  auto& image = *icons_[icon].image;
  const engine::Point centre = group_->contentToLocal(app_.rt.screen().contentWidth / 2, 0);
  image.x = centre.x;
  layout(icon);
}

// Any touch halts a running glide. Began takes the focus, and moves and releases count only while
// this icon holds it, so one icon alone leads a drag.
bool Crosspromo::touch(std::size_t at, engine::TouchEvent& event) {
  stop_momentum();
  if (at >= icons_.size()) return true;
  const auto image = icons_[at].image;
  engine::Input& input = app_.rt.input();
  const double centre = app_.rt.screen().contentWidth / 2;
  if (event.phase == engine::TouchPhase::Began) {
    input.setFocus(image);
    touch_offset_ = group_->contentToLocal(event.x, event.y).x - image->x;
    touch_start_x_ = event.x;
    touch_start_ms_ = app_.rt.now_ms();
    leader_ = at;
    velocity_ = 0;
  } else if (event.phase == engine::TouchPhase::Moved && input.focus() == image) {
    image->x = group_->contentToLocal(event.x, event.y).x - touch_offset_;
    layout(at);
    if (content_x(*icons_.front().image) > centre) pin_to_centre(0);
    if (content_x(*icons_.back().image) < centre) pin_to_centre(icons_.size() - 1);
  } else if (event.phase == engine::TouchPhase::Ended && input.focus() == image) {
    input.setFocus(nullptr);
    const double dx = event.x - touch_start_x_;
    const double dt = app_.rt.now_ms() - touch_start_ms_;
    const engine::Bounds bounds = image->contentBounds();
    const bool inside = event.x >= bounds.xMin && event.x <= bounds.xMax && event.y >= bounds.yMin && event.y <= bounds.yMax;
    if (inside && std::abs(dx) < kTapDistance) {
      app_.sounds->buttonSound();
      velocity_ = 0;
      app_.utils->logEvent("crosspromo", engine::Value("crosspromo icon touched"),
                           engine::Value("App name: " + icons_[at].app_name));
      if (item_callback_) item_callback_(engine::Value(icons_[at].data_index));
    } else {
      // A release in the same instant as the touch has no speed.
      velocity_ = dt > 0 ? dx / dt : 0;
      start_momentum();
    }
  }
  return true;
}

void Crosspromo::start_momentum() {
  stop_momentum();
  last_frame_ms_.reset();
  // One icon has no row to glide along: it rests on the centre.
  if (icons_.size() <= 1) {
    velocity_ = 0;
    if (!icons_.empty()) pin_to_centre(0);
    return;
  }
  frame_listener_ = engine::own(app_.rt, app_.rt.addFrameListener([this](double now) { momentum_frame(now); }));
}

void Crosspromo::momentum_frame(double now) {
  if (icons_.size() <= 1 || leader_ >= icons_.size()) {
    start_momentum();  // pins a single icon and ends the momentum
    return;
  }
  const double frames = last_frame_ms_ ? (now - *last_frame_ms_) / kFrameMs : 1;
  last_frame_ms_ = now;
  // Movement follows elapsed time, in steps of 1/30 s, while friction applies once per call: at
  // speed 0.5 a full step moves 30 * 0.5 = 15 units and leaves 0.45. From 0.5 the speed drops
  // below 0.01 on the 38th call.
  icons_[leader_].image->x += kSpeed * velocity_ * frames;
  velocity_ *= kFriction;
  // The stop is only noted here, because the last move still needs its layout and end checks.
  bool stop = false;
  if (std::abs(velocity_) < kStopSpeed) {
    velocity_ = 0;
    stop = true;
  }
  layout(leader_);
  const double centre = app_.rt.screen().contentWidth / 2;
  // At either end the outermost icon becomes the leader, is pinned, and gets a small push back the
  // way the row can still go: -0.2 moves it left, 0.2 right.
  if (content_x(*icons_.front().image) > centre) {
    leader_ = 0;
    pin_to_centre(0);
    velocity_ = -0.2;
  }
  if (content_x(*icons_.back().image) < centre) {
    leader_ = icons_.size() - 1;
    pin_to_centre(leader_);
    velocity_ = 0.2;
  }
  last_x = icons_.front().image->x;
  if (stop) stop_momentum();
}

void Crosspromo::stop_momentum() {
  frame_listener_.reset();
}

// The version answer arrives after this call returns, so a call that sends the request reports
// false unless the local version file is missing; a later call compares. Versions 3 local and 5
// remote give true, and missing ones count as 0. newApps keeps the result and makes the next
// generate() download from scratch.
bool Crosspromo::newAppsExist() {
  const app::Settings& s = app_.settings();
  bool sent = false;
  const auto remote_update = version_field(kRemoteVersionFile, "last_update");
  if (!remote_update || *remote_update + kListAge <= app_.rt.system_time()) {
    const std::string url = request_scheme(s) + web_host(s) + "/cooking_games/version.php?store=" + query_value(s.targetPlatform);
    prune_requests();
    requests_.emplace_back(app_.rt.net(), app_.rt.net().get(url, [this](const engine::NetAnswer& answer) {
      if (answer.transport_error) return;
      const auto body = engine::json_decode(answer.body);
      if (!body || !body->isObject()) return;
      write_version(kRemoteVersionFile, (*body)["version"]);
      engine::Value event(Json::objectValue);
      event["event_id"] = "server_request:crosspromo:version";
      app_.utils->log(event);
    }));
    sent = true;
  }
  if (!app_.rt.files().exists(kVersionFile, engine::Dir::Documents)) {
    // Set before the request so that its answer saves the list alone. write_version creates the
    // file, so a later call skips this branch.
    suppress_downloads_ = true;
    write_version(kVersionFile, 0);
    send_list_request();
    newApps = true;
    return true;
  }
  bool answer = false;
  if (!sent) answer = version_field(kVersionFile, "version").value_or(0) < version_field(kRemoteVersionFile, "version").value_or(0);
  newApps = answer;
  return answer;
}

}  // namespace promo
