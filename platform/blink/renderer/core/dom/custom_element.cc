/*
 * Keeps the definitions of a custom element registry and queues the callbacks owed to elements.
 * The Enqueue hooks check an element's state and definition, then hand a Reaction to Enqueue(),
 * which appends it to that element's queue and notes the element in the innermost open
 * ReactionsScope, or in the backup list when no scope is open. Closing the scope, or calling
 * ProcessBackupQueue(), passes the noted elements to InvokeReactions(), which drains their queues
 * in order. The queues are per thread and are reached through State().
 */
#include "blink/renderer/core/dom/custom_element.h"

#include <deque>
#include <set>
#include <unordered_map>

#include "base/check.h"
#include "base/no_destructor.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/frame/local_dom_window.h"

namespace blink {

CustomElementDefinition::CustomElementDefinition(
    std::string name, std::string local_name,
    std::set<std::string> observed_attributes)
    : name_(std::move(name)),
      local_name_(std::move(local_name)),
      observed_(std::move(observed_attributes)) {}

CustomElementDefinition::~CustomElementDefinition() = default;

scoped_refptr<CustomElementRegistry> CustomElementRegistry::Create() {
  return scoped_refptr<CustomElementRegistry>(new CustomElementRegistry());
}

CustomElementRegistry::CustomElementRegistry() = default;
CustomElementRegistry::~CustomElementRegistry() = default;

void CustomElementRegistry::Trace(ScriptWrappableVisitor& visitor) const {
  for (const auto& entry : definitions_)
    entry.second->Trace(visitor);
}

CustomElementDefinition* CustomElementRegistry::Lookup(
    const std::string& name) const {
  auto it = definitions_.find(name);
  return it == definitions_.end() ? nullptr : it->second.get();
}

CustomElementDefinition* CustomElementRegistry::LookupFor(
    const std::string& local_name, const std::string& is_value) const {
  // An element's own name is tried first, then its is value, and in both cases the definition's
  // local name must agree. With "my-button" defined for "button", a button whose is value is
  // "my-button" matches on the second lookup, but an element named my-button matches on neither.
  CustomElementDefinition* def = Lookup(local_name);
  if (def && def->local_name() == local_name)
    return def;
  if (!is_value.empty()) {
    def = Lookup(is_value);
    if (def && def->local_name() == local_name)
      return def;
  }
  return nullptr;
}

void CustomElementRegistry::Define(
    scoped_refptr<CustomElementDefinition> definition, Document* document) {
  // Taken before the move below empties the parameter; from then on the map's reference keeps def
  // valid.
  CustomElementDefinition* def = definition.get();
  definitions_[def->name()] = std::move(definition);
  if (document) {
    std::vector<Element*> candidates;
    Node::ForEachShadowIncludingInclusiveDescendant(*document, [&](Node& n) {
      if (!n.IsElementNode())
        return;
      auto& e = static_cast<Element&>(n);
      // A definition whose name equals its local name needs no is value. Otherwise the is value
      // must name it, so defining "my-button" for "button" leaves plain buttons alone.
      if (e.custom_element_state() == CustomElementState::kUndefined &&
          e.namespaceURI() == kHTMLNamespace &&
          e.localName() == def->local_name() &&
          (def->name() == def->local_name() || e.is_value() == def->name()))
        candidates.push_back(&e);
    });
    // Enqueued after the walk, in tree order, so that nothing but the matching runs during the
    // traversal.
    for (Element* e : candidates)
      CustomElement::EnqueueUpgrade(*e, *def);
  }
  if (defined_observer_)
    defined_observer_(def->name());
}

namespace {

// One pending callback. It holds references to the definition and, for an adoption, to both
// documents, so they outlive the wait; the strings are copies of the values at the time of
// queuing.
struct Reaction {
  enum class Kind { kUpgrade, kConnected, kDisconnected, kAdopted, kAttribute };
  Reaction(Kind k, CustomElementDefinition* d) : kind(k), definition(d) {}
  Kind kind;
  scoped_refptr<CustomElementDefinition> definition;
  std::string name;
  std::string ns;
  std::optional<std::string> old_value;
  std::optional<std::string> new_value;
  scoped_refptr<Document> old_document;
  scoped_refptr<Document> new_document;
};

struct ReactionState {
  // The keys are raw pointers; the reference held in stack or backup is what keeps an element
  // alive while its queue waits.
  std::unordered_map<Element*, std::deque<Reaction>> queues;
  // Element queues of the open ReactionsScopes, innermost last.
  std::vector<std::vector<scoped_refptr<Element>>> stack;
  std::vector<scoped_refptr<Element>> backup;
  bool backup_scheduled = false;
  std::function<void(std::function<void()>)> scheduler;
  // A count, so that nested SuppressReactionsScopes end suppression only when the outermost one
  // closes.
  int suppressed = 0;
};

ReactionState& State() {
  static thread_local ReactionState state;
  return state;
}

void InvokeReactions(std::vector<scoped_refptr<Element>> elements) {
  ReactionState& state = State();
  for (auto& element : elements) {
    while (true) {
      // Looked up afresh on each turn, because a callback may queue more reactions or clear the
      // map, and either can invalidate an iterator.
      auto it = state.queues.find(element.get());
      if (it == state.queues.end())
        break;
      if (it->second.empty()) {
        state.queues.erase(it);
        break;
      }
      // Taken off the queue before it runs, so a nested scope that drains the same element cannot
      // run it a second time.
      Reaction r = std::move(it->second.front());
      it->second.pop_front();
      switch (r.kind) {
        case Reaction::Kind::kUpgrade:
          // The state is tested again at run time, since Define() and TryToUpgrade() can both have
          // queued an upgrade for the same undefined element.
          if (element->custom_element_state() ==
                  CustomElementState::kUndefined ||
              element->custom_element_state() ==
                  CustomElementState::kFailed) {
            if (element->custom_element_state() !=
                CustomElementState::kFailed)
              r.definition->RunUpgrade(*element);
          }
          break;
        case Reaction::Kind::kConnected:
          r.definition->RunConnectedCallback(*element);
          break;
        case Reaction::Kind::kDisconnected:
          r.definition->RunDisconnectedCallback(*element);
          break;
        case Reaction::Kind::kAdopted:
          r.definition->RunAdoptedCallback(*element, *r.old_document,
                                           *r.new_document);
          break;
        case Reaction::Kind::kAttribute:
          r.definition->RunAttributeChangedCallback(*element, r.name,
                                                    r.old_value, r.new_value,
                                                    r.ns);
          break;
      }
    }
  }
}

void Enqueue(Element& element, Reaction reaction) {
  ReactionState& state = State();
  // Suppressed reactions are dropped, not postponed.
  if (state.suppressed)
    return;
  auto& queue = state.queues[&element];
  bool was_empty = queue.empty();
  queue.push_back(std::move(reaction));
  if (!state.stack.empty()) {
    // Added on each call, even when the element is already listed: the first entry drains the
    // whole queue, and later ones find no queue left.
    state.stack.back().emplace_back(&element);
    return;
  }
  // Listed only when its queue goes from empty to filled; further reactions ride on the entry that
  // is already there.
  if (was_empty)
    state.backup.emplace_back(&element);
  if (!state.backup_scheduled) {
    state.backup_scheduled = true;
    if (state.scheduler)
      state.scheduler([] { CustomElement::ProcessBackupQueue(); });
  }
}

}  // namespace

namespace {

std::set<std::string>& EmbedderNames() {
  static base::NoDestructor<std::set<std::string>> names;
  return *names;
}

// Counts the open EmbedderNamesAllowedScopes, so an inner one ending does not withdraw the
// permission of an outer one.
int g_embedder_names_allowed = 0;

}  // namespace

void CustomElement::AddEmbedderCustomElementName(const std::string& name) {
  EmbedderNames().insert(name);
}

bool CustomElement::EmbedderNamesAllowed() {
  return g_embedder_names_allowed > 0;
}

CustomElement::EmbedderNamesAllowedScope::EmbedderNamesAllowedScope() {
  ++g_embedder_names_allowed;
}

CustomElement::EmbedderNamesAllowedScope::~EmbedderNamesAllowedScope() {
  --g_embedder_names_allowed;
}

bool CustomElement::IsValidName(const std::string& name,
                                bool allow_embedder_names) {
  // Embedder names skip the checks below, including the one for a hyphen.
  if (allow_embedder_names && EmbedderNames().count(name))
    return true;
  if (name.empty() || !(name[0] >= 'a' && name[0] <= 'z'))
    return false;
  bool hyphen = false;
  for (unsigned char c : name) {
    if (c >= 'A' && c <= 'Z')
      return false;
    if (c == '-')
      hyphen = true;
    // Only ASCII is restricted here; bytes from 0x80 up pass undecoded. So "my-tab" is accepted,
    // "my-Tab" fails on its capital, "my tab" on its space, and "mytab" later for want of a
    // hyphen.
    if (c < 0x80 && !(c == '-' || c == '.' || c == '_' ||
                      (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
      return false;
  }
  if (!hyphen)
    return false;
  static const char* const kReserved[] = {
      "annotation-xml", "color-profile",      "font-face",
      "font-face-src",  "font-face-uri",      "font-face-format",
      "font-face-name", "missing-glyph"};
  for (const char* r : kReserved) {
    if (name == r)
      return false;
  }
  return true;
}

void CustomElement::EnqueueConnected(Element& element) {
  // An undefined element has no callback to run yet, but being inserted is its chance to find a
  // definition that was made earlier.
  if (element.custom_element_state() == CustomElementState::kUndefined) {
    TryToUpgrade(element);
    return;
  }
  CustomElementDefinition* def = element.custom_element_definition();
  if (element.custom_element_state() != CustomElementState::kCustom || !def ||
      !def->HasConnectedCallback())
    return;
  Enqueue(element, Reaction(Reaction::Kind::kConnected, def));
}

void CustomElement::EnqueueDisconnected(Element& element) {
  CustomElementDefinition* def = element.custom_element_definition();
  if (element.custom_element_state() != CustomElementState::kCustom || !def ||
      !def->HasDisconnectedCallback())
    return;
  Enqueue(element, Reaction(Reaction::Kind::kDisconnected, def));
}

void CustomElement::EnqueueAdopted(Element& element, Document& old_document,
                                   Document& new_document) {
  CustomElementDefinition* def = element.custom_element_definition();
  if (element.custom_element_state() != CustomElementState::kCustom || !def ||
      !def->HasAdoptedCallback())
    return;
  Reaction r(Reaction::Kind::kAdopted, def);
  r.old_document = &old_document;
  r.new_document = &new_document;
  Enqueue(element, std::move(r));
}

void CustomElement::EnqueueAttributeChanged(
    Element& element, const std::string& name, const std::string& ns,
    const std::optional<std::string>& old,
    const std::optional<std::string>& value) {
  CustomElementDefinition* def = element.custom_element_definition();
  // Unobserved attributes are filtered out before a Reaction is built, so changing them costs no
  // string copies.
  if (element.custom_element_state() != CustomElementState::kCustom || !def ||
      !def->HasAttributeChangedCallback() || !def->IsObserved(name))
    return;
  Reaction r(Reaction::Kind::kAttribute, def);
  r.name = name;
  r.ns = ns;
  r.old_value = old;
  r.new_value = value;
  Enqueue(element, std::move(r));
}

void CustomElement::EnqueueUpgrade(Element& element,
                                   CustomElementDefinition& definition) {
  Enqueue(element, Reaction(Reaction::Kind::kUpgrade, &definition));
}

void CustomElement::TryToUpgrade(Element& element) {
  Document& document = element.GetDocument();
  LocalDOMWindow* window = document.domWindow();
  // Elements outside a document with a window stay undefined; EnqueueConnected() tries again when
  // they are inserted.
  if (!window || !element.isConnected())
    return;
  CustomElementRegistry* registry = window->ExistingCustomElementRegistry();
  if (!registry)
    return;
  if (CustomElementDefinition* def =
          registry->LookupFor(element.localName(), element.is_value()))
    EnqueueUpgrade(element, *def);
}

CustomElement::ReactionsScope::ReactionsScope() {
  State().stack.emplace_back();
}

CustomElement::ReactionsScope::~ReactionsScope() {
  ReactionState& state = State();
  // The list is moved out and the scope popped before callbacks run, so reactions they cause are
  // noted in an outer scope or the backup list, not in this closing one. The
  // post_connection_steps_ member is destroyed after this body, which is why its steps follow the
  // reactions.
  std::vector<scoped_refptr<Element>> queue = std::move(state.stack.back());
  state.stack.pop_back();
  if (!queue.empty())
    InvokeReactions(std::move(queue));
}

void CustomElement::SetMicrotaskScheduler(
    std::function<void(std::function<void()>)> scheduler) {
  // A new scheduler starts afresh: what the old one had queued never runs.
  ReactionState& state = State();
  state.scheduler = std::move(scheduler);
  state.backup_scheduled = false;
  state.backup.clear();
  state.queues.clear();
}

CustomElement::SuppressReactionsScope::SuppressReactionsScope() {
  ++State().suppressed;
}

CustomElement::SuppressReactionsScope::~SuppressReactionsScope() {
  --State().suppressed;
}

void CustomElement::ProcessBackupQueue() {
  ReactionState& state = State();
  // Reset before the callbacks run, so that a reaction queued from now on can schedule another
  // run.
  state.backup_scheduled = false;
  while (!state.backup.empty()) {
    std::vector<scoped_refptr<Element>> queue = std::move(state.backup);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before callbacks
    // may add to it; the loop then picks up what they added.
    state.backup.clear();
    InvokeReactions(std::move(queue));
  }
}

}  // namespace blink
