/*
 * Keeps a map from id to a heap-allocated entry that holds a bound receiver together with its
 * context. Add() attaches a message filter and a disconnect callback to that receiver. The filter
 * pushes a record on a stack shared by the whole set before a message is dispatched and takes it
 * off afterwards; the accessors for the current call read the top of that stack. A disconnect
 * moves the entry out of the map and pushes a record of its own around the handler. Weak pointers
 * let entries and callbacks notice that the set is gone.
 */
#ifndef MOJO_PUBLIC_CPP_BINDINGS_RECEIVER_SET_H_
#define MOJO_PUBLIC_CPP_BINDINGS_RECEIVER_SET_H_

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/check.h"
#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/task/sequenced_task_runner.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/bindings/receiver.h"

namespace mojo {

using ReceiverId = uint64_t;

namespace internal {
// Stands in for void, which can be neither a member nor a parameter type, so sets without a
// context share the same code.
struct NoContext {};
}  // namespace internal

// Many receivers of one interface, each with an optional context value.
// While a call from one of them is dispatched, current_receiver() and
// current_context() tell which one it is; the same holds inside the
// disconnect handler, which runs after the receiver was removed from the set.
template <typename Interface, typename ContextType = void>
class ReceiverSet {
 public:
  using Context = std::conditional_t<std::is_void_v<ContextType>,
                                     internal::NoContext,
                                     ContextType>;
  using DisconnectWithReasonHandler =
      base::RepeatingCallback<void(uint32_t custom_reason,
                                   const std::string& description)>;

  ReceiverSet() = default;
  ReceiverSet(const ReceiverSet&) = delete;
  ReceiverSet& operator=(const ReceiverSet&) = delete;
  ~ReceiverSet() = default;

  // Returns the id of the new receiver (ids are never reused). An invalid
  // `receiver` is not added; its id is returned all the same.
  ReceiverId Add(Interface* impl,
                 PendingReceiver<Interface> receiver,
                 Context context = Context(),
                 scoped_refptr<base::SequencedTaskRunner> runner = nullptr) {
    // The id is spent even if nothing is added: adding a valid, an invalid and a valid receiver to
    // a new set returns 1, 2 and 3, and size() is then 2.
    const ReceiverId id = next_id_++;
    if (!receiver.is_valid())
      return id;
    auto entry = std::make_unique<Entry>(this, id, impl, std::move(context));
    // Bind() comes before SetFilter(), which needs a bound receiver. The filter keeps the entry's
    // raw address, which does not change when the unique_ptr moves into the map.
    entry->receiver.Bind(std::move(receiver), std::move(runner));
    entry->receiver.SetFilter(std::make_unique<DispatchFilter>(entry.get()));
    entry->receiver.set_disconnect_with_reason_handler(base::BindOnce(
        &ReceiverSet::OnDisconnect, weak_factory_.GetWeakPtr(), id));
    entries_[id] = std::move(entry);
    return id;
  }

  // For sets without a context.
  ReceiverId Add(Interface* impl,
                 PendingReceiver<Interface> receiver,
                 scoped_refptr<base::SequencedTaskRunner> runner) requires
      std::is_void_v<ContextType> {
    return Add(impl, std::move(receiver), Context(), std::move(runner));
  }

  // False when there is no such receiver.
  bool Remove(ReceiverId id) { return entries_.erase(id) > 0; }
  bool RemoveWithReason(ReceiverId id,
                        uint32_t custom_reason,
                        const std::string& description) {
    auto it = entries_.find(id);
    if (it == entries_.end())
      return false;
    // Must precede the erase, which alone would close the pipe with reason 0.
    it->second->receiver.ResetWithReason(custom_reason, description);
    entries_.erase(it);
    return true;
  }

  void Clear() { entries_.clear(); }
  void ClearWithReason(uint32_t custom_reason, const std::string& description) {
    for (auto& entry : entries_)
      entry.second->receiver.ResetWithReason(custom_reason, description);
    entries_.clear();
  }

  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  bool HasReceiver(ReceiverId id) const { return entries_.count(id) > 0; }

  // Setting either kind of handler drops the other, so OnDisconnect() has at most one to run.
  void set_disconnect_handler(base::RepeatingClosure handler) {
    disconnect_handler_ = std::move(handler);
    disconnect_with_reason_handler_.Reset();
  }
  void set_disconnect_with_reason_handler(DisconnectWithReasonHandler handler) {
    disconnect_with_reason_handler_ = std::move(handler);
    disconnect_handler_.Reset();
  }

  // Only during a dispatch or a disconnect handler of this set.
  ReceiverId current_receiver() const {
    CHECK(!dispatch_stack_.empty()) << "not dispatching a call of this set";
    return dispatch_stack_.back().id;
  }
  const Context& current_context() const {
    CHECK(!dispatch_stack_.empty()) << "not dispatching a call of this set";
    // Points into the entry, so the reference is valid no longer than the entry. If a call removes
    // its own receiver, its record goes too, and asking again yields an outer dispatch or fails
    // the CHECK.
    return *dispatch_stack_.back().context;
  }

  void ReportBadMessage(const std::string& error) {
    mojo::ReportBadMessage(error);
  }
  ReportBadMessageCallback GetBadMessageCallback() {
    return mojo::GetBadMessageCallback();
  }

  void FlushForTesting() {
    // The ids are copied and looked up again so that entries may leave the map during a flush:
    // with 1, 2 and 3, if 2 is removed while 1 is flushed, it is skipped.
    std::vector<ReceiverId> ids;
    for (auto& entry : entries_)
      ids.push_back(entry.first);
    for (ReceiverId id : ids) {
      auto it = entries_.find(id);
      if (it != entries_.end())
        it->second->receiver.FlushForTesting();
    }
  }

 private:
  struct Entry {
    Entry(ReceiverSet* set, ReceiverId id, Interface* impl, Context context)
        : set(set),
          set_alive(set->weak_factory_.GetWeakPtr()),
          id(id),
          receiver(impl),
          context(std::move(context)) {}
    // An entry may go while one of its calls is on the stack.
    ~Entry() {
      // When the set itself is destroyed, weak_factory_, its last member, goes first. set_alive is
      // then null by the time entries_ is destroyed, which keeps this from touching the
      // dispatch_stack_ that is already gone.
      if (set_alive)
        set_alive->ForgetDispatch(this);
    }

    ReceiverSet* const set;
    const base::WeakPtr<ReceiverSet> set_alive;
    const ReceiverId id;
    Receiver<Interface> receiver;
    Context context;
  };

  class DispatchFilter : public MessageFilter {
   public:
    explicit DispatchFilter(Entry* entry) : entry_(entry) {}
    bool WillDispatch(Message* message) override {
      entry_->set->dispatch_stack_.push_back(
          {entry_, entry_->id, &entry_->context});
      // The filter only tracks the dispatch; it lets every message through.
      return true;
    }
    void DidDispatchOrReject(Message* message, bool accepted) override {
      entry_->set->ForgetDispatch(entry_);
    }

   private:
    Entry* const entry_;
  };

  struct DispatchRecord {
    // Null in the record made for a disconnect handler, so ForgetDispatch() cannot match it and
    // OnDisconnect() pops it itself.
    const Entry* entry;
    ReceiverId id;
    const Context* context;
  };

  void ForgetDispatch(const Entry* entry) {
    // Searches from the top, so the entry's innermost record is the one removed. The base() of a
    // reverse iterator is one past its element, hence the std::next: for a match at index 1 of 3,
    // it.base() is index 2 and std::next(it).base() is index 1.
    auto it = std::find_if(
        dispatch_stack_.rbegin(), dispatch_stack_.rend(),
        [entry](const DispatchRecord& r) { return r.entry == entry; });
    if (it != dispatch_stack_.rend())
      dispatch_stack_.erase(std::next(it).base());
  }

  void OnDisconnect(ReceiverId id,
                    uint32_t custom_reason,
                    const std::string& description) {
    auto it = entries_.find(id);
    if (it == entries_.end())
      return;
    // Kept alive until the handler is done, so its context can be read.
    std::unique_ptr<Entry> entry = std::move(it->second);
    entries_.erase(it);
    if (!disconnect_handler_ && !disconnect_with_reason_handler_)
      return;
    base::WeakPtr<ReceiverSet> self = weak_factory_.GetWeakPtr();
    dispatch_stack_.push_back({nullptr, id, &entry->context});
    if (disconnect_handler_)
      disconnect_handler_.Run();
    else
      disconnect_with_reason_handler_.Run(custom_reason, description);
    // The handler may have destroyed the set, and its stack with it.
    if (self)
      self->dispatch_stack_.pop_back();
  }

  std::map<ReceiverId, std::unique_ptr<Entry>> entries_;
  ReceiverId next_id_ = 1;
  std::vector<DispatchRecord> dispatch_stack_;
  base::RepeatingClosure disconnect_handler_;
  DisconnectWithReasonHandler disconnect_with_reason_handler_;
  base::WeakPtrFactory<ReceiverSet> weak_factory_{this};
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_RECEIVER_SET_H_
