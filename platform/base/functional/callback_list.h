#ifndef BASE_FUNCTIONAL_CALLBACK_LIST_H_
#define BASE_FUNCTIONAL_CALLBACK_LIST_H_

#include <list>
#include <memory>
#include <utility>

#include "base/functional/bind.h"
#include "base/functional/callback.h"

namespace base {

// Keeps a callback registered while it lives; destroying it (or Reset())
// removes the callback. May outlive the list it came from.
class CallbackListSubscription {
 public:
  CallbackListSubscription() = default;
  explicit CallbackListSubscription(OnceClosure remove)
      : remove_(std::move(remove)) {}
  CallbackListSubscription(CallbackListSubscription&&) = default;
  CallbackListSubscription& operator=(CallbackListSubscription&& other) {
    if (this != &other) {
      Reset();
      remove_ = std::move(other.remove_);
    }
    return *this;
  }
  ~CallbackListSubscription() { Reset(); }

  void Reset() {
    if (remove_) std::move(remove_).Run();
  }
  // Whether it still holds a registration.
  explicit operator bool() const { return static_cast<bool>(remove_); }

 private:
  OnceClosure remove_;
};

// Callbacks run in the order they were added. A callback may add or remove
// callbacks (its own included) while the list notifies: removed ones do not
// run, added ones run from the next Notify() on.
template <typename Signature>
class RepeatingCallbackList;

template <typename... Args>
class RepeatingCallbackList<void(Args...)> {
 public:
  using CallbackType = RepeatingCallback<void(Args...)>;

  RepeatingCallbackList() : state_(std::make_shared<State>()) {}
  RepeatingCallbackList(const RepeatingCallbackList&) = delete;
  RepeatingCallbackList& operator=(const RepeatingCallbackList&) = delete;
  ~RepeatingCallbackList() { state_->alive = false; }

  [[nodiscard]] CallbackListSubscription Add(CallbackType callback) {
    state_->entries.push_back(Entry{std::move(callback), true});
    auto it = std::prev(state_->entries.end());
    std::weak_ptr<State> weak = state_;
    return CallbackListSubscription(BindOnce(
        [](std::weak_ptr<State> weak, typename std::list<Entry>::iterator it) {
          std::shared_ptr<State> state = weak.lock();
          if (!state || !state->alive) return;
          it->active = false;
          if (state->notifying == 0) state->entries.erase(it);
        },
        weak, it));
  }

  void Notify(Args... args) {
    std::shared_ptr<State> state = state_;
    ++state->notifying;
    // Entries added meanwhile go to the end and are not reached.
    auto end = state->entries.end();
    size_t count = state->entries.size();
    auto it = state->entries.begin();
    for (size_t i = 0; i < count && it != end; ++i, ++it) {
      if (it->active) it->callback.Run(args...);
      if (!state->alive) break;
    }
    if (--state->notifying == 0) {
      state->entries.remove_if([](const Entry& e) { return !e.active; });
    }
  }

  bool empty() const {
    for (const Entry& e : state_->entries)
      if (e.active) return false;
    return true;
  }

 private:
  struct Entry {
    CallbackType callback;
    bool active;
  };
  struct State {
    std::list<Entry> entries;
    int notifying = 0;
    bool alive = true;
  };
  std::shared_ptr<State> state_;
};

}  // namespace base

#endif  // BASE_FUNCTIONAL_CALLBACK_LIST_H_
