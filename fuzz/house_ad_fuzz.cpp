// A house-ad creative answer and its layout template answer, as the server sends them, separated by a
// NUL byte: both are decoded and checked as the house-ad network checks them, then the creative view
// is built from them headless, shown for a frame and closed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/json.hpp"
#include "engine/runtime.hpp"
#include "fuzz/headless_app.hpp"
#include "lib_ads/lib_ads_pimvel_view.hpp"

namespace {

// An answer object whose `success` is true, or null.
engine::Value successful(std::string_view text) {
  auto doc = engine::json_decode(text);
  if (!doc || !doc->isObject() || !((*doc)["success"].isBool() && (*doc)["success"].asBool())) return engine::Value();
  return std::move(*doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  if (cut == std::string_view::npos) return 0;
  const engine::Value creative = successful(input.substr(0, cut));
  const engine::Value layout_answer = successful(input.substr(cut + 1));
  if (creative.isNull() || layout_answer.isNull() || !layout_answer["template"].isObject()) return 0;
  const engine::Value& creative_data = creative["assets"];
  // The template is kept in the cache folder as JSON and read back from there when the view is shown.
  const auto layout_template = engine::json_decode(engine::json_encode(layout_answer["template"]));
  fuzzing::check(layout_template && layout_template->isObject());

  app::App& app = fuzzing::headless_app();
  const engine::Screen& screen = app.rt.screen();
  const double W = screen.contentWidth - 2 * screen.screenOriginX, H = screen.contentHeight - 2 * screen.screenOriginY;
  for (const ads::creative_band& band : ads::creative_bands((*layout_template)["layout"], W, H))
    fuzzing::check(!(band.x_min > band.x_max) && !(band.y_min > band.y_max));

  auto view = ads::new_creative_view(app, creative_data, *layout_template);
  if (!view) return 0;
  bool closed = false;
  view->on_close = [&closed](bool) { closed = true; };
  app.rt.stage().insert(view->group);
  app.rt.step();
  view->close(false);
  app.rt.step();
  fuzzing::check(closed);
  return 0;
}
