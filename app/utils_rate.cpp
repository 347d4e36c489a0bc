// The prompt to rate the app in its store, offered by the menu each time it is shown.
#include <cmath>

#include "app/database.hpp"
#include "app/settings.hpp"
#include "app/utils.hpp"
#include "engine/system.hpp"

namespace app {
namespace {

constexpr double kDay = 86400;

double now_seconds(const App& app) { return std::floor(app.rt.system_time()); }

}  // namespace

bool Utils::rateDialog() {
  const auto state = database::create(app_);
  const Settings& s = app_.settings();
  if (!showRateDialog || !s.rateDialog) return false;
  if (!state) return false;  // the state file cannot be read: no prompt this run

  const double now = now_seconds(app_);
  bool first_run_due = false;
  if (app_.session.first_day_rate != 1.0) {
    if (now - app_.session.first_run.value_or(now) > s.rate_after_first_run) {
      first_run_due = true;
      // Once per installation, whether the dialog then shows or not.
      app_.session.first_day_rate = 1;
      saveSession();
    }
  }

  const bool day_due = state->date + kDay * s.rate_after_days <= now;
  if (state->choice != 1 || !(day_due || first_run_due)) return false;

  // One prompt at a time: the new one replaces (and closes) the old.
  rate_alert_ = engine::own(app_.rt.alerts(),
                            app_.rt.alerts().show(s.rate_dialog_title, s.rate_dialog_message, {"Rate", "Remind me later"},
                                                  [this](int index) { answer_rate_dialog(index); }));
  return true;
}

void Utils::answer_rate_dialog(int index) {
  rate_alert_.release();  // answered: nothing left to close
  const double now = now_seconds(app_);
  if (index == 1) {
    if (const auto& url = app_.settings().ReviewURL) app_.rt.system().open_url(*url);
    database::setRateDialog(app_, 2, now);
  } else if (index == 2) {
    database::setRateDialog(app_, 1, now);  // the waiting period starts again
  }
}

}  // namespace app
