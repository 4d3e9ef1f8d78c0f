#ifndef BLINK_RENDERER_CORE_FRAME_IDLE_REQUEST_H_
#define BLINK_RENDERER_CORE_FRAME_IDLE_REQUEST_H_

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

// What an idle callback is given: how long it may run.
class IdleDeadline final : public ScriptWrappable {
 public:
  // `deadline_ms` on the monotonic clock (see performance.h).
  static scoped_refptr<IdleDeadline> Create(double deadline_ms,
                                            bool did_timeout);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  double timeRemaining() const;
  bool didTimeout() const { return did_timeout_; }

 private:
  IdleDeadline(double deadline_ms, bool did_timeout)
      : deadline_ms_(deadline_ms), did_timeout_(did_timeout) {}
  ~IdleDeadline() override = default;
  double deadline_ms_;
  bool did_timeout_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_IDLE_REQUEST_H_
