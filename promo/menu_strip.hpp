#pragma once
// The cross-promotion strip as the menu sees it: the newer banner (`lib_crosspromo_v2`) when the build
// setting `crosspromo_version` is "v2", else the older slider (`crosspromo`), both behind one face.
#include "engine/json.hpp"
#include "promo/strip_params.hpp"

namespace app {
struct App;
}

namespace promo {

class MenuStrip {
 public:
  explicit MenuStrip(app::App& app);
  bool is_v2() const { return v2_; }  // only the newer strip has `lib_version`
  void init(const StripParams& params);
  // The value the strip gave its callback: the store link (newer) or the list position (older).
  void openDownloadURL(const engine::Value& value);
  void destroy();

 private:
  app::App& app_;
  bool v2_;
};

}  // namespace promo
