#ifndef BLINK_RENDERER_CORE_DOM_CUSTOM_ELEMENT_H_
#define BLINK_RENDERER_CORE_DOM_CUSTOM_ELEMENT_H_

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/dom/post_connection_steps.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class Document;
class Element;
class ExceptionState;

// A defined custom element. The bindings subclass it with the script
// constructor and lifecycle callbacks.
class CustomElementDefinition {
 public:
  CustomElementDefinition(std::string name, std::string local_name,
                          std::set<std::string> observed_attributes);
  void AddRef() const { ++ref_count_; }
  void Release() const {
    if (--ref_count_ == 0)
      delete this;
  }

  const std::string& name() const { return name_; }
  const std::string& local_name() const { return local_name_; }
  bool IsObserved(const std::string& attribute) const {
    return observed_.count(attribute) > 0;
  }

  virtual bool HasConnectedCallback() const = 0;
  virtual bool HasDisconnectedCallback() const = 0;
  virtual bool HasAdoptedCallback() const = 0;
  virtual bool HasAttributeChangedCallback() const = 0;
  // Runs the constructor on an existing element; false when it threw (the
  // element is then "failed").
  virtual bool RunUpgrade(Element& element) = 0;
  virtual void RunConnectedCallback(Element& element) = 0;
  virtual void RunDisconnectedCallback(Element& element) = 0;
  virtual void RunAdoptedCallback(Element& element, Document& old_document,
                                  Document& new_document) = 0;
  virtual void RunAttributeChangedCallback(
      Element& element, const std::string& name,
      const std::optional<std::string>& old_value,
      const std::optional<std::string>& new_value, const std::string& ns) = 0;
  virtual void Trace(ScriptWrappableVisitor& visitor) const {}

 protected:
  virtual ~CustomElementDefinition();

 private:
  mutable int ref_count_ = 0;
  std::string name_;
  std::string local_name_;
  std::set<std::string> observed_;
};

// Per window: the defined names.
class CustomElementRegistry : public ScriptWrappable {
 public:
  static scoped_refptr<CustomElementRegistry> Create();
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  CustomElementDefinition* Lookup(const std::string& name) const;
  // The definition for an element with this local name and `is` value.
  CustomElementDefinition* LookupFor(const std::string& local_name,
                                     const std::string& is_value) const;
  // Adds a definition and upgrades the candidates of `document`.
  void Define(scoped_refptr<CustomElementDefinition> definition,
              Document* document);
  bool element_definition_is_running() const { return defining_; }
  void set_element_definition_is_running(bool running) { defining_ = running; }
  // Called with the definition's name after each Define().
  void SetDefinedObserver(std::function<void(const std::string&)> observer) {
    defined_observer_ = std::move(observer);
  }

 private:
  CustomElementRegistry();
  ~CustomElementRegistry() override;

  std::map<std::string, scoped_refptr<CustomElementDefinition>> definitions_;
  bool defining_ = false;
  std::function<void(const std::string&)> defined_observer_;
};

// Custom element reactions: the hooks the tree calls, and the queues that
// run them (after each binding call that may cause them, or at the next
// microtask checkpoint otherwise).
class CustomElement {
 public:
  // A valid custom element name: lower-case ASCII start, a hyphen, not one
  // of the reserved names; or, when `allow_embedder_names`, one of the
  // names the embedder added (which need no hyphen).
  static bool IsValidName(const std::string& name,
                          bool allow_embedder_names = true);
  // The embedder's own element names ("webview"): elements of that name
  // are custom elements, but only the embedder defines them, inside an
  // EmbedderNamesAllowedScope.
  static void AddEmbedderCustomElementName(const std::string& name);
  static bool EmbedderNamesAllowed();
  class EmbedderNamesAllowedScope {
   public:
    EmbedderNamesAllowedScope();
    EmbedderNamesAllowedScope(const EmbedderNamesAllowedScope&) = delete;
    EmbedderNamesAllowedScope& operator=(const EmbedderNamesAllowedScope&) =
        delete;
    ~EmbedderNamesAllowedScope();
  };

  static void EnqueueConnected(Element& element);
  static void EnqueueDisconnected(Element& element);
  static void EnqueueAdopted(Element& element, Document& old_document,
                             Document& new_document);
  static void EnqueueAttributeChanged(Element& element,
                                      const std::string& name,
                                      const std::string& ns,
                                      const std::optional<std::string>& old,
                                      const std::optional<std::string>& value);
  static void EnqueueUpgrade(Element& element,
                             CustomElementDefinition& definition);
  // Upgrades `element` now if its definition exists (createElement).
  static void TryToUpgrade(Element& element);

  // The bindings wrap each DOM call that can cause reactions in a scope.
  // It is also the scope of the call's post-connection steps, which run
  // after the reactions.
  class ReactionsScope {
   public:
    ReactionsScope();
    ReactionsScope(const ReactionsScope&) = delete;
    ReactionsScope& operator=(const ReactionsScope&) = delete;
    ~ReactionsScope();

   private:
    PostConnectionSteps::Scope post_connection_steps_;
  };

  // No reactions while a document's tree is taken down.
  class SuppressReactionsScope {
   public:
    SuppressReactionsScope();
    SuppressReactionsScope(const SuppressReactionsScope&) = delete;
    SuppressReactionsScope& operator=(const SuppressReactionsScope&) = delete;
    ~SuppressReactionsScope();
  };

  // How the backup queue is scheduled (a microtask); without one, the
  // reactions run when ProcessBackupQueue() is called.
  static void SetMicrotaskScheduler(
      std::function<void(std::function<void()>)> scheduler);
  static void ProcessBackupQueue();
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_DOM_CUSTOM_ELEMENT_H_
