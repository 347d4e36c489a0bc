// The house-ad creative view.
#include "lib_ads/lib_ads_pimvel_view.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "app/globals.hpp"
#include "app/mathlib.hpp"
#include "app/parental_gate.hpp"
#include "engine/events.hpp"
#include "engine/properties.hpp"
#include "engine/runtime.hpp"
#include "engine/system.hpp"
#include "engine/timers.hpp"

namespace ads {

namespace {

using engine::Value;

constexpr const char* kStarSheet = "lib_ads/lib_ads_pimvel/star_rate.png";
constexpr const char* kPersonIcon = "lib_ads/lib_ads_pimvel/person_icon.png";
constexpr const char* kCountFont = "open_sans_regular_64";
constexpr double kBackButtonDelayMs = 1000;
constexpr double kDefaultBlur = 64;

// A member of an object, or null when the value is no object (templates come from a server).
const Value& at(const Value& value, const char* key) {
  // A function-local static, so the returned reference stays valid. Lookups can therefore be
  // chained on missing or wrongly typed members without a check at every level.
  static const Value null;
  return value.isObject() ? value[key] : null;
}

double number_or(const Value& value, double fallback) { return engine::to_number(value).value_or(fallback); }

// Numbers are accepted as well as strings, so a template may write an id as 3 or "3"; booleans,
// objects and null give nothing.
std::optional<std::string> text_of(const Value& value) {
  if (value.isString()) return value.asString();
  if (value.isNumeric() && !value.isBool()) return engine::to_text(value);
  return std::nullopt;
}

// Actions open only web and store links; anything else (a "file:" or "javascript:" address, an app's
// own scheme) would hand server text to whatever handles that scheme.
bool openable(std::string_view url) {
  static constexpr std::string_view kSchemes[] = {"http://", "https://", "market:", "itms-apps:", "amzn:"};
  const auto starts = [url](std::string_view scheme) {
    return url.size() >= scheme.size() &&
           std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  return std::any_of(std::begin(kSchemes), std::end(kSchemes), starts);
}

// The file name an asset address is kept under in "xpcache/": its last "/"-separated segment, which
// must be a plain name (the house-ad network saves nothing else).
std::optional<std::string> cache_name(const std::string& address) {
  // Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the whole address is the name.
  // "a/b/pic.png" gives "pic.png"; an address that ends in "/" gives an empty name and is refused.
  const std::string name = address.substr(address.rfind('/') + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  // The cast matters where char is signed: without it the bytes of a UTF-8 name would be negative,
  // count as less than 0x20 and be refused.
  for (const char c : name)
    if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
  return name;
}

// --- Fill filters and display properties from the template: a fixed, typed allow-list ----------

std::optional<double> finite_number(const Value& value) {
  // Finiteness is tested here because std::clamp, which callers apply next, would hand a NaN
  // straight through.
  if (!value.isNumeric() || value.isBool() || !std::isfinite(value.asDouble())) return std::nullopt;
  return value.asDouble();
}

// Leaves `field` as it is when the key is missing or no finite number, so callers put their
// default in first. Numbers out of range are clamped, not refused.
void set_number(const Value& params, const char* key, double& field, double lo, double hi) {
  if (const auto n = finite_number(at(params, key))) field = std::clamp(*n, lo, hi);
}

constexpr double kMaxBlur = 512;

// A blur direction's group of parameters: {"size", "sigma"}.
void set_blur_group(const Value& group, double& size, double& sigma) {
  set_number(group, "size", size, 0, kMaxBlur);
  set_number(group, "sigma", sigma, 0, kMaxBlur);
}

// The engine's filter named by `effect` ({name, params}) with its parameters; none for an unknown name.
std::optional<engine::FillFilter> effect_filter(const Value& effect) {
  const Value& name = at(effect, "name");
  if (!name.isString()) return std::nullopt;
  engine::FillFilter f;
  f.kind = engine::filter_from_name(name.asString());
  const Value& params = at(effect, "params");
  switch (f.kind) {
    case engine::FilterKind::None: return std::nullopt;
    case engine::FilterKind::Blur:
      // The default size for a direction whose group or "size" is missing; the sigmas keep the
      // defaults of FillFilter.
      f.blur_x = f.blur_y = 8;
      set_blur_group(at(params, "horizontal"), f.blur_x, f.sigma_x);
      set_blur_group(at(params, "vertical"), f.blur_y, f.sigma_y);
      break;
    case engine::FilterKind::Brightness: set_number(params, "amount", f.amount, -1, 1); break;
    case engine::FilterKind::Contrast:
    case engine::FilterKind::Saturation:
      // 1 is the default amount; a given one is held within 0..10, so 25 becomes 10.
      f.amount = 1;
      set_number(params, "amount", f.amount, 0, 10);
      break;
    case engine::FilterKind::Greyscale:
    case engine::FilterKind::Invert: break;
  }
  return f;
}

// `custom_params`: only these display properties, each of its own type; other keys are ignored.
void apply_custom_params(engine::DisplayObject& object, const Value& params) {
  // getMemberNames() may only be called on an object or null, and the params come from the
  // template, so other types leave here.
  if (!params.isObject()) return;
  static constexpr std::string_view kNumbers[] = {"alpha", "rotation", "xScale", "yScale"};
  for (const std::string& key : params.getMemberNames()) {
    const Value& value = params[key];
    if (key == "color" || key == "isVisible" ||
        (std::find(std::begin(kNumbers), std::end(kNumbers), key) != std::end(kNumbers) && finite_number(value)))
      engine::set_property(object, key, value);  // refuses a wrong type
  }
}

// --- The view ------------------------------------------------------------------------------------

struct element {
  // `record` points into the template, so an element is usable only while that value lives and is
  // not changed.
  std::string name;
  double z = 1;
  const Value* record = nullptr;
};

// The members of `items` (an object or an array), each named by its key when it has no `name`, in
// ascending `z` (the template's order among equal ones).
std::vector<element> collect_elements(const Value& items) {
  std::vector<element> out;
  if (!items.isObject() && !items.isArray()) return out;
  Json::ArrayIndex index = 0;
  // The index advances for skipped members too, so the third entry of an array is called "3" even
  // when the second is no object.
  for (auto it = items.begin(); it != items.end(); ++it, ++index) {
    const Value& record = *it;
    if (!record.isObject()) continue;
    const std::string key = items.isArray() ? std::to_string(index + 1) : it.name();
    out.push_back({text_of(record["name"]).value_or(key), number_or(record["z"], 1), &record});
  }
  // The sort must be stable to keep the input order among equal `z`. For an array that is its own
  // order; for an object it is key order, since JsonCpp keeps members sorted by key: "10" comes
  // before "2".
  std::stable_sort(out.begin(), out.end(), [](const element& a, const element& b) { return a.z < b.z; });
  return out;
}

class pimvel_view final : public creative_view {
 public:
  pimvel_view(app::App& app, double w, double h) : creative_view(app, {true, w + 2, h + 2}), W(w), H(h) {}

  // Builds the whole view once, in ascending `z`, so that later elements can refer to earlier
  // ones. It cannot be part of the constructor: the listeners it adds need weak_self(), which
  // works only once a shared_ptr owns the view. `creative` and `layout` need to live only for this
  // call.
  void create(const Value& creative, const Value& layout) {
    const Value& url = at(creative, "url");
    // A `url` that is no string becomes empty; take_action() then finds it not openable and just
    // closes the creative.
    action_url = url.isString() ? url.asString() : std::string();
    assets_ = &at(creative, "assets");
    creative_ = &creative;
    for (const char* name : {"back", "main", "front"}) add_layer(name);
    bands_ = creative_bands(layout, W, H);
    int k = 0;
    // `k` counts elements in `z` order from 1, including those that make nothing, and becomes the
    // key in `items`. With two records of z 2 and z 1, the second record gets "1"; a control's
    // `object_id` must use this number.
    for (const element& e : collect_elements(at(layout, "items"))) build(e, ++k);
    assets_ = creative_ = nullptr;  // read while building only
    start(true);
  }

  void close(bool clicked) override {
    if (closed_) return;
    // Set before the callback runs, so a close() made from inside it returns at once and the
    // outcome is reported a single time.
    closed_ = true;
    const auto keep = shared_from_this();  // on_close may drop the owner's reference
    if (on_close) {
      // Runs a copy, because the callback may replace or clear `on_close`, which would destroy the
      // function while it is executing.
      const auto hook = on_close;
      hook(clicked);
    }
    destroy();
  }

  void destroy() override {
    if (destroyed_) return;
    // Marks the view closed as well, so a later close() reports nothing and a parental gate still
    // open cannot follow the link.
    destroyed_ = closed_ = true;
    start(false);
    // The map is keyed by object addresses and its listeners hold references to those objects, so
    // it is emptied before the base class tears down.
    touch_targets_.clear();
    creative_view::destroy();
  }

  // From 1000 ms on, the back key ("q" in the simulator) closes the creative; before, every key is
  // swallowed.
  bool key(const engine::KeyEvent& event) {
    if (!back_button_enabled) return true;
    const engine::DeviceProfile& device = app_.rt.device();
    const bool back = (event.keyName == "back" && device.platform == "Android") ||
                      (device.environment == "simulator" && event.keyName == "q");
    if (!back) return false;
    // Only the down phase closes; the other phases of the back key are still swallowed.
    if (event.phase == engine::KeyPhase::Down) close(false);
    return true;
  }

  // Listens to the key events again and restarts the back key's delay (true), or stops both (false).
  void start(bool flag) {
    // The old timer and listener go first, so that a repeated start never leaves two of them
    // active.
    cancel_timer("enable_back_button");
    key_listener_.reset();
    if (!flag) return;
    engine::Input& input = app_.rt.input();
    // The listener holds the view weakly: it does not keep the view alive, and once the view is
    // gone it returns false and lets the key pass on.
    key_listener_ = engine::own(input, input.addKeyListener([weak = weak_self()](const engine::KeyEvent& e) {
      const auto self = weak.lock();
      return self && self->key(e);
    }));
    // The timer captures a plain `this`, so it must not outlive the view; destroy() cancels it
    // through start(false).
    timers["enable_back_button"] =
        app_.rt.timers().after(kBackButtonDelayMs, [this](int) { back_button_enabled = true; });
  }

  std::string action_url;
  bool back_button_enabled = false;

 private:
  struct touch_target {
    std::string touch_id;
    engine::Listening<engine::DisplayObject> listener;
    bool focused = false;
  };

  // shared_from_this() throws when no shared_ptr owns the view, so this must not be called from
  // the constructor.
  std::weak_ptr<pimvel_view> weak_self() { return std::static_pointer_cast<pimvel_view>(shared_from_this()); }

  // Finds the layer or creates it on first use, so a template may name layers besides the three
  // made in create().
  engine::Group* layer(const std::string& name) {
    if (const auto it = layers.find(name); it != layers.end()) return it->second->as_group().get();
    return add_layer(name).get();
  }

  // Looks up an object that already exists, so a control can reach only elements, groups and extra
  // layers built before it. An unknown table or key gives null, and build() then skips the
  // element.
  engine::ObjectPtr control_target(const Value& record) const {
    const auto table_name = text_of(at(record, "object"));
    const auto key = text_of(at(record, "object_id"));
    if (!table_name || !key) return nullptr;
    const std::map<std::string, app::ItemPtr, std::less<>>* table = *table_name == "layers" ? &layers
                                                                    : *table_name == "groups" ? &groups
                                                                    : *table_name == "items"  ? &items
                                                                                              : nullptr;
    if (!table) return nullptr;
    const auto it = table->find(*key);
    return it == table->end() ? nullptr : it->second->display;
  }

  // The object an element makes in `parent`, with the item that keeps it; none for an element that
  // makes nothing.
  std::pair<engine::ObjectPtr, app::ItemPtr> make_object(const element& e, const std::string& type,
                                                         engine::Group& parent) {
    const Value& r = *e.record;
    engine::Runtime& rt = app_.rt;
    // A missing size means the full visible area.
    const double w = number_or(at(r, "w"), W), h = number_or(at(r, "h"), H);
    // No item is returned for a control, which tells build() that the object already has its
    // owner, name and key.
    if (type == "control") return {control_target(r), nullptr};
    if (type == "rect") {
      auto rect = rt.newRect(&parent, 0, 0, w, h);
      engine::set_property(*rect, "color", at(r, "color"));  // white unless a valid colour is given
      return {rect, std::make_shared<app::Item>(rect)};
    }
    if (type == "image") {
      // `asset` is a key into the creative's `assets`, and the address found there names the
      // cached file: one ending in "/pic.png" is read from "xpcache/pic.png". A missing key, an
      // unusable name or an image that cannot be made yields no object.
      const Value& address = at(*assets_, text_of(at(r, "asset")).value_or("").c_str());
      const auto name = address.isString() ? cache_name(address.asString()) : std::nullopt;
      auto image = name ? rt.newImageRect(&parent, "xpcache/" + *name, w, h, engine::Dir::Documents) : nullptr;
      if (!image) return {};
      return {image, std::make_shared<app::Item>(image)};
    }
    if (type == "rating") {
      // Works on a copy, as the template is const. The four values are taken from the creative and
      // overwrite the template's own, even with null where the creative lacks them.
      Value record = r;
      for (const char* key : {"rating_value", "users_value", "rating_show", "users_show"})
        record[key] = at(*creative_, key);
      auto rating = new_rating_view(app_, record);
      parent.insert(rating->group);
      return {rating->group, rating};
    }
    return {};
  }

  engine::Bounds bounds_in_view(const engine::DisplayObject& object) const {
    const engine::Bounds b = object.contentBounds();
    // Subtracting the view's origin gives coordinates with 0 at the view's centre, the system in
    // which the visible area is -W/2..W/2 by -H/2..H/2.
    const engine::Point o = group->localToContent(0, 0);
    return {b.xMin - o.x, b.yMin - o.y, b.xMax - o.x, b.yMax - o.y};
  }

  // One axis of relative placement: the new position and, for a plain object, its anchor.
  struct axis_rule {
    const char *align, *anchor, *low_edge, *high_edge;
    double band_min, band_max;
    // Taken from the object's bounds as they are before placement.
    double content_size, origin_offset;  // of the object's bounds, for group-like alignment
  };
  static double place_axis(const Value& r, const axis_rule& a, bool group_like, double& anchor) {
    if (group_like) {
      // The fraction runs from 0 (low end of the band) to 1 (high end). In a band -100..100 with
      // content 50 wide, "space" mode puts the content's centre at -75 for 0 and at 75 for 1,
      // flush with the edges; otherwise the centre goes to -100 or 100 and half the content sticks
      // out. In "space" mode, content larger than the band starts at the low edge and overflows
      // the high one.
      const double f = number_or(at(r, a.align), 0.5), s = std::fabs(a.band_max - a.band_min), c = a.content_size;
      if (engine::to_text(at(r, "align_mode")) == "space")
        return a.band_min + c / 2 + std::max(0.0, s - c) * f + a.origin_offset;
      return a.band_min + s * f + a.origin_offset;
    }
    // The low edge wins when both are given. The key's value is not used as a distance; distances
    // come from `offset_x` and `offset_y`. The default anchor keeps the object inside the band,
    // touching that edge.
    if (engine::present(at(r, a.low_edge))) {
      anchor = number_or(at(r, a.anchor), 0);
      return a.band_min;
    }
    if (engine::present(at(r, a.high_edge))) {
      anchor = number_or(at(r, a.anchor), 1);
      return a.band_max;
    }
    // With neither edge given the position is 0, the view's centre, whichever band was chosen.
    anchor = number_or(at(r, a.anchor), 0.5);
    return 0;
  }

  void place_relative(const Value& r, engine::DisplayObject& object) {
    creative_band band{-W / 2, W / 2, -H / 2, H / 2};
    // `block` counts from 1 and must be a whole number within the bands; 0, 2.5 or a number past
    // the last band leaves the whole view as the band. The range is tested before the cast because
    // converting an out-of-range double is undefined.
    if (const auto block = engine::to_number(at(r, "block"));
        block && *block >= 1 && *block <= static_cast<double>(bands_.size()) && *block == std::floor(*block))
      band = bands_[static_cast<std::size_t>(*block) - 1];
    const bool group_like = engine::as_group(object) != nullptr || engine::present(at(r, "block_align"));
    // The object's origin less the centre of its bounds: where the origin sits once the bounds are centred.
    const engine::Bounds b = object.contentBounds();
    // For a group whose content spans 0..60 to the right of its origin, the centre is at 30 and
    // the offset is -30, so the origin lands 30 left of the target and the content is centred on
    // it. Both points are content coordinates, so the object's present position cancels out.
    const engine::Point origin = object.localToContent(0, 0);
    object.x = place_axis(r, {"align_x", "anchor_x", "left", "right", band.x_min, band.x_max, b.width(),
                              origin.x - (b.xMin + b.xMax) / 2},
                          group_like, object.anchorX);
    object.y = place_axis(r, {"align_y", "anchor_y", "top", "bottom", band.y_min, band.y_max, b.height(),
                              origin.y - (b.yMin + b.yMax) / 2},
                          group_like, object.anchorY);
  }

  // Pushes the object back inside the visible area, one edge per axis.
  void fix_coords(engine::DisplayObject& object) const {
    // With W = 320, an object starting at -180 moves right by 20. One that sticks out on both
    // sides is aligned to the low edge and still overflows the high one.
    const engine::Bounds b = bounds_in_view(object);
    if (b.xMin < -W / 2)
      object.x += -W / 2 - b.xMin;
    else if (b.xMax > W / 2)
      object.x -= b.xMax - W / 2;
    if (b.yMin < -H / 2)
      object.y += -H / 2 - b.yMin;
    else if (b.yMax > H / 2)
      object.y -= b.yMax - H / 2;
  }

  void set_touch_id(engine::DisplayObject& object, const std::string& touch_id) {
    touch_target& target = touch_targets_[&object];
    target.touch_id = touch_id;
    // A later control may give the same object another touch id; the existing listener is kept, as
    // a second one would handle each touch twice.
    if (target.listener.get()) return;
    target.listener = engine::own(object, object.addTouchListener([weak = weak_self(), &object](engine::TouchEvent& e) {
      const auto self = weak.lock();
      return self && self->touch(object, e);
    }));
  }

  static void apply_fill_filter(const Value& r, engine::DisplayObject& object) {
    // `blur` takes precedence over `effect`. A value that is present but no number gives the
    // default size of 64.
    if (engine::present(at(r, "blur"))) {
      const double size = std::clamp(number_or(at(r, "blur"), kDefaultBlur), 0.0, kMaxBlur);
      object.fillFilter = {engine::FilterKind::Blur, size, size, 0, 0, 0};
    } else if (const auto f = effect_filter(at(r, "effect"))) {
      object.fillFilter = *f;
    }
  }

  void build(const element& e, int k) {
    const Value& r = *e.record;
    const std::string layer_name = text_of(at(r, "layer")).value_or("");
    const std::string on_layer = layer_name.empty() ? "main" : layer_name;
    engine::Group* parent = layer(on_layer);
    // Every element sets its layer's position again, to 0 where it gives none, so the last element
    // built on a layer decides where the layer ends up. Groups below work the same way.
    parent->x = number_or(at(r, "layer_x"), 0);
    parent->y = number_or(at(r, "layer_y"), 0);
    const std::string group_name = text_of(at(r, "group")).value_or("");
    if (!group_name.empty()) {
      // A group is found by name alone: it stays on the layer of the element that first named it,
      // even if later members name another.
      const auto it = groups.find(group_name);
      parent = it != groups.end() ? it->second->as_group().get() : add_group(group_name, on_layer).get();
      parent->x = number_or(at(r, "group_x"), 0);
      parent->y = number_or(at(r, "group_y"), 0);
    }

    const Value& type_value = at(r, "type");
    const std::string type = type_value.isNull() ? "image" : engine::to_text(type_value);
    auto [object, item] = make_object(e, type, *parent);
    if (!object) return;

    std::string mode = text_of(at(r, "position")).value_or("fixed");
    // Relative placement computes positions for the whole view, which would be wrong inside a
    // group with its own offset. A control is exempt, as its target need not be in that group.
    if (!group_name.empty() && type != "control") mode = "fixed";
    if (mode == "relative") {
      place_relative(r, *object);
    } else if (mode == "fixed") {
      // A control without `position` also comes here and moves its target to (x, y), or to 0 by
      // default. Any value other than "relative" and "fixed" leaves the object where it is, and
      // the offsets below then shift it from there.
      object->anchorX = number_or(at(r, "anchor_x"), 0.5);
      object->anchorY = number_or(at(r, "anchor_y"), 0.5);
      object->x = number_or(at(r, "x"), 0);
      object->y = number_or(at(r, "y"), 0);
    }
    object->x += number_or(at(r, "offset_x"), 0);
    object->y += number_or(at(r, "offset_y"), 0);
    // Comes after the offsets, since they can push the object out of the visible area.
    if (engine::present(at(r, "fix_coords"))) fix_coords(*object);
    if (const auto touch_id = text_of(at(r, "touch_id"))) set_touch_id(*object, *touch_id);
    const engine::ObjectKind kind = object->kind();
    if (kind == engine::ObjectKind::Image || kind == engine::ObjectKind::Rect) apply_fill_filter(r, *object);
    // Runs after placement, so a scale or rotation set here is not taken into account by the
    // alignment or by fix_coords().
    apply_custom_params(*object, at(r, "custom_params"));
    if (item) {
      object->name = e.name;
      items[std::to_string(k)] = std::move(item);
    }
  }

  // "block" swallows touches; "close" and "action" act when a touch that began on them ends, wherever.
  bool touch(engine::DisplayObject& object, engine::TouchEvent& event) {
    const auto it = touch_targets_.find(&object);
    if (it == touch_targets_.end() || it->second.touch_id == "block") return true;
    touch_target& target = it->second;
    engine::Input& input = app_.rt.input();
    if (event.phase == engine::TouchPhase::Began) {
      // Focus sends the rest of this touch to the object even after the finger has left it.
      input.setFocus(object.shared_from_this());
      target.focused = true;
      return true;
    }
    // A touch that began elsewhere and slid onto the object has no focus here and so triggers
    // nothing.
    if (!target.focused || event.phase == engine::TouchPhase::Moved) return true;
    input.setFocus(nullptr);
    // Cleared before acting: close() empties `touch_targets_`, after which `target` refers to a
    // destroyed entry and must not be used.
    target.focused = false;
    if (target.touch_id == "close") {
      close(false);
    } else if (target.touch_id == "action") {
      take_action();
    }
    return true;
  }

  // Opens the action address behind the parental gate, then closes as clicked. An address that is no
  // web or store link only closes the creative, as not clicked.
  void take_action() {
    // Checked before the gate, so no dialog appears for an address that would not be opened.
    if (!openable(action_url)) {
      close(false);
      return;
    }
    app::parental_gate::show_dialog(app_, [weak = weak_self()] {
      const auto self = weak.lock();
      // The view can be closed while the dialog is up; the link is then neither opened nor
      // reported as clicked.
      if (!self || self->closed_) return;
      self->app_.rt.system().open_url(self->action_url);
      self->close(true);
    });
  }

  const double W, H;
  std::vector<creative_band> bands_;
  const Value* assets_ = nullptr;    // while building
  const Value* creative_ = nullptr;  // while building
  std::map<const engine::DisplayObject*, touch_target> touch_targets_;
  engine::Listening<engine::Input> key_listener_;
  bool closed_ = false, destroyed_ = false;
};

}  // namespace

// Splits the view along its height (portrait) or width (landscape) into consecutive bands, in
// coordinates with 0 at the centre. With H = 480 and heights 100, 0, 50 the bands are -240..-140
// and -140..240: a size of 0 takes all that is left, and the third block gets none.
std::vector<creative_band> creative_bands(const Value& layout, double W, double H) {
  const Value& type_value = at(layout, "type");
  const std::string type = type_value.isNull() ? "portrait" : type_value.isString() ? type_value.asString() : "";
  const bool portrait = type == "portrait";
  // An unknown type gives no bands at all, and place_relative() then uses the whole view for any
  // `block`.
  if (!portrait && type != "landscape") return {};
  const double extent = portrait ? H : W;
  std::vector<creative_band> bands;
  const Value& blocks = at(layout, "blocks");
  double edge = -extent / 2, total = 0;
  for (const Value& block : blocks.isArray() ? blocks : Value(Json::arrayValue)) {
    const double start = edge, size = number_or(at(block, portrait ? "h" : "w"), 0);
    double end = extent / 2;
    if (size > 0) {
      edge += size;
      // A block that runs past the end is cut there: three of 200 in an extent of 480 give 200,
      // 200 and 80.
      end = std::min(edge, extent / 2);
      total += size;
    } else {
      total = extent;
    }
    bands.push_back(portrait ? creative_band{-W / 2, W / 2, start, end} : creative_band{start, end, -H / 2, H / 2});
    if (total >= extent) break;
  }
  // Without blocks there is still one band, so `block` 1 means the whole view.
  if (bands.empty()) bands.push_back({-W / 2, W / 2, -H / 2, H / 2});
  return bands;
}

std::string format_thousands(double number) {
  std::string text = engine::format_number(number);
  const std::size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
  for (;;) {
    // Each pass splits three digits off the leading run, which ends at the first non-digit:
    // "1234567" becomes "1234 567", then "1 234 567". A minus sign is skipped and decimals stay
    // untouched.
    std::size_t end = first;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end - first < 4) return text;
    text.insert(end - 3, 1, ' ');
  }
}

// Lays out the stars and the user count around x = 0 over `item_width`, with the star row's lower
// edge at y = 0. Each half needs both its "show" flag and a numeric value; if neither has them,
// the view returned is empty.
app::SceneObjectPtr new_rating_view(app::App& app, const Value& params) {
  auto view = app::lib_object::new_object(app);
  engine::Runtime& rt = app.rt;
  engine::Group* g = view->group.get();
  const auto param = [&params](const char* key, double fallback) { return number_or(at(params, key), fallback); };
  const double left = -param("item_width", 205) / 2;

  const auto rating = engine::to_number(at(params, "rating_value"));
  if (engine::present(at(params, "rating_show")) && rating) {
    const double scale = param("stars_scale", 0.695), min_x = param("stars_min_x", 7);
    // Each star picture has a margin of 2 pixels in 20, and spacing is measured between the inner
    // squares. By default inner is 11.12, so 67 - 55.6 leaves 11.4, a gap of 2.85, and the last
    // star ends exactly at `stars_max_x`. Without room to spare the gap is 0 and the row runs past
    // it.
    const double size = 20 * scale, margin = 2 * scale, inner = size - 2 * margin;
    const double spare = param("stars_max_x", 74) - min_x - 5 * inner, gap = spare > 0 ? spare / 4 : 0;
    // In whole tenths, halves upwards, then within 0..5 stars.
    const int tenths = static_cast<int>(app::mathlib::clamp(std::floor(*rating * 10 + 0.5), 0, 50));
    // A rating of 4.25 gives 43 tenths: four full stars and a fifth with 3 tenths.
    const int full = tenths / 10, part = tenths % 10;
    for (int j = 1; j <= 5; ++j) {
      // Frame 1 is an empty star, 2 to 10 hold one to nine tenths, and 11 is full. Frames lie in
      // one column, 24 pixels apart, so frame 4 starts at y = 74. For a rating of 5, `full + 1` is
      // 6 and no partial star is drawn.
      const int frame = j <= full ? 11 : j == full + 1 ? 1 + part : 1;
      auto star = rt.newImageFrame(g, kStarSheet, {2, 2 + 24 * (frame - 1), 20, 20}, size, size);
      if (!star) continue;
      star->x = left + min_x + inner / 2 + (j - 1) * (inner + gap);
      star->y = -inner / 2;
      view->add_item("star_" + std::to_string(j), star);
    }
  }

  const auto users = engine::to_number(at(params, "users_value"));
  if (engine::present(at(params, "users_show")) && users) {
    // Computed outside the icon's block because the count is placed from it even when the icon
    // cannot be made.
    const double icon_x = left + param("text_min_x", 81);
    if (auto icon = rt.newImageRect(g, kPersonIcon, 11, 11)) {
      icon->anchorX = 0;
      icon->anchorY = 1;
      icon->x = icon_x;
      view->add_item("person_icon", icon);
    }
    auto count = rt.newBitmapText(g, format_thousands(*users), kCountFont, param("font_size", 15));
    count->fill = {191.0 / 255, 191.0 / 255, 191.0 / 255, 1};
    const Value& colour = at(params, "font_color");
    // Only an array of exactly three components replaces the default grey.
    if (colour.isArray() && colour.size() == 3) engine::set_property(*count, "color", colour);
    count->anchorX = 0;
    count->anchorY = 1;
    count->x = icon_x + param("text_offset_x", 14);
    count->y = param("text_offset_y", 3);
    view->add_item("users_count", count);
  }
  return view;
}

// Returns null when the template has no `layout` object or the creative no `assets` object, so
// callers must check the result.
std::shared_ptr<creative_view> new_creative_view(app::App& app, const Value& creative_data,
                                                 const Value& layout_template) {
  const Value& layout = at(layout_template, "layout");
  if (!layout.isObject() || !at(creative_data, "assets").isObject()) return nullptr;
  const engine::Screen& s = app.rt.screen();
  // The visible area can be larger than the content area: with a content width of 320 and a screen
  // origin of -20, W is 360.
  auto view = std::make_shared<pimvel_view>(app, s.contentWidth - 2 * s.screenOriginX,
                                            s.contentHeight - 2 * s.screenOriginY);
  view->create(creative_data, layout);
  return view;
}

}  // namespace ads
