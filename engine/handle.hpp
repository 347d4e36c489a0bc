#pragma once
// Handles of engine items (timers, transitions, listeners, alerts, network requests).
//
// A Handle names one item of one service: a slot and the slot's generation when the item was made. A
// service bumps a slot's generation when its item ends, so a stale handle (the item fired, was
// cancelled, or its slot was reused) never reaches another item: cancel() on it does nothing and
// active() answers false. The default handle is "none".
//
// Owned<Service, Tag> is the owning, move-only form: it cancels its item when it is destroyed, reset or
// assigned over, so an owner that keeps its items as Owned members cannot be called back after it is
// gone. It checks the service's lifeline first, so an owner may outlive the service.
//
// A service that hands out Owned handles offers:
//   void cancel(Handle<Tag>);          harmless on stale or none
//   bool active(Handle<Tag>) const;    made and not yet finished or cancelled
//   std::weak_ptr<const void> lifeline() const;  expires when the service is destroyed
#include <compare>
#include <cstdint>
#include <memory>
#include <utility>

namespace engine {

template <class Tag>
struct Handle {
  std::uint32_t slot = 0;        // 1-based; 0 is "none"
  std::uint32_t generation = 0;  // the slot's generation when the item was made

  explicit operator bool() const { return slot != 0; }
  friend auto operator<=>(const Handle&, const Handle&) = default;  // ordered, for sets of handles
};

template <class Service, class Tag>
class Owned {
 public:
  Owned() = default;
  Owned(Service& service, Handle<Tag> handle)
      : service_(&service), lifeline_(service.lifeline()), handle_(handle) {}
  ~Owned() { reset(); }

  Owned(Owned&& other) noexcept
      : service_(other.service_), lifeline_(std::move(other.lifeline_)), handle_(other.handle_) {
    other.handle_ = {};
  }
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) {
      reset();
      service_ = other.service_;
      lifeline_ = std::move(other.lifeline_);
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  // Cancels the item (when it is still running) and holds nothing.
  void reset() {
    if (handle_ && !lifeline_.expired()) service_->cancel(handle_);
    handle_ = {};
  }
  // Gives up ownership without cancelling: the item runs on by itself.
  Handle<Tag> release() { return std::exchange(handle_, {}); }

  Handle<Tag> get() const { return handle_; }
  bool active() const { return handle_ && !lifeline_.expired() && service_->active(handle_); }
  explicit operator bool() const { return active(); }

 private:
  Service* service_ = nullptr;
  std::weak_ptr<const void> lifeline_;
  Handle<Tag> handle_;
};

// Takes ownership of an item the service just made: `timer_ = own(timers, timers.after(...))`.
template <class Service, class Tag>
Owned<Service, Tag> own(Service& service, Handle<Tag> handle) {
  return Owned<Service, Tag>(service, handle);
}

}  // namespace engine
