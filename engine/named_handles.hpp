#pragma once
// Named items of one service kept on an owner: `timers["blink"] = rt.timers().after(...)` (or set()).
// Setting a name cancels what held it, cancel(name) cancels and forgets, and the table cancels what it
// holds when it is cleared or destroyed (unless the service is gone already). Entries of items that
// ended by themselves stay until their name is set or cancelled; they answer active() false.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/handle.hpp"

namespace engine {

template <class Service, class Tag>
class NamedHandles {
 public:
  explicit NamedHandles(Service& service) : service_(&service), lifeline_(service.lifeline()) {}
  ~NamedHandles() { clear(); }
  NamedHandles(const NamedHandles&) = delete;
  NamedHandles& operator=(const NamedHandles&) = delete;

  // Keeps `handle` under `name`, cancelling the item the name held.
  void set(std::string_view name, Handle<Tag> handle) {
    auto it = items_.find(name);
    if (it == items_.end()) {
      items_.emplace(std::string(name), handle);
      return;
    }
    cancel_item(std::exchange(it->second, handle));
  }
  // table[name] = handle is set(name, handle); reading it gives get(name).
  class Entry {
   public:
    Entry& operator=(Handle<Tag> handle) {
      table_.set(name_, handle);
      return *this;
    }
    operator Handle<Tag>() const { return table_.get(name_); }

   private:
    friend class NamedHandles;
    Entry(NamedHandles& table, std::string_view name) : table_(table), name_(name) {}
    NamedHandles& table_;
    std::string_view name_;
  };
  Entry operator[](std::string_view name) { return Entry(*this, name); }

  void cancel(std::string_view name) {
    const auto it = items_.find(name);
    if (it == items_.end()) return;
    const Handle<Tag> handle = it->second;
    items_.erase(it);  // first: the cancelled item's owner may look at the table
    cancel_item(handle);
  }
  // Cancels every item and forgets every name.
  void clear() {
    for (const auto& [name, handle] : std::exchange(items_, {})) cancel_item(handle);
  }

  Handle<Tag> get(std::string_view name) const {
    const auto it = items_.find(name);
    return it == items_.end() ? Handle<Tag>{} : it->second;
  }
  bool active(std::string_view name) const {
    const Handle<Tag> handle = get(name);
    return handle && !lifeline_.expired() && service_->active(handle);
  }
  // (name, handle) pairs in name order.
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  bool contains(std::string_view name) const { return items_.contains(name); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

  template <class F>
  void for_each_name(F&& fn) const {
    for (const auto& [name, handle] : items_) fn(name);
  }
  // Calls fn(service, handle) for each item still running (pause, resume).
  template <class F>
  void for_each_active(F&& fn) const {
    if (lifeline_.expired()) return;
    for (const auto& [name, handle] : items_)
      if (service_->active(handle)) fn(*service_, handle);
  }

 private:
  void cancel_item(Handle<Tag> handle) {
    if (handle && !lifeline_.expired()) service_->cancel(handle);
  }
  Service* service_;
  std::weak_ptr<const void> lifeline_;
  std::map<std::string, Handle<Tag>, std::less<>> items_;
};

}  // namespace engine
