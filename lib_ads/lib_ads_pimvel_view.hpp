#pragma once
// The full-screen view of a house-ad creative, built entirely from the creative's layout template and
// data. The house-ad network places it at the content centre and hears its close through `on_close`.
//
// The view's frame: W x H is the visible area (content size less twice the screen origin), centred on
// the view's origin, y growing downwards. The template's bands, positions and sizes are in that frame.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/lib_object.hpp"
#include "engine/json.hpp"

namespace ads {

class creative_view : public app::SceneObject {
 public:
  using app::SceneObject::SceneObject;

  // Set by the house-ad network: runs once when the view closes, with whether the action was taken.
  std::function<void(bool clicked)> on_close;

  // Closes the view: runs on_close(clicked) once, then destroys the view.
  virtual void close(bool clicked) = 0;
};

// Builds the view from the creative data (its `assets`, `url` and rating values) and the layout template
// read from "xpcache/"; null when the template has no layout or the creative no assets. The view is on
// no parent yet and already listens to the back key, which closes it from 1000 ms on. Destroying it
// without close() runs the scene object's on_destroy (free for the owner) but not on_close.
std::shared_ptr<creative_view> new_creative_view(app::App& app, const engine::Value& creative_data,
                                                 const engine::Value& layout_template);

// One band of the layout in the view's frame.
struct creative_band {
  double x_min, x_max, y_min, y_max;
  bool operator==(const creative_band&) const = default;
};

// The bands of a `layout` for a W x H visible area: portrait ones stacked from the top, landscape ones
// from the left; a band bounds only its stacking axis.
std::vector<creative_band> creative_bands(const engine::Value& layout, double W, double H);

// Five stars filled to `rating_value` and a user count, laid out around the group's origin; `params` is
// the rating element's record with the creative's `rating_value`, `rating_show`, `users_value` and
// `users_show`.
app::SceneObjectPtr new_rating_view(app::App& app, const engine::Value& params);

// The number's text with a space before each group of three digits of its leading run: 1 234 567.
std::string format_thousands(double number);

}  // namespace ads
