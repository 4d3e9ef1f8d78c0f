/*
 * Gives JavaScript two views of a render frame host: the wrapper found through WrapperLookup, and
 * a token object that holds only the frame's process and routing ids. Dictionary::SetGetter ties
 * them together: it makes a token when the property is defined, V8 hands that token to FrameGetter
 * on each read, and the getter looks the frame up again and returns its wrapper. The frame is thus
 * resolved at read time, not when the property is set. The token template is shared through gin's
 * per-isolate data.
 */
#include "shell/common/gin_converters/frame_converter.h"

#include "base/logging.h"
#include "content/public/browser/render_frame_host.h"
#include "gin/per_isolate_data.h"
#include "gin/wrappable.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/wrapper_lookup.h"

namespace kestrune {

namespace {

// Slots of the token's internal fields. The count both sizes the template and is what
// FrameTokenObjectToFrameHost checks, so a new field has to be written in CreateFrameTokenObject
// as well.
enum TokenField {
  kProcessIdField,
  kRoutingIdField,
  kTokenFieldCount,
};

// Key of the token template in the per-isolate registry.
gin::WrapperInfo kFrameTokenInfo = {gin::kEmbedderNativeGin};

// One template for every token object; templates belong to an isolate, so
// it is kept once per isolate rather than once per process.
v8::Local<v8::ObjectTemplate> FrameTokenTemplate(v8::Isolate* isolate) {
  gin::PerIsolateData* data = gin::PerIsolateData::From(isolate);
  v8::Local<v8::ObjectTemplate> templ;
  // Without per-isolate data a fresh template is built on every call. Such tokens still work,
  // because they are recognised by their fields and not by their template.
  if (data)
    templ = data->GetObjectTemplate(&kFrameTokenInfo);
  if (templ.IsEmpty()) {
    templ = v8::ObjectTemplate::New(isolate);
    templ->SetInternalFieldCount(kTokenFieldCount);
    if (data)
      data->SetObjectTemplate(&kFrameTokenInfo, templ);
  }
  return templ;
}

void FrameGetter(v8::Local<v8::Name> name,
                 const v8::PropertyCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  content::RenderFrameHost* frame = nullptr;
  // A frame that is gone sets no value, so the read gives undefined.
  if (FrameTokenObjectToFrameHost(isolate, info.Data(), &frame))
    info.GetReturnValue().Set(ConvertRenderFrameHostToJS(isolate, frame));
}

}  // namespace

v8::Local<v8::Value> ConvertRenderFrameHostToJS(
    v8::Isolate* isolate,
    content::RenderFrameHost* frame) {
  return gin_helper::WrapperLookup<content::RenderFrameHost>::ToV8(isolate,
                                                                   frame);
}

bool ConvertWebFrameMainFromJS(v8::Isolate* isolate,
                               v8::Local<v8::Value> value,
                               content::RenderFrameHost** out) {
  return gin_helper::WrapperLookup<content::RenderFrameHost>::FromV8(
      isolate, value, out);
}

v8::Local<v8::Value> CreateFrameTokenObject(v8::Isolate* isolate,
                                            content::RenderFrameHost* frame) {
  // SetGetter passes this null on as the accessor's data; it is not an object, so the later read
  // gives undefined.
  if (!frame)
    return v8::Null(isolate);
  v8::Local<v8::Object> token;
  if (!FrameTokenTemplate(isolate)
           ->NewInstance(isolate->GetCurrentContext())
           .ToLocal(&token)) {
    LOG(FATAL) << "cannot make a frame token object";
  }
  // Ids are stored instead of the pointer because the JavaScript object can outlive the frame.
  content::GlobalRenderFrameHostId id = frame->GetGlobalId();
  token->SetInternalField(kProcessIdField,
                          v8::Integer::New(isolate, id.child_id));
  token->SetInternalField(kRoutingIdField,
                          v8::Integer::New(isolate, id.frame_routing_id));
  return token;
}

bool FrameTokenObjectToFrameHost(v8::Isolate* isolate,
                                 v8::Local<v8::Value> value,
                                 content::RenderFrameHost** out) {
  if (value.IsEmpty() || !value->IsObject())
    return false;
  v8::Local<v8::Object> token = value.As<v8::Object>();
  // The field count filters out ordinary objects; the number checks below reject an object that
  // has two fields with other contents.
  if (token->InternalFieldCount() != kTokenFieldCount)
    return false;
  v8::Local<v8::Value> process_id = token->GetInternalField(kProcessIdField);
  v8::Local<v8::Value> routing_id = token->GetInternalField(kRoutingIdField);
  int32_t process = 0;
  int32_t routing = 0;
  if (!process_id->IsNumber() || !routing_id->IsNumber() ||
      !gin::ConvertFromV8(isolate, process_id, &process) ||
      !gin::ConvertFromV8(isolate, routing_id, &routing)) {
    return false;
  }
  content::RenderFrameHost* frame =
      content::RenderFrameHost::FromID(process, routing);
  // No frame has these ids any more. `out` is written only on success.
  if (!frame)
    return false;
  *out = frame;
  return true;
}

}  // namespace kestrune

namespace gin_helper {

bool Dictionary::SetGetter(std::string_view key,
                           content::RenderFrameHost* frame) {
  if (object_.IsEmpty())
    return false;
  v8::Local<v8::String> v8_key = gin::StringToSymbol(isolate_, key);
  if (v8_key.IsEmpty())
    return false;
  v8::Local<v8::Value> token =
      kestrune::CreateFrameTokenObject(isolate_, frame);
  // There is no setter, and DontEnum keeps the property out of Object.keys and for-in loops.
  // FromMaybe(false) turns an exception while defining it into a plain failure.
  return object_
      ->SetAccessor(isolate_->GetCurrentContext(), v8_key,
                    &kestrune::FrameGetter, nullptr, token, v8::DEFAULT,
                    v8::DontEnum)
      .FromMaybe(false);
}

}  // namespace gin_helper
