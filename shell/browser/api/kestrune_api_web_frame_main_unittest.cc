/*
 * Drives the script object of a frame through a fake frame host and reads its accessors from
 * script. The first test compares object identity and accessor results while the frame lives, then
 * destroys the frame and expects the stored object to throw. The second checks what script gets
 * from the constructor. The fixture registers the wrapper lookups before each test, and values
 * reach the scripts as globals.
 */
#include "shell/browser/api/kestrune_api_web_frame_main.h"

#include <memory>
#include <string>

#include "content/test_support/test_render_frame_host.h"
#include "gtest/gtest.h"
#include "shell/browser/api/wrapper_lookups.h"
#include "shell/common/gin_converters/frame_converter.h"
#include "shell/common/gin_helper/test_support/emitter_v8_test.h"

namespace kestrune::api {
namespace {

class WebFrameMainTest : public gin_helper::test::EmitterV8Test {
 protected:
  // The base fixture comes first, since it sets up the script environment that the tests use.
  void SetUp() override {
    gin_helper::test::EmitterV8Test::SetUp();
    RegisterWrapperLookups();
  }

  // Check() ends the test run at once when the property cannot be set.
  void SetGlobal(const char* name, v8::Local<v8::Value> value) {
    context()
        ->Global()
        ->Set(context(), gin::StringToV8(isolate(), name), value)
        .Check();
  }
};

// What each accessor reads back, or the error it throws: "!" + message.
constexpr char kReadAll[] =
    "['frameTreeNodeId', 'name', 'osProcessId', 'processId', 'routingId',"
    " 'url', 'origin', 'top', 'parent', 'frames', 'framesInSubtree'].map((k) => {"
    "  try { const v = f[k];"
    "    return k + '=' + (v === f ? 'self' : JSON.stringify(v)); }"
    "  catch (e) { return k + '!' + e.message; }"
    "}).join('\\n')";

TEST_F(WebFrameMainTest, OneObjectPerFrameThatOutlivesItsFrame) {
  v8::HandleScope scope(isolate());
  // The two numbers come back below as processId=7 and routingId=41.
  auto frame = std::make_unique<content::TestRenderFrameHost>(7, 41);
  v8::Local<v8::Value> object = ConvertRenderFrameHostToJS(isolate(), frame.get());
  ASSERT_TRUE(object->IsObject());
  // A second conversion must give the same object, not an equal copy: script may compare frames
  // with ===.
  EXPECT_TRUE(object->StrictEquals(
      ConvertRenderFrameHostToJS(isolate(), frame.get())));
  EXPECT_EQ(WebFrameMain::FromRenderFrameHost(frame.get()),
            WebFrameMain::FromFrameTreeNodeId(frame->GetFrameTreeNodeId()));
  // The global keeps the object reachable from script after the frame is destroyed below.
  SetGlobal("f", object);
  const std::string id = std::to_string(frame->GetFrameTreeNodeId());
  // A frame without a process or parent: the frame itself at the top.
  EXPECT_EQ("frameTreeNodeId=" + id +
                "\nname=\"\"\nosProcessId=-1\nprocessId=7\nroutingId=41"
                "\nurl=\"\"\norigin=\"null\"\ntop=self\nparent=null"
                "\nframes=[]\nframesInSubtree=[{}]",
            RunScriptToString(kReadAll));

  // Once its frame is gone every accessor but the id says so.
  frame.reset();
  const std::string disposed =
      "!Render frame was disposed before WebFrameMain could be accessed";
  // The id still reads because the object stores it itself; the other values need the live host.
  EXPECT_EQ("frameTreeNodeId=" + id + "\nname" + disposed + "\nosProcessId" +
                disposed + "\nprocessId" + disposed + "\nroutingId" +
                disposed + "\nurl" + disposed + "\norigin" + disposed +
                "\ntop" + disposed + "\nparent" + disposed + "\nframes" +
                disposed + "\nframesInSubtree" + disposed,
            RunScriptToString(kReadAll));
  EXPECT_EQ("Render frame was disposed before WebFrameMain could be accessed",
            RunScriptToString(
                "try { f._send(false, 'c', [1]); 'sent' } catch (e) { e.message }"));
  // A function cannot be serialized. That error wins over the disposed one, so the arguments are
  // serialized before the frame is checked.
  EXPECT_EQ("Failed to serialize arguments",
            RunScriptToString(
                "try { f._send(false, 'c', [() => 1]); 'sent' } catch (e) { e.message }"));
}

TEST_F(WebFrameMainTest, ScriptCannotMakeAFrameObject) {
  v8::HandleScope scope(isolate());
  SetGlobal("WebFrameMain",
            WebFrameMain::GetConstructor(isolate(), context()));
  // The constructor call itself does not throw. It yields an object with no native frame behind
  // it, so the first accessor read fails.
  EXPECT_EQ("Illegal invocation: Function must be called on an object of "
            "type WebFrameMain",
            RunScriptToString("try { new WebFrameMain().url } catch (e) { e.message }"));
  EXPECT_EQ("Requires constructor call",
            RunScriptToString("try { WebFrameMain() } catch (e) { e.message }"));
}

}  // namespace
}  // namespace kestrune::api
