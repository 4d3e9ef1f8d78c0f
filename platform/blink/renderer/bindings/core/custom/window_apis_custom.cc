// Encoding, URL search parameters, blobs and message ports: the parts that
// take or give buffers, iterators and promises.
#include <cstring>

#include "blink/bindings/v8_custom.h"
#include "blink/renderer/bindings/core/custom/blob_parts.h"
#include "blink/renderer/bindings/core/custom/pair_iterable.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/dom_wrapper_world.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/serialized_value.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/core/encoding/text_codec.h"
#include "blink/renderer/core/fileapi/blob.h"
#include "blink/renderer/core/messaging/message_port.h"
#include "blink/renderer/core/url/dom_url.h"

namespace blink {

namespace {

using bindings::ArgContext;
using bindings::ExceptionContext;

// The bytes of an ArrayBuffer or a view on one; false when `value` is
// neither.
bool BufferSourceBytes(v8::Local<v8::Value> value, const uint8_t** data,
                       size_t* size) {
  // The result points into the buffer's own storage and is not a copy. The offset has to be added
  // because a view need not start at the buffer's first byte: a view of 8 bytes at offset 4 gives
  // the buffer's address plus 4 and a size of 8.
  if (value->IsArrayBufferView()) {
    auto view = value.As<v8::ArrayBufferView>();
    *data = static_cast<const uint8_t*>(view->Buffer()->Data()) +
            view->ByteOffset();
    *size = view->ByteLength();
    return true;
  }
  if (value->IsArrayBuffer()) {
    auto buffer = value.As<v8::ArrayBuffer>();
    *data = static_cast<const uint8_t*>(buffer->Data());
    *size = buffer->ByteLength();
    return true;
  }
  // The outputs are left untouched here, so a caller may read them only after true, or must have
  // set them beforehand.
  return false;
}

// Copies the bytes into a new ArrayBuffer of exactly their size and returns a view over all of it.
// Blob_arrayBuffer_Method relies on that exact fit, since it hands out the buffer behind the view.
v8::Local<v8::Uint8Array> NewUint8Array(v8::Isolate* isolate,
                                        std::string_view bytes) {
  v8::Local<v8::ArrayBuffer> buffer =
      v8::ArrayBuffer::New(isolate, bytes.size());
  // An empty string_view may hold a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty())
    memcpy(buffer->Data(), bytes.data(), bytes.size());
  return v8::Uint8Array::New(buffer, 0, bytes.size());
}

// This is a named array because it is used as a template argument in URLSearchParams_Install,
// where a string literal is not allowed.
constexpr char kURLSearchParamsName[] = "URLSearchParams";

}  // namespace

// Appends each part to `bytes` in sequence order with nothing between them: the string "ab", a
// two-byte view and a three-byte Blob add 7 bytes. On failure `bytes` keeps the parts already
// added, so the caller has to discard it.
bool BlobPartsToBytes(const ArgContext& ac, v8::Local<v8::Value> parts,
                      std::string* bytes) {
  return bindings::ForEachInSequence(ac, parts, [&](v8::Local<v8::Value> part) {
    const uint8_t* data;
    size_t size;
    // The string conversion must stay last, because it accepts nearly any value. A buffer or Blob
    // that reached it would add its string form instead of its contents, as a plain object does
    // with "[object Object]".
    if (BufferSourceBytes(part, &data, &size)) {
      bytes->append(reinterpret_cast<const char*>(data), size);
    } else if (auto* blob = static_cast<Blob*>(
                   WrapperStore::ToScriptWrappable(part, &kBlobWrapperTypeInfo))) {
      bytes->append(blob->bytes());
    } else {
      std::string s;
      if (!bindings::ToDOMString(ac, part, &s))
        return false;
      *bytes += s;
    }
    return true;
  });
}

namespace custom {

void TextEncoder_encode_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "TextEncoder", "encode"};
  v8::Isolate* isolate = info.GetIsolate();
  if (!bindings::ToImpl<TextEncoder>(info.Holder()))
    return bindings::ThrowIllegalInvocation(isolate);
  // This stays empty when the argument is omitted or undefined, and the result is then an array of
  // length zero.
  std::string input;
  ArgContext ac{isolate, &ctx, 1};
  if (info.Length() > 0 && !info[0]->IsUndefined() &&
      !bindings::ToDOMString(ac, info[0], &input))
    return;
  info.GetReturnValue().Set(NewUint8Array(isolate, input));
}

// Writes into the caller's array instead of allocating one, and returns an object telling how much
// of the source was used and how many bytes were filled.
void TextEncoder_encodeInto_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "TextEncoder", "encodeInto"};
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (!bindings::ToImpl<TextEncoder>(info.Holder()))
    return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 2)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 2, info.Length());
  v8::Local<v8::String> source;
  // The conversion can run script through toString, so the destination's address and length are
  // read only after it. When it fails, as for a Symbol, an exception is already pending and
  // returning is enough.
  if (!info[0]->ToString(context).ToLocal(&source))
    return;
  // Only a real Uint8Array passes; a DataView, a Uint8ClampedArray or a bare ArrayBuffer is
  // refused.
  if (!info[1]->IsUint8Array()) {
    ArgContext ac{isolate, &ctx, 2};
    return bindings::ThrowArgumentTypeError(ac, "Uint8Array");
  }
  auto dest = info[1].As<v8::Uint8Array>();
  // Writing begins at the view's own start, so for an array made by subarray(2) on a whole buffer
  // the first byte goes to buffer index 2.
  char* out = static_cast<char*>(dest->Buffer()->Data()) + dest->ByteOffset();
  // `read` counts UTF-16 units and `written` counts bytes, so the two differ outside ASCII. With
  // "aé€" and 4 bytes of room, "a" takes 1 and "é" takes 2; "€" needs 3 and is left out, giving
  // read 2 and written 3. The flags keep a terminating zero out of the array and the count, and
  // turn a lone surrogate into the replacement character.
  int read = 0;
  // Only whole characters are written.
  int written = source->WriteUtf8(isolate, out, static_cast<int>(dest->ByteLength()),
                                  &read,
                                  v8::String::NO_NULL_TERMINATION |
                                      v8::String::REPLACE_INVALID_UTF8);
  v8::Local<v8::Object> result = v8::Object::New(isolate);
  result->Set(context, bindings::V8AtomicString(isolate, "read"),
              v8::Integer::New(isolate, read)).Check();
  result->Set(context, bindings::V8AtomicString(isolate, "written"),
              v8::Integer::New(isolate, written)).Check();
  info.GetReturnValue().Set(result);
}

void TextDecoder_decode_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "TextDecoder", "decode"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* decoder = bindings::ToImpl<TextDecoder>(info.Holder());
  if (!decoder)
    return bindings::ThrowIllegalInvocation(isolate);
  // With an omitted or undefined argument these values stand and Decode is still called, with no
  // bytes. Any other value that is not a buffer or view is a type error.
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (info.Length() > 0 && !info[0]->IsUndefined() &&
      !BufferSourceBytes(info[0], &data, &size)) {
    ArgContext ac{isolate, &ctx, 1};
    return bindings::ThrowArgumentTypeError(ac, "(ArrayBuffer or ArrayBufferView)");
  }
  // A second argument that is not an object is ignored, which leaves this false.
  bool stream = false;
  if (info.Length() > 1 && info[1]->IsObject()) {
    v8::Local<v8::Value> v;
    ArgContext ac{isolate, &ctx, 2, "stream", "TextDecodeOptions"};
    if (!bindings::DictionaryGet(ac, info[1], "stream", &v))
      return;
    // BooleanValue cannot throw and maps undefined to false, so an absent member means the same as
    // no options.
    stream = v->BooleanValue(isolate);
  }
  ExceptionState es;
  std::string text = decoder->Decode(data, size, stream, es);
  // The text is returned only if decoding raised nothing; otherwise script sees the exception and
  // no partial result.
  if (bindings::ReportException(isolate, ctx, es))
    return;
  info.GetReturnValue().Set(bindings::V8String(isolate, text));
}

// Accepts nothing, another URLSearchParams, a sequence of pairs, a record or a query string. The
// order of the tests matters: a URLSearchParams is itself an object and has to be recognised
// before the general object branch. Functions are kept out of that branch and are converted to
// strings.
void URLSearchParams_Constructor(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "URLSearchParams"))
    return;
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "URLSearchParams", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  ArgContext ac{isolate, &ctx, 1};
  scoped_refptr<URLSearchParams> params;
  // Turning an omitted argument into undefined lets the tests below treat both alike.
  v8::Local<v8::Value> init =
      info.Length() > 0 ? info[0] : v8::Undefined(isolate).As<v8::Value>();
  if (init->IsUndefined() || init->IsNull()) {
    params = URLSearchParams::Create(std::string());
  } else if (auto* other = static_cast<URLSearchParams*>(WrapperStore::ToScriptWrappable(
                 init, &kURLSearchParamsWrapperTypeInfo))) {
    // The pairs are taken straight from the other object, without running its script-visible
    // iterator.
    params = URLSearchParams::Create(other->pairs());
  } else if (init->IsObject() && !init->IsFunction()) {
    URLSearchParams::Pairs pairs;
    v8::Local<v8::Value> iterator;
    // Reading the property can run a getter that throws; the exception is then already pending.
    if (!init.As<v8::Object>()->Get(context, v8::Symbol::GetIterator(isolate)).ToLocal(&iterator))
      return;
    // The presence of an iterator separates the two forms: an array or a Map goes this way, while
    // a plain object such as {a: 1} is read as a record.
    if (!iterator->IsUndefined()) {
      // A sequence of pairs.
      bool ok = bindings::ForEachInSequence(ac, init, [&](v8::Local<v8::Value> item) {
        // Each item is walked as a sequence of its own. [["a", "1"], ["a", "2"]] appends two
        // pairs, and the repeated name is kept.
        std::vector<std::string> pair;
        if (!bindings::ForEachInSequence(ac, item, [&](v8::Local<v8::Value> part) {
              std::string s;
              if (!bindings::ToDOMString(ac, part, &s))
                return false;
              pair.push_back(std::move(s));
              return true;
            }))
          return false;
        // The length is tested after the inner walk, so all parts of an item have been converted
        // by then. Both ["a"] and ["a", "1", "2"] throw here and end the outer walk.
        if (pair.size() != 2) {
          bindings::ThrowTypeError(isolate, bindings::ErrorPrefix(ctx) +
                                                "Sequence initializer must only "
                                                "contain pair elements");
          return false;
        }
        pairs.emplace_back(pair[0], pair[1]);
        return true;
      });
      if (!ok)
        return;
    } else {
      // A record of string keys.
      v8::Local<v8::Array> keys;
      // This yields own enumerable properties with string keys; inherited and symbol-keyed ones
      // are left out. {a: 1, b: "x"} becomes the pairs ("a", "1") and ("b", "x").
      if (!init.As<v8::Object>()->GetOwnPropertyNames(context).ToLocal(&keys))
        return;
      for (uint32_t i = 0; i < keys->Length(); ++i) {
        v8::Local<v8::Value> key, value;
        std::string k, v;
        // The chain stops at the first failure. The value is fetched with the original key, before
        // that key is turned into a string, and a getter that throws ends the constructor with no
        // object set up.
        if (!keys->Get(context, i).ToLocal(&key) ||
            !init.As<v8::Object>()->Get(context, key).ToLocal(&value) ||
            !bindings::ToDOMString(ac, key, &k) ||
            !bindings::ToDOMString(ac, value, &v))
          return;
        pairs.emplace_back(k, v);
      }
    }
    params = URLSearchParams::Create(std::move(pairs));
  } else {
    // Remaining values, including numbers and booleans, are converted to a string and passed on
    // whole; splitting it into pairs is left to Create.
    std::string query;
    if (!bindings::ToDOMString(ac, init, &query))
      return;
    params = URLSearchParams::Create(query);
  }
  bindings::AssociateWithThis(info, params.get(),
                              &kURLSearchParamsWrapperTypeInfo);
}

// Adds the iteration functions to the template. Both are instantiated with the same pairs
// accessor, so iterators and forEach draw on the same list.
void URLSearchParams_Install(v8::Isolate* isolate,
                             v8::Local<v8::FunctionTemplate> templ) {
  pair_iterable::Install(
      isolate, templ,
      pair_iterable::Iterate<URLSearchParams, &URLSearchParams::pairs>,
      pair_iterable::ForEachOf<URLSearchParams, &URLSearchParams::pairs,
                               kURLSearchParamsName>);
}

// Parts are converted before the options are looked at, so an error in the parts is the one script
// sees when both are bad.
void Blob_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "Blob"))
    return;
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "Blob", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  std::string bytes;
  ArgContext ac{isolate, &ctx, 1};
  // Omitted or undefined parts make an empty Blob. A null is not skipped and goes to the sequence
  // conversion.
  if (info.Length() > 0 && !info[0]->IsUndefined() &&
      !BlobPartsToBytes(ac, info[0], &bytes))
    return;
  std::string type;
  if (info.Length() > 1 && info[1]->IsObject()) {
    v8::Local<v8::Value> v;
    // A separate context is used so that a failure here refers to the `type` member of the second
    // argument, not to the parts.
    ArgContext oc{isolate, &ctx, 2, "type", "BlobPropertyBag"};
    if (!bindings::DictionaryGet(oc, info[1], "type", &v))
      return;
    // Without the undefined test, a missing member would be converted like any other value and the
    // type would become the text "undefined".
    if (!v->IsUndefined() && !bindings::ToDOMString(oc, v, &type))
      return;
  }
  scoped_refptr<Blob> blob = Blob::Create(std::move(bytes), type);
  bindings::AssociateWithThis(info, blob.get(), &kBlobWrapperTypeInfo);
}

void Blob_text_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* blob = bindings::ToImpl<Blob>(info.Holder());
  if (!blob)
    return bindings::ThrowIllegalInvocation(isolate);
  // UTF-8, with invalid bytes replaced.
  IgnoreException es;
  // A new decoder for each call means no state carries over from an earlier one. Passing false for
  // streaming makes this the final chunk, so an incomplete character at the end is dealt with now
  // and not held back.
  scoped_refptr<TextDecoder> decoder = TextDecoder::Create("utf-8", {}, es);
  std::string_view bytes = blob->bytes();
  std::string text = decoder->Decode(reinterpret_cast<const uint8_t*>(bytes.data()),
                                     bytes.size(), false, es);
  // The text is ready by this point, so the promise is created already resolved.
  info.GetReturnValue().Set(bindings::ResolvedPromise(isolate, bindings::V8String(isolate, text)));
}

void Blob_arrayBuffer_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* blob = bindings::ToImpl<Blob>(info.Holder());
  if (!blob)
    return bindings::ThrowIllegalInvocation(isolate);
  // Each call makes a fresh copy, so script can write to the buffer it receives without changing
  // the Blob. Only the buffer is returned; the view around it is dropped.
  info.GetReturnValue().Set(bindings::ResolvedPromise(isolate, NewUint8Array(isolate, blob->bytes())->Buffer()));
}

// The ports are gathered first, then the message is serialized, and only then is anything posted.
// A failure in either of the first two steps returns with nothing sent.
void MessagePort_postMessage_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "MessagePort", "postMessage"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* port = bindings::ToImpl<MessagePort>(info.Holder());
  if (!port)
    return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  std::vector<scoped_refptr<MessagePort>> ports;
  // The second argument has two forms: an array is the transfer list itself, and any other object
  // is read as options with a `transfer` member. [p] and {transfer: [p]} therefore give the same
  // list.
  if (info.Length() > 1 && !info[1]->IsUndefined()) {
    ArgContext ac{isolate, &ctx, 2};
    v8::Local<v8::Value> transfer = info[1];
    if (transfer->IsObject() && !transfer->IsArray()) {
      ArgContext oc{isolate, &ctx, 2, "transfer", "StructuredSerializeOptions"};
      // `transfer` is both the object read and the place for the result, so from here on it holds
      // the member. If that is undefined, the list stays empty.
      if (!bindings::DictionaryGet(oc, transfer, "transfer", &transfer))
        return;
    }
    if (!transfer->IsUndefined() &&
        !bindings::ForEachInSequence(ac, transfer, [&](v8::Local<v8::Value> item) {
          MessagePort* p = nullptr;
          if (!bindings::ToInterface(ac, item, &kMessagePortWrapperTypeInfo, false, &p))
            return false;
          // Storing the pointer in a scoped_refptr takes a reference, which holds the port while
          // the message is serialized.
          ports.emplace_back(p);
          return true;
        }))
      return;
  }
  std::vector<uint8_t> bytes;
  // Serializing can run script through getters on the message; the port list is already complete
  // by then and is not affected.
  if (!bindings::SerializeValue(isolate, info[0], ctx, &bytes))
    return;
  ExceptionState es;
  // The bytes and the ports travel as separate arguments, and both are moved, so neither may be
  // used after this call.
  port->PostMessage(std::move(bytes), std::move(ports), es);
  bindings::ReportException(isolate, ctx, es);
}

}  // namespace custom
}  // namespace blink
