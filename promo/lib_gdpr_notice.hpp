#pragma once
// The consent notice, `lib_gdpr_notice`: once per process, and only until the notice has been seen,
// the maker's consent server says whether this user is in the European Union and with which text to
// tell them. The notice is a dark strip near the top, above everything, with its lines and a close
// button; the ad banner stays hidden while it is up. A tap on it leads, behind the parental gate and a
// confirmation, to the privacy page.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/lib_object.hpp"
#include "engine/events.hpp"
#include "engine/listener_list.hpp"
#include "engine/net.hpp"
#include "promo/promo.hpp"

namespace promo {

class LibGdprNotice;

struct NoticeParams {
  std::string text;
  double close_time = 0;  // ms; 0 stays until closed
  double y_offset = 0;    // the strip's top below the visible top
  std::string privacy_address;
  bool notify = false;  // open and close pings
};

// The notice a consent answer (an object) asks for with its text `t`; the privacy page is `pp` only
// when that is a web address, else `default_privacy`.
NoticeParams notice_params(const engine::Value& answer, const std::string& default_privacy);

// `consent_notice`: items "bg", "close_button" and "text_1" ... "text_<c>".
class ConsentNotice : public app::SceneObject {
 public:
  ConsentNotice(app::App& app, LibGdprNotice& module, NoticeParams made_from)
      : SceneObject(app), notice(std::move(made_from)), module_(module) {}

  const NoticeParams notice;
  bool clicked = false;
  double strip_height = 0;

  void create();
  void close();

 private:
  void open_privacy_page();
  LibGdprNotice& module_;
};

class LibGdprNotice {
 public:
  static constexpr double kTextSize = 10;
  static constexpr double kLineStep = 13;
  static constexpr const char* kMarkerFile = "gdpr_notice.json";

  LibGdprNotice(app::App& app, const BannerControl& banner);
  ~LibGdprNotice();
  LibGdprNotice(const LibGdprNotice&) = delete;
  LibGdprNotice& operator=(const LibGdprNotice&) = delete;

  void init();
  void destroy();
  void enterFrame();

  // The notice on screen, or null.
  std::shared_ptr<ConsentNotice> notice;
  bool active() const { return active_; }

  // The addresses fixed when the module loads.
  const std::string& configuration_address() const { return config_url_; }
  const std::string& default_privacy_page() const { return default_pp_; }

 private:
  friend class ConsentNotice;
  void on_answer(const engine::NetAnswer& answer);
  void show(NoticeParams params);
  void listen_to_frames(bool on);
  void save_marker();
  void ping(const std::string& action, bool mark_seen);
  void debug(const std::string& message) const;

  app::App& app_;
  const BannerControl& banner_;
  std::string config_url_, default_pp_;
  bool active_ = false;
  engine::NetRequest request_;
  std::vector<engine::NetRequest> pings_;
  engine::Listening<engine::Runtime> frame_listener_;
  std::shared_ptr<int> lifeline_ = std::make_shared<int>(0);  // scene listeners check it
};

}  // namespace promo
