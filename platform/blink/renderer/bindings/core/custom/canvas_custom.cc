// <canvas>: the styles that are strings or objects, ImageData's array and
// toBlob's callback.
#include "blink/bindings/v8_custom.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/core/fileapi/blob.h"
#include "blink/renderer/core/html/canvas/canvas_rendering_context_2d.h"
#include "blink/renderer/core/html/canvas/html_canvas_element.h"

namespace blink {
namespace custom {

namespace {

using bindings::ArgContext;
using bindings::ExceptionContext;

// fillStyle and strokeStyle: a colour string, or the gradient or pattern
// object itself.
template <v8::Local<v8::Value> (CanvasRenderingContext2D::*Get)(v8::Isolate*) const>
void GetStyle(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // One body serves both properties because the getter is a template argument, bound at compile
  // time. ToImpl yields null when the receiver is not a canvas context, for instance when script
  // calls the accessor on some other object, and that must throw before the member pointer is
  // used.
  auto* impl = bindings::ToImpl<CanvasRenderingContext2D>(info.Holder());
  if (!impl) return bindings::ThrowIllegalInvocation(info.GetIsolate());
  info.GetReturnValue().Set((impl->*Get)(info.GetIsolate()));
}

// The value goes to the context unconverted, so the choice between a string and a gradient or
// pattern object is made in the setter that is passed in. Converting to a string here would lose
// the object forms.
template <void (CanvasRenderingContext2D::*Set)(v8::Isolate*, v8::Local<v8::Value>)>
void SetStyle(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* impl = bindings::ToImpl<CanvasRenderingContext2D>(info.Holder());
  if (!impl) return bindings::ThrowIllegalInvocation(info.GetIsolate());
  (impl->*Set)(info.GetIsolate(), info[0]);
}

}  // namespace

void CanvasRenderingContext2D_fillStyle_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  GetStyle<&CanvasRenderingContext2D::fillStyle>(info);
}

void CanvasRenderingContext2D_fillStyle_Setter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  SetStyle<&CanvasRenderingContext2D::setFillStyle>(info);
}

void CanvasRenderingContext2D_strokeStyle_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  GetStyle<&CanvasRenderingContext2D::strokeStyle>(info);
}

void CanvasRenderingContext2D_strokeStyle_Setter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  SetStyle<&CanvasRenderingContext2D::setStrokeStyle>(info);
}

// new ImageData(sw, sh) or new ImageData(data, sw[, sh]).
void ImageData_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "ImageData")) return;
  // The context holds nothing that depends on the call, so one static copy serves each
  // construction. The argument numbers used with it count from 1: info[1] is reported as argument
  // 2.
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "ImageData", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 2)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 2, info.Length());
  ExceptionState es;
  scoped_refptr<ImageData> data;
  // The type of the first argument picks the overload. A Uint8ClampedArray selects the data form;
  // anything else, as in new ImageData(10, 20), is read as a width and height.
  if (info[0]->IsUint8ClampedArray()) {
    uint32_t sw = 0;
    // An absent height stays distinct from a height of 0. Both new ImageData(a, 4) and new
    // ImageData(a, 4, undefined) leave this empty, so Create is told that no height was given,
    // while an explicit 0 is passed on as 0.
    std::optional<uint32_t> sh;
    if (!bindings::ToUInt32(ArgContext{isolate, &ctx, 2}, info[1], &sw)) return;
    if (info.Length() > 2 && !info[2]->IsUndefined()) {
      uint32_t h = 0;
      if (!bindings::ToUInt32(ArgContext{isolate, &ctx, 3}, info[2], &h)) return;
      sh = h;
    }
    data = ImageData::Create(info[0].As<v8::Uint8ClampedArray>(), sw, sh, es);
    if (bindings::ReportException(isolate, ctx, es)) return;
    // The object keeps the very array it was given.
    info.This()
        ->SetPrivate(isolate->GetCurrentContext(),
                     v8::Private::ForApi(isolate, bindings::V8AtomicString(isolate, "ImageData.data")),
                     info[0])
        .Check();
  } else {
    uint32_t sw = 0, sh = 0;
    if (!bindings::ToUInt32(ArgContext{isolate, &ctx, 1}, info[0], &sw) ||
        !bindings::ToUInt32(ArgContext{isolate, &ctx, 2}, info[1], &sh))
      return;
    // No array is stored on this path. ImageData_data_Getter finds the private slot empty at the
    // first read and fills it then.
    data = ImageData::Create(sw, sh, es);
    if (bindings::ReportException(isolate, ctx, es)) return;
  }
  // Binding comes last, so an object whose arguments failed to convert, or whose Create reported
  // an error, is never tied to an ImageData.
  bindings::AssociateWithThis(info, data.get(), &kImageDataWrapperTypeInfo);
}

// The same array on every read, made on the first.
void ImageData_data_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* impl = bindings::ToImpl<ImageData>(info.Holder());
  if (!impl) return bindings::ThrowIllegalInvocation(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // The key text must match the one the constructor uses. With a different key, an ImageData built
  // from a caller's array would answer with a new array in place of the one it was given.
  v8::Local<v8::Private> key = v8::Private::ForApi(
      isolate, bindings::V8AtomicString(isolate, "ImageData.data"));
  v8::Local<v8::Value> cached;
  // Reading a private that was never set succeeds and gives undefined, so success alone does not
  // show that an array is there. The type check does.
  if (info.Holder()->GetPrivate(context, key).ToLocal(&cached) &&
      cached->IsUint8ClampedArray()) {
    info.GetReturnValue().Set(cached);
    return;
  }
  v8::Local<v8::Uint8ClampedArray> array = impl->NewArray(isolate);
  // Storing the array before returning it gives script one stable object: a pixel written through
  // one read of data is seen through the next.
  info.Holder()->SetPrivate(context, key, array).Check();
  info.GetReturnValue().Set(array);
}

// toBlob(callback[, type[, quality]]): the callback gets a PNG blob (null
// for an empty canvas) after the current script.
void HTMLCanvasElement_toBlob_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "HTMLCanvasElement", "toBlob"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* canvas = bindings::ToImpl<HTMLCanvasElement>(info.Holder());
  if (!canvas) return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  v8::Local<v8::Function> callback;
  if (!bindings::ToFunction(ArgContext{isolate, &ctx, 1}, info[0], &callback))
    return;
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // Null stays in place unless all three tests below pass. A canvas of 0 by 150 stops at the
  // width, so no bitmap is asked for and nothing is encoded, yet the callback is still queued and
  // receives null.
  v8::Local<v8::Value> blob = v8::Null(isolate);
  if (canvas->width() && canvas->height() && canvas->Bitmap()) {
    // Encoding happens during the call and only the delivery is deferred. Drawing done later in
    // the same script therefore does not show up in the blob.
    scoped_refptr<Blob> made = Blob::Create(canvas->EncodePng(), "image/png");
    blob = bindings::ToV8(isolate, made);
  }
  // A V8 function carries a single data value, and the lambda cannot capture because it must
  // convert to a plain function pointer. Both values therefore travel in one array, and the lambda
  // relies on this order: callback at 0, blob at 1.
  v8::Local<v8::Value> pair[] = {callback, blob};
  v8::Local<v8::Array> data = v8::Array::New(isolate, pair, 2);
  v8::Local<v8::Function> run;
  if (!v8::Function::New(
           context,
           [](const v8::FunctionCallbackInfo<v8::Value>& call) {
             v8::Isolate* isolate = call.GetIsolate();
             v8::Local<v8::Context> context = isolate->GetCurrentContext();
             auto data = call.Data().As<v8::Array>();
             v8::Local<v8::Value> fn, value;
             if (!data->Get(context, 0).ToLocal(&fn) ||
                 !data->Get(context, 1).ToLocal(&value))
               return;
             v8::Local<v8::Value> args[] = {value};
             // The callback's return value is not used. ToLocal is still needed to learn whether
             // the call threw, in which case the lambda returns at once.
             v8::Local<v8::Value> ignored;
             if (!fn.As<v8::Function>()
                      ->Call(context, v8::Undefined(isolate), 1, args)
                      .ToLocal(&ignored))
               return;
           },
           data)
           .ToLocal(&run))
    return;
  isolate->EnqueueMicrotask(run);
}

}  // namespace custom
}  // namespace blink
