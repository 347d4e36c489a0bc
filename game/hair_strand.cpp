#include "game/hair_strand.hpp"

#include <algorithm>
#include <utility>

#include "app/globals.hpp"
#include "app/mathlib.hpp"
#include "game/build_target.hpp"
#include "game/lib_character.hpp"

namespace game {

std::string hair_style::strand_image(int color) const {
  return "images/hair/hair" + std::string(infix) + std::to_string(color) + ".png";
}

std::string hair_style::wet_image() const { return "images/hair/hair" + std::string(infix) + "_wet.png"; }

const hair_style* style_by_number(int number) {
  for (const auto& s : hair_styles)
    if (s.number == number) return &s;
  return nullptr;
}

const hair_style* style_by_type(std::string_view type) {
  for (const auto& s : hair_styles)
    if (s.type == type) return &s;
  return nullptr;
}

double wet_alpha_max_of(int color) {
  return color >= 1 && color <= static_cast<int>(wet_alpha_max.size()) ? wet_alpha_max[color - 1] : 0;
}

namespace {

// Gives `picture` the file the runtime would draw for `image` (the "-hd" rule); a missing file leaves
// it without one, so the strand still exists and keeps the hair's bookkeeping whole.
void adopt_file(app::App& app, engine::ImageRect& picture, const std::string& image) {
  if (auto found = app.rt.resolve_image(image))
    picture.set_picture(image, std::move(found->file), found->pixel_ratio);
  else
    picture.set_picture(image, picture.file(), picture.pixel_ratio());
}

struct strand_shape {
  double rotation = 0, xScale = 1, yScale = 1;
};

// The hair definition entry of a creation number; absent entries and members keep the defaults.
strand_shape shape_of(const engine::Value& hair_def, int number) {
  strand_shape shape;
  if (!hair_def.isArray() || number < 1 || number > static_cast<int>(hair_def.size())) return shape;
  const engine::Value& entry = hair_def[number - 1];
  if (!entry.isObject()) return shape;
  const auto read = [&entry](const char* key, double& into) {
    const engine::Value& v = entry[key];
    if (v.isNumeric()) into = v.asDouble();
  };
  read("rotation", shape.rotation);
  read("xScale", shape.xScale);
  read("yScale", shape.yScale);
  return shape;
}

void shape_strand(engine::DisplayObject& o, const strand_shape& shape) {
  o.rotation = shape.rotation;
  o.xScale = shape.xScale;
  o.yScale = shape.yScale;
}

// The strand frame's point in the strand's local (anchor-origin) frame.
engine::Point frame_to_local(const hair_strand& s, double fx, double fy) {
  return {fx - (s.anchorX - 0.5) * s.width, fy - (s.anchorY - 0.5) * s.height};
}

engine::Point pivot_in_frame(const hair_strand& s) { return {0, -s.height / 2 * s.anchorY}; }

// The strands of a character share two groups, so per-group work is looked up in a short list.
template <class G, class T, class Make>
T& entry_for(std::vector<std::pair<G*, T>>& entries, G* group, Make make) {
  for (auto& [g, value] : entries)
    if (g == group) return value;
  entries.emplace_back(group, make());
  return entries.back().second;
}

// Brings strands and their overlays to the front of their group in the order added, as toFront on
// each in turn would, with one re-ordering per group. An overlay lies in its strand's group. The
// lists are the scratch's, emptied first; a group that gets none is left alone.
class front_order {
 public:
  explicit front_order(strand_layering& scratch) : groups_(scratch.fronts) {
    for (auto& [group, list] : groups_) list.clear();
  }
  void add(hair_strand& strand) {
    engine::Group* group = strand.parent();
    if (!group) return;
    auto& list = entry_for(groups_, group, [] { return std::vector<engine::DisplayObject*>{}; });
    list.push_back(&strand);
    if (strand.wet_image) list.push_back(strand.wet_image.get());
  }
  void apply() {
    for (auto& [group, list] : groups_)
      if (!list.empty()) group->reorder_to_front(list);
  }

 private:
  std::vector<std::pair<engine::Group*, std::vector<engine::DisplayObject*>>>& groups_;
};

void renumber_and_bring_forward(std::vector<StrandPtr>& hair_array, bool only_changed, strand_layering& scratch) {
  front_order order(scratch);
  for (std::size_t i = hair_array.size(); i-- > 0;) {
    hair_strand& s = *hair_array[i];
    s.index = static_cast<int>(i) + 1;
    if (only_changed && !s.change) continue;
    order.add(s);
  }
  order.apply();
}

}  // namespace

std::shared_ptr<hair_strand> new_hair_strand(app::App& app, const hair_style& style, int color) {
  auto s = std::shared_ptr<hair_strand>(new hair_strand());
  s->width = style.width;
  s->height = style.height;
  adopt_file(app, *s, style.strand_image(color));
  s->anchorX = style.anchor_fraction_x();
  s->anchorY = style.anchor_fraction_y();
  s->type = std::string(style.type);
  s->colorIndex = color;
  return s;
}

std::shared_ptr<wet_overlay> new_wet_overlay(app::App& app, const hair_style& style, int color) {
  auto w = std::shared_ptr<wet_overlay>(new wet_overlay());
  w->width = style.width;
  w->height = style.height;
  adopt_file(app, *w, style.wet_image());
  w->anchorX = style.anchor_fraction_x();
  w->anchorY = style.anchor_fraction_y();
  w->alpha = 0;
  w->max_alpha = wet_alpha_max_of(color);
  return w;
}

void add_strand(Character& character, double x, double y, bool back, std::optional<bool> behind) {
  app::App& app = character.app();
  const hair_build_state& build = character.hair_build;
  const hair_style* style = style_by_number(build.style);
  if (!style) return;  // no valid build state: the character module sets only valid styles
  const int number = static_cast<int>(character.hair_array.size()) + 1;
  const strand_shape shape = shape_of(build.hair_def, number);
  engine::Group& group = behind == true ? *character.hair_back_group : *character.hair_group;

  auto strand = new_hair_strand(app, *style, build.color);
  strand->x = x;
  strand->y = y;
  strand->index = number;
  strand->back = back;
  strand->behind = behind;
  character.hair_array.push_back(strand);

  if (!is_windows(app)) {
    auto wet = new_wet_overlay(app, *style, build.color);
    wet->x = x;
    wet->y = y;
    shape_strand(*wet, shape);
    group.insert(wet);
    strand->wet_image = std::move(wet);
  }
  group.insert(strand);
  shape_strand(*strand, shape);
}

engine::Point frame_to_content(const hair_strand& strand, double fx, double fy) {
  const engine::Point local = frame_to_local(strand, fx, fy);
  return strand.localToContent(local.x, local.y);
}

engine::Point root_point(const hair_strand& strand) { return frame_to_content(strand, 0, -strand.height / 2); }

engine::Point pivot_point(const hair_strand& strand) {
  const engine::Point p = pivot_in_frame(strand);
  return frame_to_content(strand, p.x, p.y);
}

void layer_by_nearness(Character& character, engine::Point point, bool recompute) {
  std::vector<StrandPtr>& hair_array = character.hair_array;
  if (recompute) {
    // Each group's placement on screen is worked out once, not once per strand.
    auto& placements = character.layering.placements;
    placements.clear();
    for (const auto& s : hair_array) {
      const engine::Group* group = s->parent();
      const engine::Affine& to_content = entry_for(placements, group, [group] {
        return group ? group->content_transform() : engine::Affine{};
      });
      const engine::Point f = pivot_in_frame(*s);
      const engine::Point l = frame_to_local(*s, f.x, f.y);
      const engine::Point p = (to_content * s->local_transform()).apply(l.x, l.y);
      s->distance = app::mathlib::lengthOf(point, p);
    }
  }
  std::sort(hair_array.begin(), hair_array.end(),
            [](const StrandPtr& a, const StrandPtr& b) { return a->distance < b->distance; });
  renumber_and_bring_forward(hair_array, false, character.layering);
}

void layer_combed(Character& character, engine::Point /*point*/) {
  std::vector<StrandPtr>& hair_array = character.hair_array;
  std::sort(hair_array.begin(), hair_array.end(),
            [](const StrandPtr& a, const StrandPtr& b) { return a->distance > b->distance; });
  renumber_and_bring_forward(hair_array, true, character.layering);
}

}  // namespace game
