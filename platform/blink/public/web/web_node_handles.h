#ifndef BLINK_PUBLIC_WEB_WEB_NODE_HANDLES_H_
#define BLINK_PUBLIC_WEB_WEB_NODE_HANDLES_H_

#include "v8.h"

namespace blink {

class ScriptWrappable;

// An element or a blob found behind a script value of some world, and its
// wrapper in another world: the same engine object, never a copy. Holds no
// reference: use it while the value it came from is alive.
class WebScriptObjectHandle {
 public:
  bool IsNull() const { return !object_; }

 protected:
  ScriptWrappable* object() const { return object_; }

 public:
  // The object's wrapper in the world of `context`, made there on first
  // use; empty when the context belongs to no world.
  v8::Local<v8::Value> ToV8Value(v8::Local<v8::Context> context) const;

 protected:
  explicit WebScriptObjectHandle(ScriptWrappable* object) : object_(object) {}

 private:
  ScriptWrappable* object_;
};

class WebElement : public WebScriptObjectHandle {
 public:
  // Null unless `value` is the wrapper of an element.
  static WebElement FromV8Value(v8::Isolate* isolate,
                                v8::Local<v8::Value> value);
  // Marks an <iframe> as the frame of a webview (the browser shows another
  // page at its place); false for any other element.
  bool MarkAsWebViewSlot() const;

 private:
  using WebScriptObjectHandle::WebScriptObjectHandle;
};

class WebBlob : public WebScriptObjectHandle {
 public:
  // Null unless `value` is the wrapper of a blob.
  static WebBlob FromV8Value(v8::Isolate* isolate, v8::Local<v8::Value> value);

 private:
  using WebScriptObjectHandle::WebScriptObjectHandle;
};

}  // namespace blink

#endif  // BLINK_PUBLIC_WEB_WEB_NODE_HANDLES_H_
