/*
 * Puts a small addition in front of an action and calls one of two callbacks depending on the
 * button pressed. When the setting is off, the success callback runs at once, before show_dialog
 * returns; otherwise the answer arrives through the alert's handler, which takes ownership of both
 * callbacks. Either callback may be empty.
 */
#include "app/parental_gate.hpp"

#include <string>
#include <utility>
#include <vector>

#include "app/globals.hpp"
#include "app/settings.hpp"
#include "engine/system.hpp"

namespace app::parental_gate {

State load(const App& app) {
  const Settings& s = app.settings();
  return {is_true(s.parental_gate), s.targetPlatform};
}

void show_dialog(App& app, Callback success_callback, Callback fail_callback) {
  if (!load(app).parental_gate_on) {
    if (success_callback) success_callback();
    return;
  }
  engine::Runtime& rt = app.rt;
  const int a = rt.random_int(1, 10);
  const int b = rt.random_int(1, 10);
  // The wrong answer is always the larger one, so the two buttons never read the same.
  const int c = rt.random_int(1, 10);
  // With a = 3, b = 4 and c = 2 the buttons read 7 and 9.
  const std::string right = std::to_string(a + b), wrong = std::to_string(a + b + c);
  const int right_button = rt.random_int(1, 2);
  std::vector<std::string> buttons = right_button == 1 ? std::vector<std::string>{right, wrong, "Cancel"}
                                                       : std::vector<std::string>{wrong, right, "Cancel"};

  rt.alerts().show("Adult Verification", std::to_string(a) + " + " + std::to_string(b) + " = ?", std::move(buttons),
                   [right_button, success = std::move(success_callback), fail = std::move(fail_callback)](int index) {
                     // Buttons count from 1, matching right_button; the wrong sum, "Cancel" at 3
                     // and any other index all lead to the fail callback.
                     if (index == right_button) {
                       if (success) success();
                     } else if (fail) {
                       fail();
                     }
                   });
}

}  // namespace app::parental_gate
