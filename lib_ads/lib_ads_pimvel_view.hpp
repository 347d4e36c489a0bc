#pragma once
// The full-screen view of a house-ad creative, built entirely from the creative's layout template and
// data. The house-ad network places it at the content centre and hears its close through `on_close`.
#include <functional>
#include <memory>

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
// read from "xpcache/"; null when the template has no layout. The view is on no parent yet.
std::shared_ptr<creative_view> new_creative_view(app::App& app, const engine::Value& creative_data,
                                                 const engine::Value& layout_template);

}  // namespace ads
