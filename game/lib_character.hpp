#pragma once
// The styled figure of the salon: a body, a head with four face pictures, two eyes whose pupils follow
// the finger or a dragged object, a closed-eyes picture for blinking and a head of hair made of
// strands. While it exists it breathes, blinks at random and changes its mood on a timer.
//
// Draw order, back to front: back layer (hair_back_group, body), front layer with the head group
// (eyes_bg, eye_left, eye_right, head_normal, head_happy, head_sad, head_surprise, eyes_blink,
// hair_group).
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/lib_object.hpp"
#include "engine/json.hpp"
#include "game/eyes.hpp"
#include "game/hair_strand.hpp"

namespace game {

struct hair_layout;

// A picture of a character definition, as add_image builds it.
struct character_picture {
  std::string_view image;  // file name inside the character's folder
  double width = 0, height = 0;
  double x = 0, y = 0;
  double anchor_x = 0.5, anchor_y = 0.5;
  double xScale = 1;
  double rotation = 0;
};

struct character_def {
  int id;
  std::string_view images_dir;  // "images/characters/cN/"
  character_picture head_normal, head_happy, head_sad, head_surprise;
  character_picture body;
  character_picture eyes_blink;
  std::string_view image_white;  // the eye whites (eyes_bg)
  double eyes_width, eyes_height;
  engine::Point eyes, eye_left, eye_right;
  character_picture pupil;
  int hair_style;  // 1 to 3, see hair_styles
  int hair_color;  // 1 to 8
  char layout;     // 'A' to 'D'
};

// What the character's creation sets before its layout makes the strands; add_strand reads it.
struct hair_build_state {
  int style = 1;
  int color = 1;
  engine::Value hair_def{Json::arrayValue};  // the decoded hair definition; empty when unreadable
};

struct CharacterParams {
  std::optional<int> id;          // 1 to 4; default 1
  engine::ObjectPtr eyes_target;  // whose touches the pupils follow; none: every touch
};

class CharacterEye;

class Character : public app::SceneObject {
 public:
  Character(app::App& app, const CharacterParams& params, const character_def& def);

  app::App& app() const { return app_; }

  CharacterParams params;  // the creation parameters (hides the scene object's dynamic `params`)
  int id;
  const character_def& data;
  engine::ObjectPtr eyes_target;

  std::vector<StrandPtr> hair_array;  // place i (from 1) is hair_array[i - 1], with index i
  strand_layering layering;           // the layerings' working lists
  std::string current_expression;     // "normal", "happy", "sad" or "surprise"; empty before the first

  // Reactions the salon chooses at build time and the tools show.
  std::string shampoo_expression, shower_expression, scissors_expression, trimmer_expression, grow_expression,
      change_expression, color_expression;

  // Layers, groups and eyes (also kept in the scene object's tables under these names).
  std::shared_ptr<engine::Group> back, front, head, hair_group, hair_back_group;
  std::shared_ptr<CharacterEye> eye_left, eye_right;

  // The hair build state and the breathing amplitudes (screen units).
  hair_build_state hair_build;
  double back_rise = 0, head_rise = 0;

  // The display object of an item ("body", "head_normal", "eyes_blink", ...), or null.
  engine::ObjectPtr item_object(std::string_view name) const;

  // Builds a picture of the definition from `folder`, on no parent. The scene object's own form stays
  // callable beside it.
  using app::SceneObject::add_image;
  app::ItemPtr add_image(const character_picture& entry, std::string_view folder);
  void create();
  void set_expression(const std::string& name);
  // Expression while styling: a name with a time returns to "normal" after it; "normal" starts the
  // idle mood cycle; another name without a time stays until the next call.
  void set_character_expression(const std::string& name, std::optional<double> ms = std::nullopt);
  // The same in the showcase, with its happy cycle. Shares the timer slot with the one above.
  void set_end_expression(const std::string& name, std::optional<double> ms = std::nullopt);
  void character_live();
  // "hair": back rise 1.5, head rise 1; "end": 1 and 0.5; anything else changes nothing.
  void set_breathe_diff(const std::string& mode);
  // Both pupils follow `object`: its position every frame ("target") or its touches ("touch").
  void swap_eyes_target(const std::string& mode, const engine::ObjectPtr& object);
  void release_eyes();
  void blink();
  void start_blinking();
  void cancel_everything();
  void init();
  // Removes every strand and its wet overlay; hair_array ends empty.
  void remove_hair();

 private:
  void breathe(const std::shared_ptr<engine::Group>& group, const std::string& slot, double rise, double ms);
  // Runs `fn` on the character later, unless it has been destroyed by then.
  std::function<void(int)> later(std::function<void(Character&)> fn);

  // What the expression timer ("expression_restart") does when it is due. Repeating a timed
  // expression only moves the deadline on: the timer that runs waits on to it when it fires, so a
  // reaction shown every frame makes no timer.
  enum class ExpressionStep { none, to_normal, end_to_normal, mood, end_mood };
  void schedule_expression(ExpressionStep step, double ms);
  void expression_timer_fired();
  ExpressionStep expression_step_ = ExpressionStep::none;
  double expression_due_ = 0;        // when the step is due (runtime clock)
  double expression_timer_due_ = 0;  // when the running timer fires
};

using CharacterPtr = std::shared_ptr<Character>;

// One eye of a character: a scene object with the layer eyes_layer holding the pupil's eye.
struct CharacterEyeParams {
  int id = 1;
  std::string image_dir;
  engine::ObjectPtr touch_target;
};

class CharacterEye : public app::SceneObject {
 public:
  CharacterEye(app::App& app, const CharacterEyeParams& params, const character_def& def);

  CharacterEyeParams params;
  EyePtr pupil;
  bool is_blinking = false;

  void swap_target(const std::string& mode, const engine::ObjectPtr& object);
  void release_focus();
  // Shows `picture` for `ms` unless a blink already shows.
  void blink(double ms, const engine::ObjectPtr& picture);
  void destroy() override;
};

namespace lib_character {

// The four definitions, by id 1 to 4.
extern const std::array<character_def, 4> character_defs;
const character_def* find_def(int id);

// One eye of a character, with its pupil listening already.
std::shared_ptr<CharacterEye> new_character_eye(app::App& app, const CharacterEyeParams& params,
                                                const character_def& def);

// The character of params.id (default 1), created and blinking, on no parent; null for an id
// without a definition.
CharacterPtr new_character(app::App& app, const CharacterParams& params = {});

}  // namespace lib_character
}  // namespace game
