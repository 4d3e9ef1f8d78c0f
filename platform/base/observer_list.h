#ifndef BASE_OBSERVER_LIST_H_
#define BASE_OBSERVER_LIST_H_

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

#include "base/check.h"
#include "base/memory/weak_ptr.h"
#include "base/observer_list_types.h"

// A list of observers that may be changed while it is being iterated:
//
//   for (auto& observer : observers_)
//     observer.OnFooChanged();
//
// While an iteration is in progress:
//   - removing any observer (including the current one) is safe; removed
//     observers are not visited afterwards;
//   - observers added are not visited by the passes already running;
//   - iterations may nest (a notification may notify again);
//   - the list itself may be destroyed; running iterations then end.
// Adding an observer twice, or adding null, is ignored. Single-sequence
// only.
//
// With `check_empty`, the list expects all observers to be gone when it is
// destroyed (checked in debug builds).

namespace base {

template <class ObserverType, bool check_empty = false>
class ObserverList {
 public:
  class Iter {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ObserverType;
    using difference_type = std::ptrdiff_t;
    using pointer = ObserverType*;
    using reference = ObserverType&;

    // The end sentinel.
    Iter() = default;

    explicit Iter(const ObserverList* list)
        : list_(list->weak_factory_.GetWeakPtr()),
          index_(0),
          max_index_(list->observers_.size()) {
      ++list->live_iterators_;
      SkipRemoved();
    }

    Iter(const Iter& other)
        : list_(other.list_),
          index_(other.index_),
          max_index_(other.max_index_) {
      if (auto* list = list_.get())
        ++list->live_iterators_;
    }

    Iter& operator=(const Iter& other) {
      if (this != &other) {
        Detach();
        list_ = other.list_;
        index_ = other.index_;
        max_index_ = other.max_index_;
        if (auto* list = list_.get())
          ++list->live_iterators_;
      }
      return *this;
    }

    ~Iter() { Detach(); }

    bool operator==(const Iter& other) const {
      if (is_end() || other.is_end())
        return is_end() == other.is_end();
      return list_.get() == other.list_.get() && index_ == other.index_;
    }

    Iter& operator++() {
      if (list_) {
        ++index_;
        SkipRemoved();
      }
      return *this;
    }

    ObserverType* operator->() const { return GetCurrent(); }
    ObserverType& operator*() const {
      ObserverType* current = GetCurrent();
      CHECK(current) << "dereferencing an ended ObserverList iterator";
      return *current;
    }

   private:
    friend class ObserverList;

    bool is_end() const { return !list_ || index_ >= clamped_max(); }

    size_t clamped_max() const {
      return std::min(max_index_, list_->observers_.size());
    }

    ObserverType* GetCurrent() const {
      return is_end() ? nullptr : list_->observers_[index_];
    }

    void SkipRemoved() {
      while (list_ && index_ < clamped_max() && !list_->observers_[index_])
        ++index_;
    }

    void Detach() {
      if (auto* list = list_.get()) {
        if (--list->live_iterators_ == 0)
          list->Compact();
      }
      list_.reset();
    }

    WeakPtr<const ObserverList> list_;
    size_t index_ = 0;
    // Observers appended after the pass started sit at or beyond this.
    size_t max_index_ = 0;
  };

  using iterator = Iter;
  using const_iterator = Iter;
  using value_type = ObserverType;

  ObserverList() = default;
  ObserverList(const ObserverList&) = delete;
  ObserverList& operator=(const ObserverList&) = delete;

  ~ObserverList() {
    if constexpr (check_empty) {
      Compact();
      DCHECK(observers_.empty()) << "observers still registered";
    }
  }

  const_iterator begin() const { return Iter(this); }
  const_iterator end() const { return Iter(); }

  void AddObserver(ObserverType* obs) {
    if (!obs || HasObserver(obs))
      return;
    observers_.push_back(obs);
  }

  // Removing an observer that is not in the list does nothing.
  void RemoveObserver(const ObserverType* obs) {
    auto it = std::find(observers_.begin(), observers_.end(), obs);
    if (!obs || it == observers_.end())
      return;
    if (live_iterators_)
      *it = nullptr;  // Keeps indices of running passes stable.
    else
      observers_.erase(it);
  }

  bool HasObserver(const ObserverType* obs) const {
    return obs && std::find(observers_.begin(), observers_.end(), obs) !=
                      observers_.end();
  }

  void Clear() {
    if (live_iterators_)
      std::fill(observers_.begin(), observers_.end(), nullptr);
    else
      observers_.clear();
  }

  bool empty() const {
    return std::none_of(observers_.begin(), observers_.end(),
                        [](ObserverType* o) { return o != nullptr; });
  }

 private:
  void Compact() const { std::erase(observers_, nullptr); }

  // Mutable because iteration is const but must be able to drop the slots
  // of observers removed while it ran.
  mutable std::vector<ObserverType*> observers_;
  mutable int live_iterators_ = 0;
  WeakPtrFactory<ObserverList> weak_factory_{this};
};

}  // namespace base

#endif  // BASE_OBSERVER_LIST_H_
