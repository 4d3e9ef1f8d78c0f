/*
 * Installs an empty object as the event-emitter prototype once the base fixture is up, and clears
 * it before that fixture is torn down.
 */
#include "shell/common/gin_helper/test_support/emitter_v8_test.h"

#include "shell/common/gin_helper/event_emitter.h"

namespace gin_helper::test {

void EmitterV8Test::SetUp() {
  gin::V8Test::SetUp();
  v8::HandleScope handle_scope(isolate());
  internal::SetEventEmitterPrototype(isolate(), v8::Object::New(isolate()));
}

void EmitterV8Test::TearDown() {
  internal::ClearEventEmitterPrototypeForTesting();
  gin::V8Test::TearDown();
}

}  // namespace gin_helper::test
