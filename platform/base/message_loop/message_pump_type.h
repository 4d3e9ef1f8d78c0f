#ifndef BASE_MESSAGE_LOOP_MESSAGE_PUMP_TYPE_H_
#define BASE_MESSAGE_LOOP_MESSAGE_PUMP_TYPE_H_

namespace base {

// What a thread's loop is for. Every kind iterates a GMainContext; the type
// only tells CurrentUIThread / CurrentIOThread what the thread is.
enum class MessagePumpType {
  DEFAULT,
  UI,
  IO,
};

}  // namespace base

#endif  // BASE_MESSAGE_LOOP_MESSAGE_PUMP_TYPE_H_
