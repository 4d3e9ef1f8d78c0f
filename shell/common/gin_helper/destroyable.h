#ifndef SHELL_COMMON_GIN_HELPER_DESTROYABLE_H_
#define SHELL_COMMON_GIN_HELPER_DESTROYABLE_H_

#include "v8.h"

namespace gin_helper {

// destroy() / isDestroyed() for classes of the one-field wrapper model.
class Destroyable {
 public:
  Destroyable() = delete;

  // Adds "destroy" and "isDestroyed" to the prototype template of
  // `prototype`. destroy() deletes the native object behind the receiver
  // (once; later calls do nothing); isDestroyed() tells whether there is
  // one.
  static void MakeDestroyable(v8::Isolate* isolate,
                              v8::Local<v8::FunctionTemplate> prototype);

  // True when `object` has no internal field or its field 0 is null.
  static bool IsDestroyed(v8::Local<v8::Object> object);
};

}  // namespace gin_helper

#endif  // SHELL_COMMON_GIN_HELPER_DESTROYABLE_H_
