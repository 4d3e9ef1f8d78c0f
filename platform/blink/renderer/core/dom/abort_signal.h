#ifndef BLINK_RENDERER_CORE_DOM_ABORT_SIGNAL_H_
#define BLINK_RENDERER_CORE_DOM_ABORT_SIGNAL_H_

#include <functional>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event_target.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

class AbortSignal final : public EventTarget {
 public:
  static scoped_refptr<AbortSignal> Create();
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  bool aborted() const { return aborted_; }
  // The reason; set by the bindings (an AbortError when none was given).
  ScriptValueRef& reason() { return reason_; }
  // Runs once, at abort, in the order added.
  void AddAlgorithm(std::function<void()> algorithm);
  // Marks aborted, runs the algorithms, fires "abort".
  void SignalAbort();

 private:
  AbortSignal();
  ~AbortSignal() override;
  bool aborted_ = false;
  ScriptValueRef reason_;
  std::vector<std::function<void()>> algorithms_;
};

class AbortController final : public ScriptWrappable {
 public:
  static scoped_refptr<AbortController> Create();
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  AbortSignal* signal() const { return signal_.get(); }

 private:
  AbortController();
  ~AbortController() override;
  scoped_refptr<AbortSignal> signal_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_DOM_ABORT_SIGNAL_H_
