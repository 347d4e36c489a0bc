/*
 * Fetches a list of games, downloads their pictures one at a time and shows them as a rotating
 * banner. init() leads to load_data(), which chooses between asking the server and using the files
 * already saved. An answer goes to disk first; walk() then reads the list back and fetches what is
 * missing. The carousel takes its records from those same files through the module, and is told to
 * read them again when a picture arrives. `active_` tells late callbacks that the visit is over.
 */
#include "promo/lib_crosspromo_v2.hpp"

#include <algorithm>

#include "app/lib_loading.hpp"
#include "app/log.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "engine/files.hpp"
#include "engine/runtime.hpp"
#include "engine/widgets.hpp"

namespace promo {
namespace {

constexpr const char* kListFile = "crosspromo.json";
constexpr const char* kVersionFile = "crosspromo_version.json";
constexpr const char* kCategory = "crosspromo_v2";

// Every occurrence of `from` in `text` replaced by `to`.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
  // again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The carousel

void Carousel::init() {
  current_id = 1;
  load_data_file();
}

void Carousel::load_data_file() {
  // The shipped list steps in only when the saved file holds no array.
  std::optional<engine::Value> list = module_.saved_list();
  if (!list) list = module_.shipped_list();
  if (!list) {
    module_.debug("NO DATA, CANNOT CREATE BANNER");
    return;
  }
  parse_data(list);
  create();
  update_buttons();
}

void Carousel::parse_data(const std::optional<engine::Value>& list) {
  // An absent list keeps the records of the last call, so a failed read does not empty a running
  // carousel.
  if (!list) return;
  data.clear();
  for (const auto& entry : *list) {
    const auto icon = text_field(entry, "url_icon");
    const auto name = icon ? image_file_name(*icon, LibCrosspromoV2::kImagePrefix) : std::nullopt;
    if (!name) continue;
    BannerRecord record;
    // A shipped game takes its picture from the app's resources even when the entry came from the
    // server, so it needs no download.
    if (module_.is_shipped(entry)) {
      record.image = "cross_v2/" + *name;
      record.image_dir = engine::Dir::Resource;
    } else if (const auto file = module_.image_file(entry);
               file && app_.rt.files().exists(*file, engine::Dir::Documents)) {
      // The existence test used the picture for the current suffix, but the record keeps the name
      // made from `url_icon`. With the suffix "-hd" the two come from different fields of the
      // entry.
      record.image = *name;
      record.image_dir = engine::Dir::Documents;
    } else {
      // A game whose picture has not arrived is left out for now; update_data() parses the list
      // again after each successful download.
      continue;
    }
    record.url = text_field(entry, "url_store").value_or("");
    record.app_name = text_field(entry, "app_name").value_or("");
    record.app_id = text_field(entry, "app_id").value_or("");
    data.push_back(std::move(record));
  }
}

void Carousel::create() {
  engine::Runtime& rt = app_.rt;
  auto ui = add_layer("ui");
  auto banner = add_layer("banner");
  if (!ui || !banner) return;
  auto title = rt.newImageRect(ui.get(), "cross_v2/more_pimvel_games.png", 115, 10);
  if (title) {
    // Half of the 57-high banner plus 10 puts the title at y -38.5, to which the caller's offset
    // is added.
    title->y = -57.0 / 2 - 10 + module_.title_offset_y_;
    add_item("crosspromo_text", title);
  }
  std::weak_ptr<Animated> weak = weak_from_this();
  for (const std::string direction : {"prev", "next"}) {
    engine::ButtonOptions options;
    options.defaultFile = "cross_v2/arrow.png";
    options.overFile = "cross_v2/arrow_squeezed.png";
    options.width = options.height = 30;
    // The listener holds the carousel weakly: the carousel owns the button, and a strong pointer
    // back would keep both alive in a cycle.
    options.onEvent = [weak, direction](engine::ButtonEvent& event) {
      if (auto self = std::static_pointer_cast<Carousel>(weak.lock())) self->touch(event.phase, event.inside, direction);
    };
    auto arrow = rt.newButton(ui.get(), options);
    arrow->x = direction == "prev" ? -145 : 145;
    // One picture serves both arrows; the negative scale mirrors it for "next".
    if (direction == "next") arrow->xScale = -1;
    add_item("button_" + direction, arrow);
  }
  // Comes last because it needs the "banner" layer. It also sets `enabled`, so the arrows are
  // refused until the first banner has been tried.
  load_banner();
}

void Carousel::update_buttons() {
  for (const char* name : {"button_prev", "button_next"})
    if (Item* arrow = item(name)) arrow->display->isVisible = data.size() > 1;
}

// The arrows: the push button keeps the touch focus from "began" to the end of the touch; a release on
// the arrow steps the banner.
void Carousel::touch(engine::TouchPhase phase, bool inside, const std::string& direction) {
  if (!enabled) {
    module_.debug("disabled");
    return;
  }
  if (phase == engine::TouchPhase::Ended && inside) load_banner(direction);
}

// Steps `current_id` in the given direction, or keeps it when there is none, and replaces the
// banner item with that record's picture. The rotation is armed again at the end, so a press on an
// arrow also starts a full period anew.
void Carousel::load_banner(const std::string& direction) {
  enabled = false;
  cancel_timer("reload");
  const int count = static_cast<int>(data.size());
  if (count > 0) {
    int id = current_id < 1 ? 1 : current_id;
    // Steps wrap at both ends: with 3 records, "next" from 3 gives 4, which is above the count and
    // becomes 1, and "prev" from 1 gives 0 and becomes 3.
    if (direction == "next") id = id + 1 > count ? 1 : id + 1;
    if (direction == "prev") id = id - 1 < 1 ? count : id - 1;
    current_id = id;
    // If update_data() leaves fewer records than `current_id`, "prev" may still land beyond them:
    // from 5 with 3 records it gives 4, so the banner stays, and another "prev" gives 3.
    if (id <= count) {
      const BannerRecord& record = data[id - 1];
      destroy_item("banner");
      auto layer = layers.count("banner") ? layers.at("banner")->as_group() : nullptr;
      auto image = app_.rt.newImageRect(layer.get(), record.image, record.width, record.height, record.image_dir);
      if (image) {
        add_item("banner", image);
        // Through the carousel, which the module destroys before it goes: a late touch finds it gone.
        std::weak_ptr<Animated> weak = weak_from_this();
        // Copies, because `record` refers into `data` and would dangle once parse_data() clears
        // the vector while this banner is still on screen.
        const std::string url = record.url, app_name = record.app_name;
        image->addTouchListener([weak, url, app_name](engine::TouchEvent& event) {
          if (event.phase != engine::TouchPhase::Began) return true;
          auto self = std::static_pointer_cast<Carousel>(weak.lock());
          if (!self) return true;
          LibCrosspromoV2& module = self->module_;
          self->app_.utils->logEvent(kCategory, engine::Value("crosspromo_icon_touched"), engine::Value(app_name));
          // A caller's callback receives `url_store` as it stands in the list and replaces the
          // store visit; only the other branch passes the link through store_link().
          if (module.item_callback_) {
            module.item_callback_(engine::Value(url));
          } else {
            module.openDownloadURL(url);
          }
          return true;
        });
      }
    }
  }
  set_autorotate();
  enabled = true;
}

void Carousel::set_autorotate() {
  cancel_timer("reload");
  // A single banner has nothing to rotate to, so no timer runs until update_data() brings a second
  // record.
  if (data.size() <= 1) return;
  std::weak_ptr<Animated> weak = weak_from_this();
  // The period is in seconds and the timer takes milliseconds: 15 becomes 15000. The callback
  // keeps the rotation going through load_banner(), which arms the next timer.
  timers["reload"] = app_.rt.timers().after(1000 * module_.rotation_period(), [weak](int) {
    if (auto self = std::static_pointer_cast<Carousel>(weak.lock())) {
      self->timers.cancel("reload");
      self->load_banner("next");
    }
  });
}

// Takes in newly arrived pictures without touching the banner on show; they appear as the user or
// the timer steps on. The rotation is started again here because it may not have been running with
// one record.
void Carousel::update_data() {
  enabled = false;
  parse_data(module_.saved_list());
  update_buttons();
  set_autorotate();
  enabled = true;
}

// ---------------------------------------------------------------------------------------------------
// The module

LibCrosspromoV2::LibCrosspromoV2(app::App& app, const PackagesSource& packages)
    : app_(app), packages_(packages), suffix_(app.suffix) {
  rotate_period_ = default_period();
}

LibCrosspromoV2::~LibCrosspromoV2() {
  // The pause timer and the carousel both refer back to this object, so they go before its members
  // do.
  next_download_.reset();
  if (carousel_) carousel_->destroy();
  if (dots_) dots_->destroy();
}

void LibCrosspromoV2::debug(const std::string& message) const { app::debug_log(app_, "CROSSPROMO_V2", message); }

double LibCrosspromoV2::default_period() const {
  const auto& setting = app_.settings().crosspromo_rotate_time;
  return setting && *setting > 0 ? *setting : 15;
}

// Starts a visit. The package set must be in place before load_data(), because the saved and the
// shipped list are both filtered by it.
void LibCrosspromoV2::init(const StripParams& params) {
  const InstalledPackages packages = read_installed_packages(app_.settings(), packages_);
  installed_ = packages.set;
  if (packages.count)
    app_.utils->logEvent(kCategory, engine::Value("installed_apps"), engine::Value(std::to_string(*packages.count)));
  item_callback_ = params.item_callback;
  parent_ = params.parent_group;
  title_offset_y_ = params.title_offset_y.value_or(0);
  active_ = true;

  remove_dots();
  if (parent_) {
    app::LoadingDotsParams dots;
    dots.cnt = 5;
    dots.time = 1000;
    dots.spacing = 30;
    dots_ = app::lib_loading::new_loading_dots(app_, dots);
    parent_->insert(dots_->group);
  }
  load_data();
}

// Ends the visit but cancels neither a list request nor a download under way: their answers can
// still be saved for the next visit. generate() and the pause after a download check `active_` and
// go no further.
void LibCrosspromoV2::destroy() {
  active_ = false;
  next_download_.reset();
  remove_dots();
  if (carousel_) carousel_->destroy();
  carousel_.reset();
  parent_.reset();
  item_callback_ = nullptr;
  installed_.reset();
  // Dropped with the package set, so that the next visit filters the shipped list by the packages
  // installed then.
  shipped_.reset();
}

void LibCrosspromoV2::openDownloadURL(const std::optional<std::string>& url_store) {
  if (const auto link = store_link(app_.settings(), url_store)) app_.rt.system().open_url(*link);
}

void LibCrosspromoV2::remove_dots() {
  if (dots_) dots_->destroy();
  dots_.reset();
}

// Reads the file on every call, so a list just stored by save_local_data() is seen at once.
std::optional<engine::Value> LibCrosspromoV2::saved_list() const {
  const auto list = app_.utils->loadTable(kListFile);
  if (!list || !list->isArray()) return std::nullopt;
  return filter_installed(*list, installed_);
}

const std::optional<engine::Value>& LibCrosspromoV2::shipped_list() {
  if (!shipped_) {
    const auto list =
        app_.utils->loadTable("cross_v2/crosspromo_" + app_.settings().targetPlatform + ".json", engine::Dir::Resource);
    // The outer optional is filled even when the file is missing or holds no array, so that result
    // is remembered too and the file is not read again this visit.
    shipped_.emplace();
    if (list && list->isArray()) *shipped_ = filter_installed(*list, installed_);
  }
  return *shipped_;
}

bool LibCrosspromoV2::is_shipped(const engine::Value& entry) {
  const auto id = text_field(entry, "app_id");
  const auto& shipped = shipped_list();
  // Without a text `app_id` an entry cannot be matched and counts as not shipped, so it needs a
  // downloaded picture.
  if (!id || !shipped) return false;
  return std::any_of(shipped->begin(), shipped->end(),
                     [&](const engine::Value& e) { return text_field(e, "app_id") == id; });
}

std::optional<std::string> LibCrosspromoV2::image_file(const engine::Value& entry) const {
  const auto address = icon_address(entry, suffix_);
  return address ? image_file_name(*address, kImagePrefix) : std::nullopt;
}

bool LibCrosspromoV2::has_image(const engine::Value& entry) {
  if (is_shipped(entry)) return true;
  const auto file = image_file(entry);
  return file && app_.rt.files().exists(*file, engine::Dir::Documents);
}

// The version file. Reading or writing it sets the rotation period in force.
LibCrosspromoV2::VersionFile LibCrosspromoV2::read_version_file() {
  VersionFile out;
  const auto file = app_.utils->loadTable(kVersionFile);
  engine::Value rotate;
  if (file && file->isObject()) {
    if (!(*file)["version"].isNull()) out.version = (*file)["version"];
    out.last_update = engine::to_number((*file)["last_update"]).value_or(0);
    rotate = (*file)["rotate_time"];
  }
  // Runs without a file too: the null value then puts the default period in force.
  set_period(rotate);
  return out;
}

void LibCrosspromoV2::write_version_file(const engine::Value& version, const engine::Value& rotate_time) {
  engine::Value file(Json::objectValue);
  // Only a number or a text is sent back as the version.
  file["version"] = version.isNumeric() || version.isString() ? version : engine::Value(0);
  file["last_update"] = app_.rt.system_time();
  file["rotate_time"] = rotate_time.isNull() ? engine::Value(default_period()) : rotate_time;
  // An array or object gives way to the default. A text is stored as it came and left to
  // set_period() to convert.
  if (!rotate_time.isNull() && !rotate_time.isNumeric() && !rotate_time.isString()) file["rotate_time"] = default_period();
  app_.utils->saveTable(file, kVersionFile);
  set_period(file["rotate_time"]);
}

// A period at or below 0 would rotate every frame: the default period holds then.
void LibCrosspromoV2::set_period(const engine::Value& rotate_time) {
  const auto seconds = engine::to_number(rotate_time);
  rotate_period_ = seconds && *seconds > 0 ? *seconds : default_period();
}

// A missing list is requested with version 0, an outdated one with the saved version. A fresh list
// is requested again while a picture is missing, because the walk that fetches pictures starts
// from the answer. Otherwise the strip is built from the saved files.
void LibCrosspromoV2::load_data() {
  // Read before the choice below, since it also sets the rotation period that the carousel will
  // use.
  const VersionFile version = read_version_file();
  if (!app_.utils->fileExists(kListFile)) {
    request_list(engine::Value(0));
  } else if (app_.rt.system_time() >= version.last_update + kCacheAge) {
    // With last_update 1000 the saved list serves until the system time reaches 87400, which is
    // 1000 + 86400.
    request_list(version.version);
  } else if (check_download()) {
    request_list(version.version);
  } else {
    generate();
  }
}

// True when some game of the saved list has no image yet.
bool LibCrosspromoV2::check_download() {
  const auto list = saved_list();
  if (!list) return false;
  return std::any_of(list->begin(), list->end(), [this](const engine::Value& e) { return !has_image(e); });
}

void LibCrosspromoV2::request_list(const engine::Value& version) {
  const app::Settings& s = app_.settings();
  if (s.targetPlatform.empty() || s.more_games_app_id.empty()) return;
  // The version comes from an earlier answer and may be any text, so it is encoded like the other
  // values: "1&2" is sent as "1%262" and stays one parameter.
  const std::string url = request_scheme(s) + web_host(s) + "/cooking_games/crosspromo.php?store=" +
                          query_value(s.targetPlatform) + "&app=" + query_value(s.more_games_app_id) +
                          "&version=" + query_value(engine::to_text(version));
  debug("request " + url);
  list_request_ = engine::NetRequest(
      app_.rt.net(), app_.rt.net().get(url, [this](const engine::NetAnswer& answer) { get_remote_data(answer); }));
}

void LibCrosspromoV2::get_remote_data(const engine::NetAnswer& answer) {
  if (answer.transport_error) {
    debug("request failed: " + answer.error);
    // A failed request still shows the saved or shipped games; the version file is untouched, so
    // the next visit tries again.
    generate();
    return;
  }
  const auto body = engine::json_decode(answer.body);
  if (!body || !body->isObject()) {
    debug("answer does not decode");
    remove_dots();
    return;
  }
  // Written even when the answer brings no games, so the saved list then counts as fresh for
  // another day.
  write_version_file((*body)["version"], (*body)["rotate_time"]);
  save_local_data((*body)["games"]);
}

void LibCrosspromoV2::save_local_data(const engine::Value& games) {
  // Without a usable game in the answer the saved list stays as it is, and the walk runs over that
  // one.
  if (games.isArray() && !games.empty()) {
    engine::Value entries(Json::arrayValue);
    for (const auto& entry : games)
      if (entry.isObject()) entries.append(entry);
    if (!entries.empty()) app_.utils->saveTable(entries, kListFile);
  }
  walk(1);
}

// Shows what is present and fetches the first missing image, one at a time.
void LibCrosspromoV2::walk(int position) {
  // The callback of the running download continues its own walk, so a second one is not started
  // beside it.
  if (download_.active()) return;
  const auto list = saved_list();
  if (!list) return;
  // Positions count from 1 over the filtered list, hence the index i - 1.
  for (int i = position; i <= static_cast<int>(list->size()); ++i) {
    const engine::Value& entry = (*list)[i - 1];
    if (has_image(entry)) {
      // One picture already present is enough to build the strip; those downloaded later reach it
      // through update_data().
      if (!carousel_) generate();
      continue;
    }
    const auto address = icon_address(entry, suffix_);
    const auto file = image_file(entry);
    if (!address || !file) continue;  // a name that is no plain file of ours is never fetched
    // The walk resumes behind this entry, so a single walk tries each picture at most once.
    download_image(*address, *file, i + 1);
    return;
  }
}

void LibCrosspromoV2::download_image(const std::string& address, const std::string& file, int next_position) {
  // The banner picture lies beside the icon on the server under a prefixed name:
  // "host/icons/a.png" is fetched from "host/crosspromo/v2_a.png". The local name, "v2_a.png",
  // comes from image_file().
  const std::string url =
      request_scheme(app_.settings()) + replace_all(address, "/icons/", std::string("/crosspromo/") + kImagePrefix);
  debug("download " + url);
  download_ = engine::NetRequest(
      app_.rt.net(),
      app_.rt.net().download(url, app_.rt.files().root(engine::Dir::Documents), file,
                             [this, next_position](const engine::NetAnswer& answer) {
                               download_.release();  // answered: nothing left to cancel
                               // Only a 2xx answer leaves a file, and only a picture is kept; anything
                               // else ends this visit's walk.
                               std::error_code ec;
                               const bool picture = answer.ok() && engine::is_picture_file(answer.file);
                               // A file left here would satisfy has_image(), which tests only that
                               // it exists, and would not be fetched again. The error_code form
                               // keeps a failed removal from throwing inside the callback.
                               if (answer.ok() && !picture) std::filesystem::remove(answer.file, ec);
                               if (!picture) {
                                 generate();
                                 return;
                               }
                               if (carousel_) {
                                 carousel_->update_data();
                               } else {
                                 generate();
                               }
                               // After destroy() the picture just received is kept, but no further
                               // one is fetched.
                               if (!active_) return;
                               next_download_ = engine::own(
                                   app_.rt.timers(), app_.rt.timers().after(kDownloadPauseMs, [this, next_position](int) {
                                     next_download_.release();  // fired: nothing left to cancel
                                     walk(next_position);
                                   }));
                             }));
}

// Builds the carousel afresh and does nothing outside a visit, so late network answers can call it
// freely.
void LibCrosspromoV2::generate() {
  if (!active_) return;
  remove_dots();
  if (carousel_) carousel_->destroy();
  carousel_ = std::make_shared<Carousel>(app_, *this);
  // Separate from the constructor because weak_from_this() yields an empty pointer until
  // make_shared has finished, and the listeners made here depend on it.
  carousel_->init();
  if (parent_) parent_->insert(carousel_->group);
}

}  // namespace promo
