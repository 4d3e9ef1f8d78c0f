// The native half of the stream classes: zlib codecs for
// CompressionStream and DecompressionStream. The rest lives in the script
// half, run on first use of any of the classes.
#include "blink/renderer/core/streams/streams_bindings.h"

#include <zlib.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "blink/bindings/v8_custom.h"
#include "blink/renderer/bindings/core/script_half.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/core/fileapi/blob.h"
#include "blink/renderer/core/streams/streams_script.h"

namespace blink {

namespace {

// Each name matches a property of the object that the script half returns. That object also holds
// `fromBody` and `fromBlob`, which are left out here and are looked up by the native functions
// below.
const char* const kGlobals[] = {
    "ReadableStream",
    "ReadableStreamDefaultReader",
    "ReadableStreamDefaultController",
    "ReadableByteStreamController",
    "ReadableStreamBYOBReader",
    "ReadableStreamBYOBRequest",
    "WritableStream",
    "WritableStreamDefaultWriter",
    "WritableStreamDefaultController",
    "TransformStream",
    "TransformStreamDefaultController",
    "ByteLengthQueuingStrategy",
    "CountQueuingStrategy",
    "CompressionStream",
    "DecompressionStream",
    "TextEncoderStream",
    "TextDecoderStream",
};

// Output comes in pieces of at most this size, so that one small input
// that inflates a lot reaches the page as several chunks.
constexpr size_t kOutputPiece = 64 * 1024;

// One zlib stream in one direction. Lives as long as its script object.
class Codec {
 public:
  // The zeroed struct makes zlib use its default allocator and start with no input. If the setup
  // fails, `ok_` stays false and the failure is reported by the first Run, not here.
  Codec(int window_bits, bool inflate) : inflate_(inflate) {
    std::memset(&z_, 0, sizeof(z_));
    ok_ = (inflate ? inflateInit2(&z_, window_bits)
                   : deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8,
                                  Z_DEFAULT_STRATEGY)) == Z_OK;
  }
  // The state must be released by the call that matches its init, and only if that init succeeded.
  ~Codec() {
    if (!ok_) return;
    if (inflate_)
      inflateEnd(&z_);
    else
      deflateEnd(&z_);
  }
  // A copy would share zlib's internal state with the first object, and both destructors would
  // release it.
  Codec(const Codec&) = delete;
  Codec& operator=(const Codec&) = delete;

  // Runs `input` through; `finish` at the end of the input. Fills
  // `pieces`; false with `error` set when the data is bad.
  bool Run(const uint8_t* input, size_t size, bool finish,
           std::vector<std::vector<uint8_t>>* pieces, std::string* error) {
    if (!ok_) {
      *error = "The compression stream could not be set up";
      return false;
    }
    // The end marker was already seen in an earlier call. A further empty chunk or the final call
    // is fine and yields no pieces, but more bytes are an error.
    if (ended_) {
      if (size > 0) {
        *error = "Junk found after the end of the compressed data";
        return false;
      }
      return true;
    }
    // The cast is needed where zlib declares next_in without const; zlib only reads from it.
    z_.next_in = const_cast<Bytef*>(input);
    z_.avail_in = static_cast<uInt>(size);
    // Each pass offers zlib a fresh, empty piece and goes on while the last one came back full or
    // input remains. Input that inflates to 150000 bytes gives pieces of 65536, 65536 and 18928.
    // After output of exactly 65536 bytes one more pass produces nothing and ends the loop without
    // adding a piece.
    for (;;) {
      std::vector<uint8_t> piece(kOutputPiece);
      z_.next_out = piece.data();
      z_.avail_out = static_cast<uInt>(piece.size());
      int result;
      if (inflate_) {
        result = inflate(&z_, Z_NO_FLUSH);
        // Z_BUF_ERROR is not among the failures: it only says that no progress was possible, which
        // is normal when a chunk ends in the middle of the data. A request for a preset dictionary
        // counts as bad data, because there is no way to supply one.
        if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR) {
          *error = "The compressed data is not valid";
          return false;
        }
      } else {
        // Without `finish`, zlib may hold the input back, so a push can succeed with no output.
        // With Z_FINISH the loop repeats the call, as zlib requires, until Z_STREAM_END says the
        // trailer is written.
        result = deflate(&z_, finish ? Z_FINISH : Z_NO_FLUSH);
      }
      size_t produced = piece.size() - z_.avail_out;
      // An empty piece is dropped, so the page is never handed a chunk of zero bytes.
      if (produced) {
        piece.resize(produced);
        pieces->push_back(std::move(piece));
      }
      if (result == Z_STREAM_END) {
        ended_ = true;
        // Bytes left after the end marker make the whole call fail, including a second gzip member
        // appended to the first. RunCodec then throws, and the pieces gathered in this call are
        // not delivered.
        if (inflate_ && z_.avail_in > 0) {
          *error = "Junk found after the end of the compressed data";
          return false;
        }
        break;
      }
      // No progress possible: all input taken and room left over.
      if (z_.avail_out > 0 && z_.avail_in == 0) break;
      if (result == Z_BUF_ERROR && z_.avail_in == 0) break;
    }
    // Input that stopped before the end marker is an error, and so is input that never came at
    // all: an empty compressed stream is not valid data.
    if (inflate_ && finish && !ended_) {
      *error = "The compressed data ended too early";
      return false;
    }
    return true;
  }

 private:
  z_stream z_;
  bool inflate_;
  bool ok_ = false;
  // Set once zlib reports Z_STREAM_END; from then on Run does not call zlib again.
  bool ended_ = false;
};

// Ties a codec to its script object. The handle is weak, so it does not keep the object alive, and
// HolderGone frees both the codec and the holder.
struct CodecHolder {
  Codec* codec;
  v8::Global<v8::Object> handle;
};

// Runs when the script object has been collected. V8 requires the weak handle to be reset in this
// callback, and that has to come before the holder containing it is deleted.
void HolderGone(const v8::WeakCallbackInfo<CodecHolder>& data) {
  CodecHolder* holder = data.GetParameter();
  holder->handle.Reset();
  delete holder->codec;
  delete holder;
}

Codec* CodecOf(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Local<v8::Object> self = info.This();
  if (self->InternalFieldCount() < 1) return nullptr;
  return static_cast<Codec*>(self->GetAlignedPointerFromInternalField(0));
}

// codec.push(view) / codec.finish(): an array of Uint8Arrays.
void RunCodec(const v8::FunctionCallbackInfo<v8::Value>& info, bool finish) {
  v8::Isolate* isolate = info.GetIsolate();
  Codec* codec = CodecOf(info);
  if (!codec) return;
  std::vector<uint8_t> input;
  // A finish call takes no argument and runs with empty input, so only a push checks and copies a
  // chunk.
  if (!finish) {
    if (!info[0]->IsArrayBufferView()) {
      bindings::ThrowTypeError(isolate, "The chunk is not an ArrayBuffer or ArrayBufferView");
      return;
    }
    v8::Local<v8::ArrayBufferView> view = info[0].As<v8::ArrayBufferView>();
    // Copies just the bytes the view covers, not its whole buffer, so zlib works on memory that
    // script cannot change or detach.
    input.resize(view->ByteLength());
    if (!input.empty()) view->CopyContents(input.data(), input.size());
  }
  std::vector<std::vector<uint8_t>> pieces;
  std::string error;
  // On failure the pieces made so far are discarded and the caller sees only the TypeError.
  if (!codec->Run(input.data(), input.size(), finish, &pieces, &error)) {
    bindings::ThrowTypeError(isolate, error);
    return;
  }
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Array> out = v8::Array::New(isolate, static_cast<int>(pieces.size()));
  // Every piece gets a buffer of its own, filled by a copy, so a page can transfer or detach one
  // chunk without touching the others.
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::unique_ptr<v8::BackingStore> store =
        v8::ArrayBuffer::NewBackingStore(isolate, pieces[i].size());
    std::memcpy(store->Data(), pieces[i].data(), pieces[i].size());
    v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, std::move(store));
    // If storing the element fails, an exception is pending already, and returning lets it reach
    // the script.
    if (out->Set(context, static_cast<uint32_t>(i),
                 v8::Uint8Array::New(buffer, 0, pieces[i].size()))
            .IsNothing())
      return;
  }
  info.GetReturnValue().Set(out);
}

void CodecPush(const v8::FunctionCallbackInfo<v8::Value>& info) { RunCodec(info, false); }
void CodecFinish(const v8::FunctionCallbackInfo<v8::Value>& info) { RunCodec(info, true); }

// native.codec(format, inflate): a codec object for "gzip", "deflate" or
// "deflate-raw"; the script half has checked the format.
void NewCodec(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  std::string format = bindings::ToStdString(isolate, info[0]);
  // zlib reads the wrapper format out of this number. The 15 stands for the largest window, 2^15 =
  // 32768 bytes; adding 16 selects the gzip header and trailer, plain 15 the zlib wrapper, and a
  // negative value raw deflate data with neither header nor checksum.
  int window_bits;
  if (format == "gzip")
    window_bits = 15 + 16;
  else if (format == "deflate")
    window_bits = 15;
  else if (format == "deflate-raw")
    window_bits = -15;
  else {
    bindings::ThrowTypeError(isolate, "Unsupported compression format: '" + format + "'");
    return;
  }
  v8::Local<v8::ObjectTemplate> shape = v8::ObjectTemplate::New(isolate);
  // Must be set before the instance is made, as the codec pointer is stored in this field and
  // CodecOf reads it back on each call.
  shape->SetInternalFieldCount(1);
  shape->Set(isolate, "push", v8::FunctionTemplate::New(isolate, CodecPush));
  shape->Set(isolate, "finish", v8::FunctionTemplate::New(isolate, CodecFinish));
  v8::Local<v8::Object> object;
  if (!shape->NewInstance(context).ToLocal(&object)) return;
  // Allocated only once the script object exists, so the early return above has nothing to free.
  // From here on the object's lifetime decides the codec's.
  auto* holder = new CodecHolder{new Codec(window_bits, info[1]->BooleanValue(isolate)), {}};
  object->SetAlignedPointerInInternalField(0, holder->codec);
  holder->handle.Reset(isolate, object);
  // With kParameter the callback receives the holder itself, so it can free the codec without
  // looking at the object, which is gone by then.
  holder->handle.SetWeak(holder, &HolderGone, v8::WeakCallbackType::kParameter);
  info.GetReturnValue().Set(object);
}

// native.transfer(buffer): a new ArrayBuffer over `buffer`'s memory, with
// `buffer` detached; a copy when it cannot be detached (wasm memory).
void TransferBuffer(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1 || !info[0]->IsArrayBuffer()) {
    bindings::ThrowTypeError(isolate, "The value is not an ArrayBuffer");
    return;
  }
  v8::Local<v8::ArrayBuffer> buffer = info[0].As<v8::ArrayBuffer>();
  // Taken before the detach: the shared pointer keeps the memory alive while `buffer` lets go of
  // it, and the new ArrayBuffer then takes it over without copying.
  std::shared_ptr<v8::BackingStore> store = buffer->GetBackingStore();
  if (buffer->IsDetachable()) {
    buffer->Detach();
    info.GetReturnValue().Set(v8::ArrayBuffer::New(isolate, std::move(store)));
    return;
  }
  // Here the source buffer stays attached, so the caller's buffer and the result are separate
  // memory from now on.
  v8::Local<v8::ArrayBuffer> copy = v8::ArrayBuffer::New(isolate, store->ByteLength());
  // An empty buffer may have no data pointer, and memcpy must not be given a null one even for
  // zero bytes.
  if (store->ByteLength())
    std::memcpy(copy->Data(), store->Data(), store->ByteLength());
  info.GetReturnValue().Set(copy);
}

// Used both for installing and for every later lookup of exports, so all of them refer to the same
// script half.
const bindings::ScriptHalf kStreamsHalf = {"streams", kStreamsScript, "kestrune:streams-native",
                                            "kestrune:streams"};

}  // namespace

// Builds the `native` object that the script half receives, with `codec` for the compression
// classes and `transfer` for taking over the buffers of byte streams. If either function cannot be
// made, it returns before anything is installed.
void InstallStreams(v8::Local<v8::Context> context) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::HandleScope scope(isolate);
  v8::Context::Scope context_scope(context);
  v8::Local<v8::Object> native = v8::Object::New(isolate);
  v8::Local<v8::Function> codec;
  if (!v8::Function::New(context, NewCodec).ToLocal(&codec)) return;
  native->Set(context, bindings::V8String(isolate, "codec"), codec).Check();
  v8::Local<v8::Function> transfer;
  if (!v8::Function::New(context, TransferBuffer).ToLocal(&transfer)) return;
  native->Set(context, bindings::V8String(isolate, "transfer"), transfer).Check();
  // The body streams of fetch were a class of their own; these replace
  // them.
  bindings::InstallScriptHalf(context, kStreamsHalf, native, kGlobals, std::size(kGlobals));
}

// The handle is empty when the exports cannot be had, so callers must test it before use.
v8::MaybeLocal<v8::Object> StreamsExports(v8::Local<v8::Context> context) {
  return bindings::ScriptHalfExports(context, kStreamsHalf);
}

// Calls the script half's `fromBody`, which remembers the stream it made for each body in a weak
// map; that is why repeated calls give the same object.
v8::Local<v8::Value> WrapBodyStream(v8::Local<v8::Context> context,
                                    v8::Local<v8::Value> body_stream) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::EscapableHandleScope scope(isolate);
  v8::Context::Scope context_scope(context);
  v8::Local<v8::Object> exports;
  v8::Local<v8::Value> from_body;
  v8::Local<v8::Value> wrapped;
  // Each step relies on the one before, and a failure at any of them falls back to the native
  // stream.
  if (!bindings::ScriptHalfExports(context, kStreamsHalf).ToLocal(&exports) ||
      !exports->Get(context, bindings::V8String(isolate, "fromBody")).ToLocal(&from_body) ||
      !from_body->IsFunction() ||
      !from_body.As<v8::Function>()
           ->Call(context, v8::Undefined(isolate), 1, &body_stream)
           .ToLocal(&wrapped))
    return scope.Escape(body_stream);
  // The result has to be escaped, because handles made in this scope die with it.
  return scope.Escape(wrapped);
}

namespace custom {

void Blob_stream_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  // Checks that the receiver really wraps a Blob before anything else uses it.
  if (!bindings::ToImpl<Blob>(info.Holder())) return bindings::ThrowIllegalInvocation(isolate);
  // Uses the context the blob was made in, not the caller's, so a blob from another frame returns
  // a stream of that frame's classes.
  v8::Local<v8::Context> context = info.Holder()->GetCreationContextChecked();
  v8::Context::Scope context_scope(context);
  v8::Local<v8::Object> exports;
  v8::Local<v8::Value> from_blob;
  v8::Local<v8::Value> blob = info.Holder();
  v8::Local<v8::Value> stream;
  // Leaves the return value unset when a step fails; on success `fromBlob` gives a byte stream
  // that reads the blob only when first pulled.
  if (!bindings::ScriptHalfExports(context, kStreamsHalf).ToLocal(&exports) ||
      !exports->Get(context, bindings::V8String(isolate, "fromBlob")).ToLocal(&from_blob) ||
      !from_blob->IsFunction() ||
      !from_blob.As<v8::Function>()->Call(context, v8::Undefined(isolate), 1, &blob).ToLocal(&stream))
    return;
  info.GetReturnValue().Set(stream);
}

}  // namespace custom

}  // namespace blink
