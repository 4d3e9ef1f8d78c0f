/*
 * Drives MessagePort's static helpers directly, without a pipe or an entangled port. The event
 * tests serialize a script value, emit it on a scripted target whose emit() stores its arguments
 * in that context's global `got`, then read `got` back through small scripts whose results are
 * compared as text. Because `got` outlives each emission, a test has to emit in a context before
 * it looks there. The limit test passes bare sizes and counts to CheckFitsOneMessage.
 */
#include "shell/common/api/message_port.h"

#include <string>
#include <utility>

#include "gin/converter.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/transferable_message.h"
#include "shell/common/v8_value_serializer.h"

namespace kestrune {
namespace {

class MessagePortEventTest : public gin::V8Test {
 protected:
  // Runs `source` in `context`; its completion value as text.
  std::string Run(v8::Local<v8::Context> context, const std::string& source) {
    v8::Context::Scope scope(context);
    // Swallows whatever the script throws, so that a failing expression leaves no exception
    // pending for the next Run.
    v8::TryCatch try_catch(isolate());
    v8::Local<v8::Value> result;
    v8::Local<v8::Script> script;
    v8::Local<v8::String> text;
    if (!v8::Script::Compile(context, gin::StringToV8(isolate(), source))
             .ToLocal(&script) ||
        !script->Run(context).ToLocal(&result) ||
        !result->ToString(context).ToLocal(&text)) {
      // A marker no expected value equals, so a script that fails to compile, run or convert shows
      // as a mismatch.
      return "<exception>";
    }
    return gin::V8ToString(isolate(), text);
  }

  // Emits a port message carrying the value of `value_source` on the
  // global `target` of `context`, which records what it gets.
  void EmitOn(v8::Local<v8::Context> context, const std::string& value_source) {
    v8::Context::Scope scope(context);
    Run(context,
        "globalThis.target = { emit(name, event) {"
        " globalThis.got = { name, event, count: arguments.length }; } };");
    v8::Local<v8::Value> value =
        v8::Script::Compile(context, gin::StringToV8(isolate(), value_source))
            .ToLocalChecked()
            ->Run(context)
            .ToLocalChecked();
    mojo::TransferableMessage message;
    // On failure this returns from EmitOn alone; the calling test goes on and reads whatever `got`
    // held before.
    ASSERT_TRUE(SerializeV8Value(isolate(), value, &message));
    v8::Local<v8::Object> target =
        context->Global()
            ->Get(context, gin::StringToV8(isolate(), "target"))
            .ToLocalChecked()
            .As<v8::Object>();
    MessagePort::EmitMessage(isolate(), target, std::move(message));
  }
};

TEST_F(MessagePortEventTest, EventIsAPlainObjectWithDataAndPorts) {
  // The parentheses make the braces an object literal; bare, they would be parsed as a block.
  EmitOn(context(), "({ n: 7, text: 'ping' })");
  EXPECT_EQ(Run(context(), "got.name"), "message");
  EXPECT_EQ(Run(context(), "got.count"), "2");
  EXPECT_EQ(Run(context(), "JSON.stringify(Object.keys(got.event))"),
            "[\"data\",\"ports\"]");
  EXPECT_EQ(Run(context(), "JSON.stringify(got.event.data)"),
            "{\"n\":7,\"text\":\"ping\"}");
  EXPECT_EQ(Run(context(),
                "Array.isArray(got.event.ports) && "
                "got.event.ports.length === 0"),
            "true");
  EXPECT_EQ(
      Run(context(), "Object.getPrototypeOf(got.event) === Object.prototype"),
      "true");
  // Every message gets an event of its own.
  EXPECT_EQ(Run(context(), "globalThis.first = got.event; 0"), "0");
  // The first emission left its event-making function in the context, so this one takes the cached
  // path and must still yield a new object.
  EmitOn(context(), "'again'");
  EXPECT_EQ(Run(context(), "got.event !== first && got.event.data"), "again");
  EXPECT_EQ(Run(context(), "first.data.n"), "7");
}

// Events belong to the target's own context, whichever context made an
// event before.
TEST_F(MessagePortEventTest, EventsAreMadeInTheTargetsContext) {
  // A second context has its own Object.prototype, Array.prototype and `got`.
  v8::Local<v8::Context> other = v8::Context::New(isolate());
  EmitOn(context(), "1");
  EmitOn(other, "2");
  EmitOn(context(), "3");
  for (v8::Local<v8::Context> each : {context(), other}) {
    EXPECT_EQ(Run(each,
                  "Object.getPrototypeOf(got.event) === "
                  "Object.prototype && "
                  "Object.getPrototypeOf(got.event.ports) === "
                  "Array.prototype"),
              "true");
  }
  EXPECT_EQ(Run(context(), "got.event.data"), "3");
  EXPECT_EQ(Run(other, "got.event.data"), "2");
}

// Both limits are inclusive: the first case sits exactly on each and fits, the others pass one
// limit by one. The literal byte counts in the expected text pin the limit's value as well, so
// changing the constant fails here.
TEST_F(MessagePortEventTest, OneMessageHoldsBoundedValuesAndPortLists) {
  struct Case {
    size_t encoded_bytes;
    size_t ports;
    const char* error;  // null: fits
  } cases[] = {
      {mojo::kMaxEncodedValueBytes, mojo::kMaxTransferredPorts, nullptr},
      {mojo::kMaxEncodedValueBytes + 1, 0,
       "Message is too large to send (267386881 bytes; the limit is "
       "267386880 bytes)"},
      {0, mojo::kMaxTransferredPorts + 1,
       "Too many ports to transfer in one message."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.encoded_bytes << " " << c.ports);
    v8::HandleScope scope(isolate());
    v8::TryCatch try_catch(isolate());
    EXPECT_EQ(!c.error, MessagePort::CheckFitsOneMessage(
                            isolate(), c.encoded_bytes, c.ports));
    // An ASSERT, since the code below needs a caught exception to read from.
    ASSERT_EQ(!!c.error, try_catch.HasCaught());
    if (c.error) {
      v8::Local<v8::Value> message;
      ASSERT_TRUE(try_catch.Exception()
                      .As<v8::Object>()
                      ->Get(context(), gin::StringToV8(isolate(), "message"))
                      .ToLocal(&message));
      EXPECT_EQ(c.error, gin::V8ToString(isolate(), message));
    }
  }
}

}  // namespace
}  // namespace kestrune
