#pragma once
// Native dialogs and the outside world: alerts, opening URLs, the photo library.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/callback.hpp"
#include "engine/handle.hpp"

namespace engine {

// Alerts are numbered with a serial (the handle's slot) that is never reused: a stale id never
// reaches another alert. Keep one as engine::Alert to have it closed when its owner goes.
struct AlertTag;
using AlertId = Handle<AlertTag>;
// Gets the 1-based index of the chosen button, or 0 when the alert was dismissed.
using AlertCallback = std::function<void(int index)>;

struct AlertRecord {
  AlertId id;
  std::string title, message;
  std::vector<std::string> buttons;
};

struct AlertsConfig {
  Guard guard;  // the callback boundary
};

// Alerts show after the call returns: in a window as a message box on the next frame, headless as a
// record that a test or script answers. Answers arrive on the main loop.
class Alerts {
 public:
  explicit Alerts(AlertsConfig config = {}) : guard_(std::move(config.guard)) {}
  AlertId show(std::string title, std::string message, std::vector<std::string> buttons, AlertCallback cb);
  void cancel(AlertId id);  // closes without calling back, also when answered but not yet delivered
  bool active(AlertId id) const;  // open, or answered and not yet delivered
  std::weak_ptr<const void> lifeline() const { return life_; }
  const std::vector<AlertRecord>& open() const;
  // Answers the newest open alert (index 0 dismisses); false when none is open.
  bool answer(int index);
  bool answer(AlertId id, int index);

  void update(bool interactive);  // called by the runtime once a frame

 private:
  struct Item {
    AlertRecord record;
    AlertCallback cb;
    bool shown = false;
  };
  std::vector<Item> items_;
  mutable std::vector<AlertRecord> open_cache_;
  struct Answer {
    AlertId id;
    AlertCallback cb;
    int index;
  };
  // Answers wait here for the next update; `delivering_` holds the batch being delivered, so that a
  // callback cancelling another alert of the batch still stops it.
  std::vector<Answer> answered_, delivering_;
  std::uint32_t next_id_ = 1;
  Guard guard_;
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

using Alert = Owned<Alerts, AlertTag>;

class System {
 public:
  // Opens a link in the system browser (windowed runs) and records it. Only http(s) links are handed
  // to the desktop; others ("zune:", store schemes) are recorded only and answer false, as does a
  // link the desktop failed to open.
  bool open_url(const std::string& url);
  // The same for "mailto:" links, which open the system's mail client; any other link is recorded
  // only and answers false. Only the mail form hands links to this one.
  bool open_mail_link(const std::string& url);
  const std::vector<std::string>& opened_urls() const { return opened_; }
  void set_interactive(bool on) { interactive_ = on; }

  // The folder pictures are saved to (the runtime's choice: see RuntimeConfig::picturesDir).
  std::filesystem::path pictures_dir;

 private:
  std::vector<std::string> opened_;
  bool interactive_ = false;
};

}  // namespace engine
