/*
 * Builds the salon figure from a constant table and keeps it alive with timers and tweens. The
 * factory constructs the object, then create() assembles pictures, eyes and hair in drawing order
 * and starts the mood and breathing, and init() starts the blinking. Expressions run as a small
 * state machine on one timer slot, where each due step shows a face and schedules the step after
 * it. Breathing and blinking instead repeat by arming their own next timer. Delayed callbacks hold
 * weak pointers, so pending work does not keep a figure or an eye alive.
 */
#include "game/lib_character.hpp"

#include <utility>

#include "app/globals.hpp"
#include "app/loadsave_table.hpp"
#include "engine/timers.hpp"
#include "game/hair_layouts.hpp"

namespace game {

namespace lib_character {

namespace {

// The four head pictures share one size; they hang from the middle of their lower edge.
constexpr character_picture head(std::string_view image, double w, double h, double y) {
  return {image, w, h, 0, y, 0.5, 1};
}

}  // namespace

// The entries are positional and must follow the field order of character_def. Faces hang from
// their lower edge while eyes_blink is placed by its centre, so both must describe the same spot:
// for id 1 the face centre is -48 - 143 / 2 = -119.5 and the blink picture sits at -120. Change
// one and the closed eyes shift against the face.
const std::array<character_def, 4> character_defs{{
    {1, "images/characters/c1/", head("c1_head_normal.png", 112, 143, -48), head("c1_head_happy.png", 112, 143, -48),
     head("c1_head_sad.png", 112, 143, -48), head("c1_head_surprise.png", 112, 143, -48),
     {"c1_body.png", 264, 248, 0, 35}, {"c1_head_blink.png", 112, 143, 0, -120}, "c1_eyes_bg.png", 67, 18,
     {0, -125}, {-22.5, -125}, {22.5, -125}, {"c1_eye.png", 14, 14}, 2, 3, 'A'},
    {2, "images/characters/c2/", head("c2_head_normal.png", 107, 145, -50), head("c2_head_happy.png", 107, 145, -50),
     head("c2_head_sad.png", 107, 145, -50), head("c2_head_surprise.png", 107, 145, -50),
     {"c2_body.png", 262, 243, 0, 35}, {"c2_head_blink.png", 107, 145, 0, -122}, "c2_eyes_bg.png", 67, 19,
     {0, -126}, {-21, -127}, {21, -127}, {"c2_eye.png", 14, 14}, 3, 5, 'B'},
    {3, "images/characters/c3/", head("c3_head_normal.png", 109, 139, -53), head("c3_head_happy.png", 109, 139, -53),
     head("c3_head_sad.png", 109, 139, -53), head("c3_head_surprise.png", 109, 139, -53),
     {"c3_body.png", 263, 254, 0, 35}, {"c3_head_blink.png", 109, 139, 0, -123}, "c3_eyes_bg.png", 64, 19,
     {0, -123}, {-21, -125}, {21, -125}, {"c3_eye.png", 14, 14}, 1, 8, 'C'},
    {4, "images/characters/c4/", head("c4_head_normal.png", 115, 151, -48), head("c4_head_happy.png", 115, 151, -48),
     head("c4_head_sad.png", 115, 151, -48), head("c4_head_surprise.png", 115, 151, -48),
     {"c4_body.png", 313, 239, 0, 35}, {"c4_head_blink.png", 115, 151, 0, -123}, "c4_eyes_bg.png", 65, 19,
     {0, -132}, {-21, -132.5}, {21, -132.5}, {"c4_eye.png", 13, 13}, 3, 5, 'D'},
}};

// The pointer leads into the constant table, so the reference a Character keeps to its definition
// stays valid for the whole run.
const character_def* find_def(int id) {
  for (const auto& def : character_defs)
    if (def.id == id) return &def;
  return nullptr;
}

std::shared_ptr<CharacterEye> new_character_eye(app::App& app, const CharacterEyeParams& params,
                                                const character_def& def) {
  return std::make_shared<CharacterEye>(app, params, def);
}

// An unknown id ends here, before anything is built. create() and init() cannot move into the
// constructor: their callbacks use weak_from_this(), which yields an empty pointer until
// make_shared has finished.
CharacterPtr new_character(app::App& app, const CharacterParams& params) {
  const character_def* def = find_def(params.id.value_or(1));
  if (!def) return nullptr;
  auto character = std::make_shared<Character>(app, params, *def);
  character->create();
  character->init();
  return character;
}

}  // namespace lib_character

namespace {

// Item names under which create() files the faces; an expression name with "head_" in front must
// match one of them.
constexpr const char* kHeads[] = {"head_normal", "head_happy", "head_sad", "head_surprise"};
constexpr const char* kExpressionTimer = "expression_restart";
// Tolerance for comparing clock values held as doubles: a timer that fires up to this much early
// counts as on time.
constexpr double kDeadlineSlack = 1e-6;  // ms

}  // namespace

// ---------------------------------------------------------------------------------------------
// Character

Character::Character(app::App& app, const CharacterParams& p, const character_def& def)
    : SceneObject(app), params(p), id(def.id), data(def), eyes_target(p.eyes_target) {}

engine::ObjectPtr Character::item_object(std::string_view name) const {
  const app::Item* found = item(name);
  return found ? found->display : nullptr;
}

app::ItemPtr Character::add_image(const character_picture& entry, std::string_view folder) {
  app::ImageDef def;
  def.image = std::string(folder) + std::string(entry.image);
  def.width = entry.width;
  def.height = entry.height;
  def.anchor_x = entry.anchor_x;
  def.anchor_y = entry.anchor_y;
  def.x = entry.x;
  def.y = entry.y;
  def.scale_x = entry.xScale;
  def.rotation = entry.rotation;
  return SceneObject::add_image(def);
}

void Character::create() {
  engine::Runtime& rt = app_.rt;
  const std::string_view dir = data.images_dir;
  // A picture that could not be made is skipped and gets no item. Later lookups by that name then
  // give null, which the expression and blink code checks for.
  const auto place = [this](const std::string& name, app::ItemPtr picture, engine::Group& into, bool shown) {
    if (!picture) return;
    picture->display->isVisible = shown;
    into.insert(picture->display);
    add_item(name, std::move(picture));
  };

  back = add_layer("back");
  front = add_layer("front");
  place("body", add_image(data.body, dir), *back, true);
  head = add_group("head", "front");

  place("eyes_bg", add_image({data.image_white, data.eyes_width, data.eyes_height, data.eyes.x, data.eyes.y}, dir),
        *head, true);
  // Each eye's group goes into the head group, so the pupils rise and sink with the head.
  // Inserting the eyes before the faces leaves them behind the face pictures and in front of
  // eyes_bg.
  const auto make_eye = [&](const char* name, engine::Point at) {
    auto eye = lib_character::new_character_eye(app_, {id, std::string(dir), eyes_target}, data);
    eye->group->x = at.x;
    eye->group->y = at.y;
    head->insert(eye->group);
    add_item(name, eye);
    return eye;
  };
  eye_left = make_eye("eye_left", data.eye_left);
  eye_right = make_eye("eye_right", data.eye_right);

  place("head_normal", add_image(data.head_normal, dir), *head, true);
  place("head_happy", add_image(data.head_happy, dir), *head, false);
  place("head_sad", add_image(data.head_sad, dir), *head, false);
  place("head_surprise", add_image(data.head_surprise, dir), *head, false);
  place("eyes_blink", add_image(data.eyes_blink, dir), *head, false);

  hair_back_group = add_group("hair_back_group", "back");
  // The body is already in the back layer, so the new group has to be pushed behind it for this
  // hair to show behind the shoulders.
  hair_back_group->toBack();
  // Made directly on the head, after the faces, so that it draws in front of them. It is entered
  // in `groups` by hand because it does not come from add_group.
  hair_group = rt.newGroup(head.get());
  hair_group->name = "hair_group";
  groups["hair_group"] = std::make_shared<app::Item>(hair_group);
  hair_array.clear();

  // The hair definition, the style and colour of this character, then its layout.
  const auto def = app::loadsave_table::loadTable(app_, "hair_def_" + std::to_string(id) + ".json");
  // A missing table or one that is not an array becomes an empty array, so the layout code always
  // receives an array.
  hair_build.hair_def = def && def->isArray() ? *def : engine::Value(Json::arrayValue);
  hair_build.style = data.hair_style;
  hair_build.color = data.hair_color;
  place_hair(*this, layout_for(id));

  set_character_expression("normal");
  // Has to come before character_live(): both rises start at 0, and the first breath would
  // otherwise not move anything.
  set_breathe_diff("hair");
  character_live();
}

// Two checks guard the call: the object may be gone, or it may still be held somewhere while its
// group has already left the display.
std::function<void(int)> Character::later(std::function<void(Character&)> fn) {
  std::weak_ptr<Animated> weak = weak_from_this();
  return [weak, fn = std::move(fn)](int) {
    auto self = std::static_pointer_cast<Character>(weak.lock());
    if (self && self->group->is_live()) fn(*self);
  };
}

// Repeating the current name costs nothing, which suits callers that show a reaction every frame.
// A name without a head picture leaves all four faces hidden.
void Character::set_expression(const std::string& name) {
  if (name == current_expression) return;
  current_expression = name;
  for (const char* face : kHeads)
    if (auto picture = item_object(face)) picture->isVisible = false;
  if (auto shown = item_object("head_" + name)) shown->isVisible = true;
}

// For "normal" the time argument is ignored and a random wait of 5 to 10 seconds leads to the next
// mood.
void Character::set_character_expression(const std::string& name, std::optional<double> ms) {
  set_expression(name);
  if (name == "normal")
    schedule_expression(ExpressionStep::mood, app_.rt.random_int(5000, 10000));
  else if (ms)
    schedule_expression(ExpressionStep::to_normal, *ms);
  else
    schedule_expression(ExpressionStep::none, 0);
}

void Character::set_end_expression(const std::string& name, std::optional<double> ms) {
  set_expression(name);
  if (name == "normal")
    schedule_expression(ExpressionStep::end_mood, app_.rt.random_int(4000, 8000));
  else if (ms)
    schedule_expression(ExpressionStep::end_to_normal, *ms);
  else
    schedule_expression(ExpressionStep::none, 0);
}

// Only a deadline earlier than the running timer needs a new one. Example: 500 ms asked at 1000
// arms a timer for 1500; asked again at 1200, the deadline becomes 1700, the timer still fires at
// 1500 and then waits the remaining 200 ms.
void Character::schedule_expression(ExpressionStep step, double ms) {
  engine::Runtime& rt = app_.rt;
  // Stored even when the running timer is kept, because the step is read only when the deadline is
  // reached.
  expression_step_ = step;
  if (step == ExpressionStep::none) {
    cancel_timer(kExpressionTimer);
    return;
  }
  expression_due_ = rt.now_ms() + ms;
  if (timers.active(kExpressionTimer) && expression_timer_due_ <= expression_due_)
    return;  // it fires first and waits on to the new deadline
  expression_timer_due_ = expression_due_;
  timers.set(kExpressionTimer, rt.timers().after(ms, later([](Character& c) { c.expression_timer_fired(); })));
}

void Character::expression_timer_fired() {
  engine::Runtime& rt = app_.rt;
  const double now = rt.now_ms();
  if (now + kDeadlineSlack < expression_due_) {
    // Moved on since the timer was made. Aiming a hair early keeps the pass that reaches the
    // deadline from missing it by a rounding.
    expression_timer_due_ = expression_due_;
    timers.set(kExpressionTimer, rt.timers().after(expression_due_ - now - kDeadlineSlack,
                                                   later([](Character& c) { c.expression_timer_fired(); })));
    return;
  }
  // The step is cleared before the switch, since the handlers below schedule the following step
  // themselves; clearing it afterwards would wipe that out.
  const ExpressionStep step = std::exchange(expression_step_, ExpressionStep::none);
  switch (step) {
    case ExpressionStep::none: break;
    case ExpressionStep::to_normal: set_character_expression("normal"); break;
    case ExpressionStep::end_to_normal: set_end_expression("normal"); break;
    case ExpressionStep::mood:
      // A draw of 1 gives the sad face, a higher one the happy face. Both carry a time, so they
      // lead back to "normal" and from there to the next mood.
      if (rt.random_int(1, 3) > 1)
        set_character_expression("happy", rt.random_int(2000, 4000));
      else
        set_character_expression("sad", rt.random_int(1500, 3000));
      break;
    case ExpressionStep::end_mood: set_end_expression("happy", rt.random_int(4000, 7000)); break;
  }
}

// Moves the part to y = -rise and back to 0, each way taking `ms`. The targets are absolute, so
// the part's resting y has to be 0.
void Character::breathe(const std::shared_ptr<engine::Group>& part, const std::string& slot, double rise,
                        double ms) {
  engine::TweenTo up;
  up.y = -rise;
  engine::TweenOptions options;
  options.time = ms;
  options.easing = "linear";
  std::weak_ptr<Animated> weak = weak_from_this();
  std::weak_ptr<engine::DisplayObject> weak_part = part;
  options.onComplete = [weak, weak_part, slot, ms] {
    auto self = std::static_pointer_cast<Character>(weak.lock());
    auto p = weak_part.lock();
    if (!self || !p || !self->group->is_live()) return;
    engine::TweenTo down;
    down.y = 0;
    engine::TweenOptions back_down;
    back_down.time = ms;
    back_down.easing = "linear";
    self->transitions[slot] = self->app_.rt.transitions().to(p, down, back_down);
  };
  transitions.set(slot, app_.rt.transitions().to(part, up, options));
}

void Character::character_live() {
  engine::Runtime& rt = app_.rt;
  const double d = rt.random_int(800, 1500);
  breathe(head, "live_transition1", head_rise, d);
  breathe(back, "live_transition2", back_rise, d);
  // A breath takes 2 * d, so the factor 2.5 leaves a pause of half of d before the next. With d =
  // 1000 that is 1000 ms up, 1000 down and 500 still. Sharing d keeps head and back in step.
  timers.set("live_timer", rt.timers().after(d * 2.5, later([](Character& c) { c.character_live(); })));
}

// The amplitudes are read when a breath starts, so a change shows from the next breath on.
void Character::set_breathe_diff(const std::string& mode) {
  if (mode == "hair") {
    back_rise = 1.5;
    head_rise = 1;
  } else if (mode == "end") {
    back_rise = 1;
    head_rise = 0.5;
  }
}

void Character::swap_eyes_target(const std::string& mode, const engine::ObjectPtr& object) {
  if (eye_left) eye_left->swap_target(mode, object);
  if (eye_right) eye_right->swap_target(mode, object);
}

void Character::release_eyes() {
  if (eye_left) eye_left->release_focus();
  if (eye_right) eye_right->release_focus();
}

// Both eyes get the same duration because they share one picture, and each hides it when its own
// timer ends.
void Character::blink() {
  const double d = app_.rt.random_int(100, 200);
  const engine::ObjectPtr picture = item_object("eyes_blink");
  if (eye_left) eye_left->blink(d, picture);
  if (eye_right) eye_right->blink(d, picture);
}

void Character::start_blinking() {
  engine::Runtime& rt = app_.rt;
  // Cancelling first keeps a single chain of blinks even when this is called again while one is
  // waiting.
  cancel_timer("blinking");
  timers.set("blinking", rt.timers().after(rt.random_int(1500, 5000), later([](Character& c) {
    c.blink();
    c.start_blinking();
  })));
}

// Stops only the chain of blinks. A blink already showing still ends through the eye's own timer,
// and breathing and mood changes go on.
void Character::cancel_everything() { cancel_timer("blinking"); }

void Character::init() { start_blinking(); }

void Character::remove_hair() {
  for (auto& strand : hair_array) {
    if (!strand) continue;
    // The overlay is removed separately, while the strand that refers to it is still held.
    if (strand->wet_image) strand->wet_image->removeSelf();
    strand->removeSelf();
    strand.reset();
  }
  hair_array.clear();
}

// ---------------------------------------------------------------------------------------------
// CharacterEye

CharacterEye::CharacterEye(app::App& app, const CharacterEyeParams& p, const character_def& def)
    : SceneObject(app), params(p) {
  auto layer = add_layer("eyes_layer");
  EyeOptions options;
  options.black_image = params.image_dir + std::string(def.pupil.image);
  options.black_width = def.pupil.width;
  options.black_height = def.pupil.height;
  options.white_size = 10;
  options.follow_distance = 2;
  options.touch_target = params.touch_target;
  pupil = eyes::new_eye(app, options);
  // The figure has its own eye whites in eyes_bg, so the one that comes with the pupil stays
  // hidden.
  if (pupil->white) pupil->white->isVisible = false;
  layer->insert(pupil);
  add_item("pupil", pupil);
}

void CharacterEye::swap_target(const std::string& mode, const engine::ObjectPtr& object) {
  pupil->swap_target(mode, object);
}

void CharacterEye::release_focus() { pupil->center_eye(); }

void CharacterEye::blink(double ms, const engine::ObjectPtr& picture) {
  // A call during a blink is dropped and does not lengthen it.
  if (is_blinking) return;
  is_blinking = true;
  if (picture) picture->isVisible = true;
  std::weak_ptr<Animated> weak = weak_from_this();
  std::weak_ptr<engine::DisplayObject> weak_picture = picture;
  cancel_timer("blink");
  timers["blink"] = app_.rt.timers().after(ms, [weak, weak_picture](int) {
    auto self = std::static_pointer_cast<CharacterEye>(weak.lock());
    if (!self) return;
    if (auto p = weak_picture.lock()) p->isVisible = false;
    self->is_blinking = false;
  });
}

void CharacterEye::destroy() {
  // The pupil goes first, while the layer that holds it still exists.
  if (pupil) pupil->destroy();
  SceneObject::destroy();
}

}  // namespace game
