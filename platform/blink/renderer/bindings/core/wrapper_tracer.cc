// Built without RTTI: it subclasses a V8 interface, and the platform's V8
// is built without it.
#include "blink/renderer/bindings/core/wrapper_tracer.h"

#include <vector>

#include "blink/renderer/bindings/core/dom_wrapper_world.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"
#include "v8.h"

namespace blink {

class WrapperTracer::Impl final : public v8::EmbedderHeapTracer,
                                  public ScriptWrappableVisitor {
 public:
  explicit Impl(v8::Isolate* isolate) : own_isolate_(isolate) {}
  // An isolate disposed while it marks never ends its tracing: the
  // barriers must not call into a tracer that is gone (a use after free).
  ~Impl() override {
    if (current_ != this)
      return;
    current_ = nullptr;
    MarkingBarriers::subtree_inserted = nullptr;
    ScriptValueRef::stored_barrier = nullptr;
  }
  v8::Isolate* own_isolate() const { return own_isolate_; }

  // v8::EmbedderHeapTracer
  void RegisterV8References(
      const std::vector<std::pair<void*, void*>>& fields) override {
    for (const auto& [type, instance] : fields) {
      auto* info = static_cast<const WrapperTypeInfo*>(type);
      // Other embedders' wrappers (gin's) carry other markers.
      if (info && info->marker == kBlinkWrapperMarker && instance)
        worklist_.push_back(static_cast<const ScriptWrappable*>(instance));
    }
  }

  void TracePrologue(TraceFlags flags) override {
    ++epoch_;
    if (epoch_ == 0)
      epoch_ = 1;
    tracing_ = true;
    traced_ = 0;
    current_ = this;
    MarkingBarriers::subtree_inserted = &SubtreeInsertedBarrier;
    ScriptValueRef::stored_barrier = &ValueStoredBarrier;
    if (V8PerIsolateData* data = V8PerIsolateData::From(own_isolate_)) {
      for (ScriptWrappable* root : data->roots())
        worklist_.push_back(root);
    }
  }

  bool AdvanceTracing(double deadline_in_ms) override {
    while (!worklist_.empty()) {
      const ScriptWrappable* object = worklist_.back();
      worklist_.pop_back();
      Process(object);
    }
    return true;
  }

  bool IsTracingDone() override { return worklist_.empty(); }

  void TraceEpilogue(TraceSummary* summary) override {
    // The engine now frees the storage of every traced handle no one
    // reported, live object or not: the holders of those handles must not
    // touch them again. Releasing one later (a value dropped with the
    // document that held it) would free a handle someone else got since,
    // and leave the collector with a handle to a dead object.
    ScriptValueRef::ForgetUnreported(own_isolate_, epoch_);
    if (V8PerIsolateData* data = V8PerIsolateData::From(own_isolate_)) {
      data->ForEachWorld([this](DOMWrapperWorld& world) {
        WrapperStore::ForgetUnreportedHandles(&world, epoch_);
      });
    }
    tracing_ = false;
    MarkingBarriers::subtree_inserted = nullptr;
    ScriptValueRef::stored_barrier = nullptr;
    current_ = nullptr;
    last_traced_ = traced_;
  }

  void EnterFinalPause(EmbedderStackState stack_state) override {}

  // ScriptWrappableVisitor
  void Trace(const ScriptWrappable* object) override {
    if (object && object->trace_epoch() != epoch_)
      worklist_.push_back(object);
  }

  void Trace(const ScriptValueRef& value) override {
    if (!value.IsEmpty()) {
      value.set_trace_epoch(epoch_);
      RegisterEmbedderReference(value.traced().As<v8::Data>());
    }
  }

  void WrapperCreated(WrapperEntry& entry) {
    if (tracing_)
      Report(entry);
  }

  void NodeInserted(Node& node) {
    if (tracing_)
      TraceSubtree(node);
  }

  bool tracing() const { return tracing_; }
  uint64_t last_traced() const { return last_traced_; }

 private:
  static void SubtreeInsertedBarrier(ScriptWrappable* node) {
    if (current_)
      current_->NodeInserted(*static_cast<Node*>(node));
  }
  static void ValueStoredBarrier(const ScriptValueRef& value) {
    if (current_)
      current_->Trace(value);
  }

  void Mark(const ScriptWrappable& object) {
    object.set_trace_epoch(epoch_);
    ++traced_;
    WrapperStore::ForEachWrapper(&object, [this](WrapperEntry& entry) {
      if (!entry.traced.IsEmpty())
        Report(entry);
    });
  }

  void Report(WrapperEntry& entry) {
    entry.trace_epoch = epoch_;
    RegisterEmbedderReference(entry.traced.As<v8::Data>());
  }

  void Process(const ScriptWrappable* object) {
    if (object->trace_epoch() == epoch_)
      return;
    if (object->IsNode()) {
      TraceTreeOf(*const_cast<Node*>(static_cast<const Node*>(object)));
      return;
    }
    Mark(*object);
    object->Trace(*this);
  }

  // A node keeps its whole tree alive for script (reaching any node's
  // wrapper reaches the others through parentNode and friends), and the
  // trees it hosts (shadow roots, template contents).
  void TraceTreeOf(Node& node) {
    Node* root = &node;
    while (true) {
      if (root->parentNode())
        root = root->parentNode();
      else if (root->OwnerHost())
        root = root->OwnerHost();
      else
        break;
    }
    // A root already traced: `node` joined the tree since.
    TraceSubtree(root->trace_epoch() == epoch_ ? node : *root);
  }

  void TraceSubtree(Node& top) {
    std::vector<Node*> stack{&top};
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      if (n->trace_epoch() == epoch_)
        continue;
      Mark(*n);
      n->Trace(*this);
      if (&n->GetDocument() != n)
        Trace(&n->GetDocument());
      for (Node* c = n->firstChild(); c; c = c->nextSibling())
        stack.push_back(c);
      if (n->IsElementNode()) {
        auto* e = static_cast<Element*>(n);
        if (e->shadowRoot())
          stack.push_back(e->shadowRoot());
        if (e->HasTagName("template"))
          stack.push_back(static_cast<HTMLTemplateElement*>(e)->content());
      }
    }
  }

  static thread_local Impl* current_;
  v8::Isolate* own_isolate_;
  std::vector<const ScriptWrappable*> worklist_;
  uint32_t epoch_ = 0;
  bool tracing_ = false;
  uint64_t traced_ = 0;
  uint64_t last_traced_ = 0;
};

thread_local WrapperTracer::Impl* WrapperTracer::Impl::current_ = nullptr;

WrapperTracer::WrapperTracer(v8::Isolate* isolate)
    : impl_(std::make_unique<Impl>(isolate)) {
  isolate->SetEmbedderHeapTracer(impl_.get());
}

WrapperTracer::~WrapperTracer() {
  impl_->own_isolate()->SetEmbedderHeapTracer(nullptr);
}

bool WrapperTracer::IsTracing() const {
  return impl_->tracing();
}

void WrapperTracer::WrapperCreated(WrapperEntry& entry) {
  impl_->WrapperCreated(entry);
}

void WrapperTracer::ValueStored(const ScriptValueRef& value) {
  if (impl_->tracing())
    impl_->Trace(value);
}

void WrapperTracer::NodeInserted(Node& node) {
  impl_->NodeInserted(node);
}

uint64_t WrapperTracer::traced_count() const {
  return impl_->last_traced();
}

}  // namespace blink
