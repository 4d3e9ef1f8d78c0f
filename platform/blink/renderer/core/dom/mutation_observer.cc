/*
 * Collects records of DOM changes and hands them to observers in batches. observe() stores a
 * registration on the target node; the Queue methods search the changed node and its ancestors for
 * interested registrations and give each observer one record through Enqueue(), which also
 * requests a delivery. DeliverMutations() then takes the records and runs the callbacks. Nodes own
 * the registrations, which keep the observers alive, while observers point back with raw node
 * pointers. Both sides and the thread's registration count therefore have to change together.
 */
#include "blink/renderer/core/dom/mutation_observer.h"

#include <algorithm>

#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/node.h"
#include "blink/renderer/core/dom/node_lists.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

namespace {

// Bookkeeping shared by the observers of one thread.
struct AgentState {
  // Registrations alive on this thread: without any, a mutation needs no
  // walk up its ancestors.
  size_t registrations = 0;
  // Observers with pending records (or transient registrations), in
  // creation order at delivery.
  std::vector<scoped_refptr<MutationObserver>> pending;
  // Set by the first Enqueue() and cleared when delivery starts, so three records queued in a row
  // ask the scheduler once.
  bool scheduled = false;
  uint64_t next_order = 0;
  MutationObserver::MicrotaskScheduler scheduler;
};

// Each thread gets its own state, so no locking is needed and an observer belongs to the thread it
// is used on.
AgentState& Agent() {
  static thread_local AgentState state;
  return state;
}

}  // namespace

MutationRecord::MutationRecord() = default;
MutationRecord::~MutationRecord() = default;

void MutationRecord::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(target_.get());
  visitor.Trace(added_.get());
  visitor.Trace(removed_.get());
  visitor.Trace(previous_.get());
  visitor.Trace(next_.get());
}

// Defined here because the header only declares StaticNodeList, and converting its pointer to
// NodeList* needs the full type.
NodeList* MutationRecord::addedNodes() const {
  return added_.get();
}

NodeList* MutationRecord::removedNodes() const {
  return removed_.get();
}

MutationObserver::MutationObserver(std::unique_ptr<MutationCallback> callback)
    : callback_(std::move(callback)), creation_order_(Agent().next_order++) {}

MutationObserver::~MutationObserver() = default;

scoped_refptr<MutationObserver> MutationObserver::Create(
    std::unique_ptr<MutationCallback> callback) {
  return scoped_refptr<MutationObserver>(
      new MutationObserver(std::move(callback)));
}

void MutationObserver::Trace(ScriptWrappableVisitor& visitor) const {
  if (callback_)
    callback_->Trace(visitor);
  for (const auto& record : records_)
    visitor.Trace(record.get());
}

// Resolves and checks the options before touching any registry, so a failed call leaves an earlier
// registration as it was.
void MutationObserver::observe(Node* target, const MutationObserverInit& init,
                               ExceptionState& es) {
  if (!target) {
    es.ThrowTypeError("parameter 1 is not of type 'Node'.");
    return;
  }
  MutationObserverOptions options;
  options.child_list = init.child_list;
  options.subtree = init.subtree;
  options.attribute_old_value = init.attribute_old_value.value_or(false);
  options.character_data_old_value =
      init.character_data_old_value.value_or(false);
  // Merely giving an old-value option or a filter switches attributes on when that member is
  // absent. Even attribute_old_value = false counts, since has_value() tests presence, not the
  // value.
  options.attributes = init.attributes.value_or(
      init.attribute_old_value.has_value() || init.attribute_filter.has_value());
  options.character_data = init.character_data.value_or(
      init.character_data_old_value.has_value());
  if (init.attribute_filter) {
    // Keeps an empty filter, which matches no attribute, apart from no filter, which matches all
    // of them.
    options.has_filter = true;
    options.attribute_filter = *init.attribute_filter;
  }
  if (!options.child_list && !options.attributes && !options.character_data) {
    es.ThrowTypeError(
        "The options object must set at least one of 'attributes', "
        "'characterData', or 'childList' to true.");
    return;
  }
  // Can fail only if attributes was explicitly false, because asking for old values would
  // otherwise have switched it on above.
  if (init.attribute_old_value.value_or(false) && !options.attributes) {
    es.ThrowTypeError(
        "The options object may only set 'attributeOldValue' to true when "
        "'attributes' is true or not present.");
    return;
  }
  if (init.attribute_filter && !options.attributes) {
    es.ThrowTypeError(
        "The options object may only set 'attributeFilter' when "
        "'attributes' is true or not present.");
    return;
  }
  if (init.character_data_old_value.value_or(false) &&
      !options.character_data) {
    es.ThrowTypeError(
        "The options object may only set 'characterDataOldValue' to true "
        "when 'characterData' is true or not present.");
    return;
  }
  auto& registry = target->EnsureMutationObserverRegistry();
  for (auto& registration : registry) {
    if (registration.observer.get() == this && !registration.transient) {
      // Re-observing replaces the options and drops this observer's
      // transient registrations.
      RemoveTransientRegistrations();
      registration.options = options;
      return;
    }
  }
  // The registration's reference keeps this observer alive for as long as the node holds it;
  // nodes_ is the way back for disconnect().
  registry.push_back({this, options, false, nullptr});
  ++Agent().registrations;
  nodes_.push_back(target);
}

void MutationObserver::disconnect() {
  // The registrations erased below may hold the last references to this observer; without this one
  // it could be destroyed in the middle of the loop.
  scoped_refptr<MutationObserver> protect(this);
  std::vector<Node*> nodes = std::move(nodes_);
  nodes_.clear();
  for (Node* node : nodes) {
    if (auto* registry = node->mutation_observer_registry()) {
      size_t before = registry->size();
      registry->erase(std::remove_if(registry->begin(), registry->end(),
                                     [this](const auto& r) {
                                       return r.observer.get() == this;
                                     }),
                      registry->end());
      // A node can be listed more than once, for a permanent and a transient registration. The
      // first visit erases both and subtracts 2, the second finds nothing and subtracts 0.
      Agent().registrations -= before - registry->size();
    }
  }
  // The observer may still be in the pending list; delivery finds no records and skips its
  // callback.
  records_.clear();
}

void MutationObserver::NodeGone(Node* node) {
  // Called once per registration the node held.
  --Agent().registrations;
  // Removes every entry for the node at once, so further calls for the same node find none and
  // only lower the count.
  nodes_.erase(std::remove(nodes_.begin(), nodes_.end(), node), nodes_.end());
}

// Leaves the observer pending, so its transient registrations still end at the next delivery.
std::vector<scoped_refptr<MutationRecord>> MutationObserver::takeRecords() {
  std::vector<scoped_refptr<MutationRecord>> records = std::move(records_);
  records_.clear();
  return records;
}

// Erases this observer's transient registrations everywhere and lowers the count by the number
// erased. Nodes that held nothing else for it drop out of nodes_.
void MutationObserver::RemoveTransientRegistrations() {
  scoped_refptr<MutationObserver> protect(this);
  std::vector<Node*> keep;
  for (Node* node : nodes_) {
    auto* registry = node->mutation_observer_registry();
    if (!registry)
      continue;
    bool permanent = false;
    size_t before = registry->size();
    registry->erase(std::remove_if(registry->begin(), registry->end(),
                                   [this, &permanent](const auto& r) {
                                     if (r.observer.get() != this)
                                       return false;
                                     if (!r.transient) {
                                       // Noted while erasing, as the predicate sees each
                                       // registration anyway: it tells whether the node must stay
                                       // in nodes_.
                                       permanent = true;
                                       return false;
                                     }
                                     return true;
                                   }),
                    registry->end());
    Agent().registrations -= before - registry->size();
    if (permanent)
      keep.push_back(node);
  }
  nodes_ = std::move(keep);
}

void MutationObserver::Enqueue(MutationObserver& observer,
                               scoped_refptr<MutationRecord> record) {
  observer.records_.push_back(std::move(record));
  AgentState& agent = Agent();
  // An observer is listed once however many records it has. The entry holds a reference, so it
  // lives until delivery even if its registrations go.
  if (std::find(agent.pending.begin(), agent.pending.end(), &observer) ==
      agent.pending.end())
    agent.pending.emplace_back(&observer);
  if (!agent.scheduled) {
    agent.scheduled = true;
    if (agent.scheduler)
      agent.scheduler([] { MutationObserver::DeliverMutations(); });
  }
}

namespace {

// The interested observers of a mutation at `target`, each with the old
// value to record (the first registration asking for it wins).
template <typename Wants>
std::vector<std::pair<MutationObserver*, bool>> Interested(Node& target,
                                                           Wants wants) {
  std::vector<std::pair<MutationObserver*, bool>> out;
  if (!Agent().registrations)
    return out;
  for (Node* node = &target; node; node = node->parentNode()) {
    auto* registry = node->mutation_observer_registry();
    if (!registry)
      continue;
    for (const auto& r : *registry) {
      // A registration on an ancestor counts only if it asked for the subtree; one on the target
      // itself always may.
      if (node != &target && !r.options.subtree)
        continue;
      bool old_value = false;
      if (!wants(r.options, old_value))
        continue;
      // Merges an observer's registrations into one entry. If it watches the target without old
      // values and the parent with subtree and old values, it gets one record, with the old value.
      auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) {
        return p.first == r.observer.get();
      });
      if (it == out.end())
        out.push_back({r.observer.get(), old_value});
      else if (old_value)
        it->second = true;
    }
  }
  return out;
}

}  // namespace

void MutationObserver::QueueChildList(Node& target,
                                      std::vector<scoped_refptr<Node>> added,
                                      std::vector<scoped_refptr<Node>> removed,
                                      Node* previous, Node* next) {
  auto observers = Interested(
      target, [](const MutationObserverOptions& o, bool&) {
        return o.child_list;
      });
  if (observers.empty())
    return;
  for (auto& [observer, old] : observers) {
    scoped_refptr<MutationRecord> record(new MutationRecord());
    record->type_ = "childList";
    record->target_ = &target;
    // Every record gets its own lists, built from the same nodes.
    record->added_ = StaticNodeList::Create(added);
    record->removed_ = StaticNodeList::Create(removed);
    record->previous_ = previous;
    record->next_ = next;
    Enqueue(*observer, std::move(record));
  }
}

void MutationObserver::QueueAttribute(
    Node& target, const std::string& local_name,
    const std::optional<std::string>& ns,
    const std::optional<std::string>& old_value) {
  auto observers = Interested(
      target, [&](const MutationObserverOptions& o, bool& want_old) {
        if (!o.attributes)
          return false;
        if (o.has_filter) {
          // A filter matches only attributes without a namespace: with "href" in it, a plain href
          // is reported but an xlink:href is not.
          if (ns.has_value())
            return false;
          if (std::find(o.attribute_filter.begin(), o.attribute_filter.end(),
                        local_name) == o.attribute_filter.end())
            return false;
        }
        want_old = o.attribute_old_value;
        return true;
      });
  for (auto& [observer, want_old] : observers) {
    scoped_refptr<MutationRecord> record(new MutationRecord());
    record->type_ = "attributes";
    record->target_ = &target;
    record->name_ = local_name;
    record->ns_ = ns;
    // Left unset for observers that did not ask, so one change can yield records with and without
    // the old value.
    if (want_old)
      record->old_value_ = old_value;
    // Empty lists rather than null, so addedNodes() and removedNodes() have a list to return for
    // this type too.
    record->added_ = StaticNodeList::Create({});
    record->removed_ = StaticNodeList::Create({});
    Enqueue(*observer, std::move(record));
  }
}

void MutationObserver::QueueCharacterData(Node& target,
                                          const std::string& old_value) {
  auto observers = Interested(
      target, [](const MutationObserverOptions& o, bool& want_old) {
        if (!o.character_data)
          return false;
        want_old = o.character_data_old_value;
        return true;
      });
  for (auto& [observer, want_old] : observers) {
    scoped_refptr<MutationRecord> record(new MutationRecord());
    record->type_ = "characterData";
    record->target_ = &target;
    if (want_old)
      record->old_value_ = old_value;
    record->added_ = StaticNodeList::Create({});
    record->removed_ = StaticNodeList::Create({});
    Enqueue(*observer, std::move(record));
  }
}

// Copies the subtree registrations of the parent and its ancestors onto the node being removed,
// since a later walk up from that node no longer reaches them.
void MutationObserver::AddTransientRegistrations(Node& removed, Node& parent) {
  if (!Agent().registrations)
    return;
  for (Node* node = &parent; node; node = node->parentNode()) {
    auto* registry = node->mutation_observer_registry();
    if (!registry)
      continue;
    std::vector<MutationObserverRegistration> to_add;
    for (const auto& r : *registry) {
      if (r.options.subtree && !r.transient)
        to_add.push_back({r.observer, r.options, true, node});
    }
    for (auto& r : to_add) {
      // Read before the move below, which empties r; the registration now on the removed node
      // keeps the observer alive.
      MutationObserver* observer = r.observer.get();
      removed.EnsureMutationObserverRegistry().push_back(std::move(r));
      ++Agent().registrations;
      observer->nodes_.push_back(&removed);
      AgentState& agent = Agent();
      // Pending even without a record, because delivery is what removes the transient registration
      // again.
      if (std::find(agent.pending.begin(), agent.pending.end(), observer) ==
          agent.pending.end())
        agent.pending.emplace_back(observer);
    }
  }
}

void MutationObserver::SetMicrotaskScheduler(MicrotaskScheduler scheduler) {
  // A new scheduler starts afresh: what the old one had queued never runs.
  AgentState& agent = Agent();
  agent.scheduler = std::move(scheduler);
  // If this stayed true, Enqueue() would take a delivery to be on its way and never call the new
  // scheduler.
  agent.scheduled = false;
  agent.pending.clear();
}

// Works in rounds: changes made by callbacks fill the pending list again, and the loop runs until
// a round adds nothing.
void MutationObserver::DeliverMutations() {
  AgentState& agent = Agent();
  // Cleared before any callback runs, so a change made inside one can request a delivery; if this
  // loop handles it first, that later call finds nothing pending.
  agent.scheduled = false;
  while (!agent.pending.empty()) {
    // Moved to a local list because callbacks may add to the pending one while this is being
    // iterated. The references here also keep an observer alive if its callback disconnects it.
    std::vector<scoped_refptr<MutationObserver>> observers =
        std::move(agent.pending);
    agent.pending.clear();
    // The pending list is in order of first change. If the observer numbered 1 was queued before
    // number 0, number 0 is still called first.
    std::sort(observers.begin(), observers.end(),
              [](const auto& a, const auto& b) {
                return a->creation_order_ < b->creation_order_;
              });
    for (auto& observer : observers) {
      // Taken before the callback, so records it causes form a new batch for the next round.
      std::vector<scoped_refptr<MutationRecord>> records =
          observer->takeRecords();
      observer->RemoveTransientRegistrations();
      if (!records.empty() && observer->callback_)
        observer->callback_->Call(records, *observer);
    }
  }
}

}  // namespace blink
