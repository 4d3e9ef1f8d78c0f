/*
 * Carries objects across the script boundary through WrapperStore, where the way in names the
 * wrapper type it expects, and lets an iframe element be marked as a web view slot.
 */
#include "blink/public/web/web_node_handles.h"

#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/html/html_element.h"

namespace blink {

v8::Local<v8::Value> WebScriptObjectHandle::ToV8Value(
    v8::Local<v8::Context> context) const {
  return WrapperStore::ToV8(context, object_);
}

// static
WebElement WebElement::FromV8Value(v8::Isolate* isolate,
                                   v8::Local<v8::Value> value) {
  return WebElement(
      WrapperStore::ToScriptWrappable(value, &kElementWrapperTypeInfo));
}

bool WebElement::MarkAsWebViewSlot() const {
  auto* element = static_cast<Element*>(object());
  // The cast below relies on this test; an empty handle or another tag gives false and marks
  // nothing.
  if (!element || !element->HasTagName("iframe"))
    return false;
  static_cast<HTMLIFrameElement*>(element)->MarkAsWebViewSlot();
  return true;
}

// static
WebBlob WebBlob::FromV8Value(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  return WebBlob(WrapperStore::ToScriptWrappable(value, &kBlobWrapperTypeInfo));
}

}  // namespace blink
