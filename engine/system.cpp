#include "engine/system.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>

#include "engine/callback.hpp"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Alerts

AlertId Alerts::show(std::string title, std::string message, std::vector<std::string> buttons, AlertCallback cb) {
  const AlertId id{next_id_++, 1};
  items_.push_back({{id, std::move(title), std::move(message), std::move(buttons)}, std::move(cb), false});
  return id;
}

void Alerts::cancel(AlertId id) {
  std::erase_if(items_, [id](const Item& item) { return item.record.id == id; });
  std::erase_if(answered_, [id](const Answer& a) { return a.id == id; });
  for (Answer& a : delivering_)
    if (a.id == id) a.cb = nullptr;
}

bool Alerts::active(AlertId id) const {
  if (!id) return false;
  const auto is = [id](const auto& entry) { return entry.id == id; };
  return std::any_of(items_.begin(), items_.end(), [id](const Item& item) { return item.record.id == id; }) ||
         std::any_of(answered_.begin(), answered_.end(), is) ||
         std::any_of(delivering_.begin(), delivering_.end(), [id](const Answer& a) { return a.id == id && a.cb; });
}

const std::vector<AlertRecord>& Alerts::open() const {
  open_cache_.clear();
  for (const auto& item : items_) open_cache_.push_back(item.record);
  return open_cache_;
}

bool Alerts::answer(int index) {
  if (items_.empty()) return false;
  return answer(items_.back().record.id, index);
}

bool Alerts::answer(AlertId id, int index) {
  const auto it = std::find_if(items_.begin(), items_.end(), [id](const Item& item) { return item.record.id == id; });
  if (it == items_.end()) return false;
  if (index < 0 || index > static_cast<int>(it->record.buttons.size())) return false;
  // The callback runs on the next frame, never inside the call that answered.
  answered_.push_back({id, std::move(it->cb), index});
  items_.erase(it);
  return true;
}

namespace {

// Shows one alert as a native message box and waits for it; 0 when it was closed without a button.
int show_message_box(const AlertRecord& record) {
  std::vector<SDL_MessageBoxButtonData> buttons;
  const std::vector<std::string> ok{"OK"};
  const auto& labels = record.buttons.empty() ? ok : record.buttons;
  for (std::size_t i = 0; i < labels.size(); ++i)
    buttons.push_back({0, static_cast<int>(i) + 1, labels[i].c_str()});
  const SDL_MessageBoxData data{SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                                nullptr,
                                record.title.c_str(),
                                record.message.c_str(),
                                static_cast<int>(buttons.size()),
                                buttons.data(),
                                nullptr};
  int hit = -1;
  if (SDL_ShowMessageBox(&data, &hit) != 0) return 0;
  return hit > 0 ? hit : 0;
}

}  // namespace

void Alerts::update(bool interactive) {
  const auto deliver = [this] {
    delivering_.swap(answered_);
    for (std::size_t i = 0; i < delivering_.size(); ++i) {
      // Moved out first: the callback may cancel its own alert, which empties the slot.
      const AlertCallback cb = std::move(delivering_[i].cb);
      const int index = delivering_[i].index;
      if (cb) run_guarded(guard_, "alert", [&] { cb(index); });
    }
    delivering_.clear();
  };
  deliver();
  if (!interactive) return;
  // Alerts asked for by the callbacks above, or during this frame's message boxes, wait a frame.
  const std::uint32_t newest = next_id_;
  while (true) {
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [newest](const Item& item) { return !item.shown && item.record.id.slot < newest; });
    if (it == items_.end()) break;
    it->shown = true;
    const AlertRecord record = it->record;
    const int index = show_message_box(record);
    // The box blocked; the answer goes through the queue like any other.
    answer(record.id, std::min<int>(index, static_cast<int>(record.buttons.size())));
  }
  deliver();
}

// ---------------------------------------------------------------------------------------------
// System

namespace {
// The link's scheme in lowercase; empty when it has none.
std::string scheme_of(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos) return {};
  std::string scheme;
  for (char c : url.substr(0, colon)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

// Hands the link to the desktop (in a window) when its scheme is one of `schemes`.
bool hand_over(const std::string& url, std::initializer_list<std::string_view> schemes, bool interactive) {
  const std::string scheme = scheme_of(url);
  if (scheme.empty() || std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) return false;
  if (!interactive) return true;
  return SDL_OpenURL(url.c_str()) == 0;
}
}  // namespace

bool System::open_url(const std::string& url) {
  opened_.push_back(url);
  return hand_over(url, {"http", "https"}, interactive_);
}

bool System::open_mail_link(const std::string& url) {
  opened_.push_back(url);
  return hand_over(url, {"mailto"}, interactive_);
}

}  // namespace engine
