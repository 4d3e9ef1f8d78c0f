// The native half of the Web Serial API: calls on the frame's serial
// service and the bytes of open ports through data pipes. The script half
// (serial_script.cc) makes the web's objects, promises and streams from
// these callbacks; nothing here is reachable by the page directly.
#include "blink/renderer/modules/serial/serial_bindings.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/unguessable_token.h"
#include "blink/bindings/v8_custom.h"
#include "blink/renderer/bindings/core/script_half.h"
#include "blink/renderer/modules/native_values.h"
#include "blink/renderer/modules/script_reply.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/navigator.h"
#include "blink/renderer/core/script/run_in_context.h"
#include "blink/renderer/core/streams/streams_bindings.h"
#include "blink/renderer/modules/serial/serial_host.h"
#include "blink/renderer/modules/serial/serial_script.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/system/data_pipe.h"
#include "mojo/public/cpp/system/simple_watcher.h"

namespace blink {

namespace {

// Lets script drive serial ports through callback-style functions. InstallSerial hands the script
// half a native object whose functions find the frame's SerialHost, call its service and answer
// through a ScriptReply, with null, false, an empty list or nothing when there is no service. Open
// wraps a successfully opened port in a Connection, owned by a script object whose methods find it
// again through internal field 0. A Connection moves bytes through one data pipe per direction,
// holding at most one waiting read and one waiting write, and its watchers resume these when a
// pipe changes. Listen separately forwards port arrivals and departures.
const char* const kGlobals[] = {"Serial", "SerialPort"};

// InstallSerial and Navigator_serial_Getter both pass this half, so the exports the getter asks
// for are those of the script named here. The two must keep using the same one.
const bindings::ScriptHalf kSerialHalf = {"serial", kSerialScript, "kestrune:serial-native",
                                          "kestrune:serial"};

// Room for what a port sends while the page is not reading.
constexpr uint32_t kPipeCapacity = 256 * 1024;

using Values = ScriptReply::Values;

using Reply = ScriptReply;


// Looks the host up afresh on each call, because a window can lose its frame or client while its
// script still runs. Null when any link is absent, so callers must check.
SerialHost* HostOf(v8::Isolate* isolate) {
  LocalDOMWindow* window = bindings::CurrentWindow(isolate);
  LocalFrame* frame = window ? window->frame() : nullptr;
  return frame && frame->client() ? frame->client()->GetSerialHost() : nullptr;
}

// Null both when there is no host and when the host has no service. The native functions treat the
// two alike.
mojom::SerialService* ServiceOf(v8::Isolate* isolate) {
  SerialHost* host = HostOf(isolate);
  return host ? host->service() : nullptr;
}

// Builds the record the script half keeps as `info`. The token travels as a string, which the
// script uses as its map key and passes back to open and forget, where TokenOf parses it.
v8::Local<v8::Value> PortInfoToV8(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                  const mojom::SerialPortInfo& port) {
  v8::Local<v8::Object> object = v8::Object::New(isolate);
  object->Set(context, bindings::V8String(isolate, "token"),
              bindings::V8String(isolate, port.token.ToString()))
      .Check();
  // An id the port lacks is left off rather than set to 0, since getInfo() in the script half
  // tests for undefined to decide whether to report it.
  if (port.has_usb_vendor_id)
    object->Set(context, bindings::V8String(isolate, "usbVendorId"),
                v8::Integer::NewFromUnsigned(isolate, port.usb_vendor_id))
        .Check();
  if (port.has_usb_product_id)
    object->Set(context, bindings::V8String(isolate, "usbProductId"),
                v8::Integer::NewFromUnsigned(isolate, port.usb_product_id))
        .Check();
  return object;
}

// Gives nullopt for a value that is not a string as well as for a string that does not parse as a
// token, so callers have one failure to handle.
std::optional<base::UnguessableToken> TokenOf(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  if (!value->IsString()) return std::nullopt;
  return base::UnguessableToken::DeserializeFromString(bindings::ToStdString(isolate, value));
}

// One open port: its interface and, while the page reads or writes, the
// pipes of each direction.
class Connection {
 public:
  // Takes over the remote end made in Open. No pipe exists until StartReading or StartWriting, so
  // a read before then is answered with null and a non-empty write with false.
  explicit Connection(mojo::PendingRemote<device::mojom::SerialPort> port)
      : port_(std::move(port)) {}

  // Finds the Connection that NewConnectionObject stored in internal field 0. A receiver without
  // internal fields gives null, as reading a field that does not exist is a fatal error in V8.
  static Connection* From(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Local<v8::Object> self = info.This();
    if (self->InternalFieldCount() < 1) return nullptr;
    return static_cast<Connection*>(self->GetAlignedPointerFromInternalField(0));
  }

  // A fresh pipe from the device; what an earlier one held is gone.
  void StartReading() {
    // The watcher is tied to the old pipe's handle. Cancelling it makes IsWatching() false, so the
    // next WaitReadable registers on the new handle.
    read_watcher_.Cancel();
    pending_read_.reset();
    mojo::ScopedDataPipeProducerHandle producer;
    if (mojo::CreateDataPipe(kPipeCapacity, producer, readable_) != MOJO_RESULT_OK) return;
    // The port gets the producer end and this object keeps the consumer end, so bytes flow from
    // device to page without a call per chunk.
    if (port_.is_bound()) port_->StartReading(std::move(producer));
  }

  void StartWriting() {
    write_watcher_.Cancel();
    // A write still waiting on the old pipe is answered false here, before its producer handle is
    // replaced and its remaining bytes lose their destination.
    FinishWrite(false);
    mojo::ScopedDataPipeConsumerHandle consumer;
    if (mojo::CreateDataPipe(kPipeCapacity, writable_, consumer) != MOJO_RESULT_OK) return;
    if (port_.is_bound()) port_->StartWriting(std::move(consumer));
  }

  // `reply` gets a Uint8Array of at most `max` bytes, or null at the end.
  void Read(uint32_t max, std::shared_ptr<Reply> reply) {
    pending_read_ = std::move(reply);
    // Keeps the limit at 1 or more. A limit of 0 would ask the pipe for no bytes, and TryRead
    // takes an empty result as the end of the stream.
    read_max_ = max ? max : 1;
    TryRead();
  }

  // Serves both the page's cancel and the end of data found by TryRead. The handle is dropped
  // before the reply runs, so a later Read finds no valid pipe and gets null at once. The script
  // half tells the two cases apart with its own `cancelled` flag.
  void CancelRead() {
    read_watcher_.Cancel();
    readable_.reset();
    // Moving the reply out empties pending_read_ before script runs, so a second CancelRead, such
    // as the one in Close, finds nothing and the function is not called twice.
    if (auto reply = std::move(pending_read_))
      reply->Run([](v8::Isolate* isolate, v8::Local<v8::Context>) {
        return Values{v8::Null(isolate)};
      });
  }

  // `reply` gets true once all of `data` is in the pipe, false when the
  // port stopped taking it.
  void Write(std::vector<uint8_t> data, std::shared_ptr<Reply> reply) {
    // There is room for one waiting write, so an earlier one is answered false before its data and
    // reply are overwritten.
    FinishWrite(false);
    write_data_ = std::move(data);
    write_offset_ = 0;
    pending_write_ = std::move(reply);
    TryWrite();
  }

  // Ends the writing direction; `reply` runs once the port has sent what
  // was written.
  void EndWrite(std::shared_ptr<Reply> reply, bool drain) {
    // The watcher goes first so that it cannot call TryWrite for a pipe that is about to be
    // closed.
    write_watcher_.Cancel();
    FinishWrite(false);
    // Closing the producer end is what tells the port that no more bytes follow. It comes before
    // Drain so that the port can reach the end of the pipe.
    writable_.reset();
    // The stream's abort() passes drain as false and is answered without waiting for the port; its
    // close() passes true and waits for Drain.
    if (!drain || !port_.is_bound()) {
      reply->Run(NoValues);
      return;
    }
    port_->Drain(base::BindOnce(
        [](std::shared_ptr<Reply> reply) {
          reply->Run(NoValues);
        },
        reply));
  }

  // Ends both directions before asking the port to close: a waiting read gets null and a waiting
  // write gets false, so neither is left hanging on a closed port. `reply` runs last, once the
  // port confirms, or at once if no port is bound.
  void Close(std::shared_ptr<Reply> reply) {
    CancelRead();
    write_watcher_.Cancel();
    FinishWrite(false);
    writable_.reset();
    if (!port_.is_bound()) {
      reply->Run(NoValues);
      return;
    }
    device::mojom::SerialPort* port = port_.get();
    port->Close(base::BindOnce(
        [](std::shared_ptr<Reply> reply) {
          reply->Run(NoValues);
        },
        reply));
  }

  // Null for an unbound remote, because calling through one is not allowed. The signal functions
  // turn that null into a failure answer.
  device::mojom::SerialPort* port() { return port_.is_bound() ? port_.get() : nullptr; }

 private:
  // Runs from Read and again from the watcher. While a read is waiting, each path either answers
  // it or arms the watcher. With 1000 bytes in the pipe and a limit of 255, the page gets 255 and
  // the other 745 stay for the next read.
  void TryRead() {
    if (!pending_read_) return;
    if (!readable_.is_valid()) {
      CancelRead();
      return;
    }
    uint32_t available = 0;
    // The query flag reports how many bytes are there without taking any, so the buffer can be
    // sized before the real read.
    MojoResult result = readable_->ReadData(nullptr, &available, MOJO_READ_DATA_FLAG_QUERY);
    if (result == MOJO_RESULT_OK && available == 0) {
      // Nothing now: either more comes, or the port's end closed.
      uint32_t one = 1;
      char probe;
      // A count of 0 looks the same for an idle port and a closed one. Peeking tells them apart
      // without consuming anything: it fails with FAILED_PRECONDITION only when the producer is
      // gone and no bytes are left.
      result = readable_->ReadData(&probe, &one, MOJO_READ_DATA_FLAG_PEEK);
      if (result == MOJO_RESULT_FAILED_PRECONDITION) {
        CancelRead();
        return;
      }
      // Also covers a byte that arrived between the query and the peek: the pipe is then already
      // readable, and ArmOrNotify brings TryRead back for it.
      WaitReadable();
      return;
    }
    if (result != MOJO_RESULT_OK) {
      if (result == MOJO_RESULT_SHOULD_WAIT) {
        WaitReadable();
      } else {
        CancelRead();
      }
      return;
    }
    // The smaller of what is there and what was asked for. A read does not wait to fill its limit,
    // so short device messages reach the page promptly.
    const uint32_t wanted = std::min(available, read_max_);
    auto bytes = std::make_shared<std::vector<uint8_t>>(wanted);
    uint32_t got = wanted;
    result = readable_->ReadData(bytes->data(), &got, MOJO_READ_DATA_FLAG_NONE);
    if (result != MOJO_RESULT_OK || got == 0) {
      if (result == MOJO_RESULT_SHOULD_WAIT)
        WaitReadable();
      else
        CancelRead();
      return;
    }
    // The pipe may hand over fewer bytes than the buffer was sized for, so it is trimmed to the
    // true count and the page sees no trailing zeros.
    bytes->resize(got);
    // pending_read_ is emptied before the reply runs, so a new read begun from within that script
    // call is not mistaken for this one or wiped afterwards.
    auto reply = std::move(pending_read_);
    // The bytes sit behind a shared_ptr because Make is a std::function, which needs a copyable
    // callable. Copying the lambda then does not copy the data.
    reply->Run([bytes](v8::Isolate* isolate, v8::Local<v8::Context>) {
      std::unique_ptr<v8::BackingStore> store =
          v8::ArrayBuffer::NewBackingStore(isolate, bytes->size());
      if (!bytes->empty()) std::memcpy(store->Data(), bytes->data(), bytes->size());
      v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, std::move(store));
      return Values{v8::Uint8Array::New(buffer, 0, bytes->size())};
    });
  }

  // Registers the handle once, then arms for a single notification. With manual arming the watcher
  // stays quiet after it fires, so this must be called again for each further wait.
  void WaitReadable() {
    if (!read_watcher_.IsWatching()) {
      read_watcher_.Watch(
          readable_.get(), MOJO_HANDLE_SIGNAL_READABLE | MOJO_HANDLE_SIGNAL_PEER_CLOSED,
          base::BindRepeating([](Connection* self, MojoResult) { self->TryRead(); },
                              base::Unretained(this)));
    }
    // If the pipe became readable or closed before arming, a plain arm would fail and the wake-up
    // would be lost. This form schedules the callback instead.
    read_watcher_.ArmOrNotify();
  }

  // Writes until everything is in the pipe or the pipe is full. For 307200 bytes and an empty pipe
  // of 262144, the first pass can take 262144; the next must wait, and when the port has read
  // some, the watcher resumes from write_offset_ with the remaining 45056. Empty data skips the
  // loop and is answered true.
  void TryWrite() {
    if (!pending_write_) return;
    while (write_offset_ < write_data_.size()) {
      if (!writable_.is_valid()) {
        FinishWrite(false);
        return;
      }
      // WriteData uses this both ways: it goes in as the bytes on offer and comes back as the
      // bytes accepted, which may be fewer.
      uint32_t count = static_cast<uint32_t>(write_data_.size() - write_offset_);
      const MojoResult result = writable_->WriteData(write_data_.data() + write_offset_, &count,
                                                     MOJO_WRITE_DATA_FLAG_NONE);
      // A full pipe is not a failure. The data and the reply stay in place, and the watcher calls
      // back when there is room or the port's end closes.
      if (result == MOJO_RESULT_SHOULD_WAIT) {
        if (!write_watcher_.IsWatching()) {
          write_watcher_.Watch(
              writable_.get(), MOJO_HANDLE_SIGNAL_WRITABLE | MOJO_HANDLE_SIGNAL_PEER_CLOSED,
              base::BindRepeating([](Connection* self, MojoResult) { self->TryWrite(); },
                                  base::Unretained(this)));
        }
        write_watcher_.ArmOrNotify();
        return;
      }
      // Any other result, such as a closed consumer end, means the rest cannot be delivered. The
      // answer is false even if earlier bytes went through.
      if (result != MOJO_RESULT_OK) {
        FinishWrite(false);
        return;
      }
      write_offset_ += count;
    }
    FinishWrite(true);
  }

  // The one place where a write is answered. Data and offset are reset and the reply moved out
  // before script runs, so a write begun from that call starts from clean state. With nothing
  // waiting it just resets, which is why other methods can call it freely.
  void FinishWrite(bool ok) {
    write_data_.clear();
    write_offset_ = 0;
    if (auto reply = std::move(pending_write_))
      reply->Run([ok](v8::Isolate* isolate, v8::Local<v8::Context>) {
        return Values{v8::Boolean::New(isolate, ok)};
      });
  }

  mojo::Remote<device::mojom::SerialPort> port_;
  mojo::ScopedDataPipeConsumerHandle readable_;
  mojo::ScopedDataPipeProducerHandle writable_;
  // Declared after the pipe handles, so both watchers are destroyed before the handles they watch.
  // Manual arming keeps them from firing when no read or write is waiting.
  mojo::SimpleWatcher read_watcher_{base::Location("Connection", __FILE__, __LINE__),
                                    mojo::SimpleWatcher::ArmingPolicy::MANUAL};
  mojo::SimpleWatcher write_watcher_{base::Location("Connection", __FILE__, __LINE__),
                                     mojo::SimpleWatcher::ArmingPolicy::MANUAL};
  // Set while a read waits for bytes and null otherwise. TryRead uses it to tell whether there is
  // anything to do.
  std::shared_ptr<Reply> pending_read_;
  uint32_t read_max_ = 1;
  std::shared_ptr<Reply> pending_write_;
  std::vector<uint8_t> write_data_;
  // Bytes of write_data_ before this index are already in the pipe. It never passes the size of
  // write_data_.
  size_t write_offset_ = 0;
};

// connection.startReading() / startWriting()
void ConnectionStartReading(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (Connection* c = Connection::From(info)) c->StartReading();
}
void ConnectionStartWriting(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (Connection* c = Connection::From(info)) c->StartWriting();
}
// connection.read(max, done)
void ConnectionRead(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Connection* c = Connection::From(info);
  if (!c) return;
  // Anything but a number counts as 1.
  const double max = info[0]->IsNumber() ? info[0].As<v8::Number>()->Value() : 1;
  // Clamping comes before the cast because converting an out-of-range double to uint32_t is
  // undefined. 0.5 becomes 1 and 1e12 becomes 16777216. NaN becomes 1, since both comparisons with
  // it are false and std::max then keeps its first argument; swapping the arguments would change
  // that.
  c->Read(static_cast<uint32_t>(std::max(1.0, std::min(max, 16.0 * 1024 * 1024))),
          MakeScriptReply(info, 1));
}
void ConnectionCancelRead(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (Connection* c = Connection::From(info)) c->CancelRead();
}
// connection.write(view, done)
void ConnectionWrite(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Connection* c = Connection::From(info);
  if (!c) return;
  std::vector<uint8_t> data;
  if (info[0]->IsArrayBufferView()) {
    v8::Local<v8::ArrayBufferView> view = info[0].As<v8::ArrayBufferView>();
    data.resize(view->ByteLength());
    // The bytes are copied because a write may wait for room in the pipe after this call returns,
    // while the page is free to change its buffer. CopyContents honours the view's offset, so only
    // the viewed part is taken.
    if (!data.empty()) view->CopyContents(data.data(), data.size());
  } else if (info[0]->IsArrayBuffer()) {
    std::shared_ptr<v8::BackingStore> store = info[0].As<v8::ArrayBuffer>()->GetBackingStore();
    const uint8_t* bytes = static_cast<const uint8_t*>(store->Data());
    data.assign(bytes, bytes + store->ByteLength());
  }
  c->Write(std::move(data), MakeScriptReply(info, 1));
}
// connection.endWrite(drain, done)
void ConnectionEndWrite(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (Connection* c = Connection::From(info))
    c->EndWrite(MakeScriptReply(info, 1), info[0]->BooleanValue(info.GetIsolate()));
}
// connection.close(done)
void ConnectionClose(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (Connection* c = Connection::From(info)) c->Close(MakeScriptReply(info, 0));
}
// connection.getSignals(done): done(signals or null)
void ConnectionGetSignals(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Connection* c = Connection::From(info);
  // Made before the check so that script gets its null, and its promise settles, even when there
  // is no port to ask.
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 0);
  if (!c || !c->port()) {
    reply->Run([](v8::Isolate* isolate, v8::Local<v8::Context>) { return Values{v8::Null(isolate)}; });
    return;
  }
  c->port()->GetControlSignals(base::BindOnce(
      [](std::shared_ptr<Reply> reply, device::mojom::SerialPortControlSignalsPtr signals) {
        // Capturing by reference relies on Run using the lambda before it returns, as `signals`
        // lives only as long as this callback.
        reply->Run([&](v8::Isolate* isolate, v8::Local<v8::Context> context) {
          if (!signals) return Values{v8::Null(isolate)};
          v8::Local<v8::Object> object = v8::Object::New(isolate);
          auto set = [&](const char* key, bool value) {
            object->Set(context, bindings::V8String(isolate, key), v8::Boolean::New(isolate, value))
                .Check();
          };
          set("dataCarrierDetect", signals->dcd);
          set("clearToSend", signals->cts);
          set("ringIndicator", signals->ri);
          set("dataSetReady", signals->dsr);
          return Values{object};
        });
      },
      reply));
}
// connection.setSignals({dtr, rts, brk} with booleans or undefined, done)
void ConnectionSetSignals(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  Connection* c = Connection::From(info);
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 1);
  auto signals = std::make_unique<device::mojom::SerialHostControlSignals>();
  if (info[0]->IsObject()) {
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    // Marks a signal as given only when it is a real boolean. For {dtr: true, rts: undefined, brk:
    // undefined} only has_dtr and dtr are set, so the port can tell "leave it alone" from "set it
    // to false".
    auto read = [&](const char* key, bool* has, bool* value) {
      v8::Local<v8::Value> v;
      if (info[0].As<v8::Object>()->Get(context, bindings::V8String(isolate, key)).ToLocal(&v) &&
          v->IsBoolean()) {
        *has = true;
        *value = v->BooleanValue(isolate);
      }
    };
    read("dtr", &signals->has_dtr, &signals->dtr);
    read("rts", &signals->has_rts, &signals->rts);
    read("brk", &signals->has_brk, &signals->brk);
  }
  // False makes the script half reject with a NetworkError, the same outcome as when the port
  // itself refuses.
  if (!c || !c->port()) {
    reply->Run([](v8::Isolate* isolate, v8::Local<v8::Context>) {
      return Values{v8::False(isolate)};
    });
    return;
  }
  c->port()->SetControlSignals(
      std::move(signals), base::BindOnce(
                              [](std::shared_ptr<Reply> reply, bool ok) {
                                reply->Run([ok](v8::Isolate* isolate, v8::Local<v8::Context>) {
                                  return Values{v8::Boolean::New(isolate, ok)};
                                });
                              },
                              reply));
}

// The returned object owns the Connection. When script lets go of it, the Connection is deleted
// along with its pipes, watchers and remote. These names are the ones the script half calls on
// `connection`.
v8::Local<v8::Object> NewConnectionObject(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                          std::unique_ptr<Connection> connection) {
  return NewOwningObject(isolate, context,
                         {
                             {"startReading", ConnectionStartReading},
                             {"startWriting", ConnectionStartWriting},
                             {"read", ConnectionRead},
                             {"cancelRead", ConnectionCancelRead},
                             {"write", ConnectionWrite},
                             {"endWrite", ConnectionEndWrite},
                             {"close", ConnectionClose},
                             {"getSignals", ConnectionGetSignals},
                             {"setSignals", ConnectionSetSignals},
                         },
                         std::move(connection));
}

// native.getPorts(done): done(array of port records)
void GetPorts(const v8::FunctionCallbackInfo<v8::Value>& info) {
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 0);
  mojom::SerialService* service = ServiceOf(info.GetIsolate());
  if (!service) {
    // An empty list rather than null, because the script half maps over the answer without
    // checking it.
    reply->Run([](v8::Isolate* isolate, v8::Local<v8::Context>) {
      return Values{v8::Array::New(isolate)};
    });
    return;
  }
  service->GetPorts(base::BindOnce(
      [](std::shared_ptr<Reply> reply, std::vector<mojom::SerialPortInfoPtr> ports) {
        reply->Run([&](v8::Isolate* isolate, v8::Local<v8::Context> context) {
          v8::Local<v8::Array> list = v8::Array::New(isolate);
          uint32_t index = 0;
          for (const auto& port : ports) {
            // The index moves on only for entries that are kept, so null ones leave no holes: [A,
            // null, B] becomes a list of two with B at 1.
            if (port) list->Set(context, index++, PortInfoToV8(isolate, context, *port)).Check();
          }
          return Values{list};
        });
      },
      reply));
}

// native.requestPort(filters, done): done(port record or null). The
// script half has checked the filters.
void RequestPort(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 1);
  std::vector<mojom::SerialPortFilterPtr> filters;
  if (info[0]->IsArray()) {
    v8::Local<v8::Array> list = info[0].As<v8::Array>();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    for (uint32_t i = 0; i < list->Length(); ++i) {
      v8::Local<v8::Value> entry;
      if (!list->Get(context, i).ToLocal(&entry)) return;
      auto filter = std::make_unique<mojom::SerialPortFilter>();
      // The has_ flag separates an absent id from an id of 0. The script half has already masked
      // ids to 16 bits, so the cast loses nothing: 4660 stays 4660.
      if (std::optional<double> vendor = NumberOf(isolate, entry, "usbVendorId")) {
        filter->has_vendor_id = true;
        filter->vendor_id = static_cast<uint16_t>(*vendor);
      }
      if (std::optional<double> product = NumberOf(isolate, entry, "usbProductId")) {
        filter->has_product_id = true;
        filter->product_id = static_cast<uint16_t>(*product);
      }
      filters.push_back(std::move(filter));
    }
  }
  mojom::SerialService* service = ServiceOf(isolate);
  if (!service) {
    // The script half turns null into a NotFoundError, so a frame without a service looks to the
    // page like a chooser closed without a choice.
    reply->Run([](v8::Isolate* isolate, v8::Local<v8::Context>) { return Values{v8::Null(isolate)}; });
    return;
  }
  service->RequestPort(
      std::move(filters),
      base::BindOnce(
          [](std::shared_ptr<Reply> reply, mojom::SerialPortInfoPtr port) {
            reply->Run([&](v8::Isolate* isolate, v8::Local<v8::Context> context) {
              // The cast gives both branches of the conditional the same type,
              // v8::Local<v8::Value>.
              return Values{port ? PortInfoToV8(isolate, context, *port)
                                 : v8::Null(isolate).As<v8::Value>()};
            });
          },
          reply));
}

// native.open(token, {baudRate, dataBits, stopBits, parity, hardwareFlow},
// done): done(connection or null). The script half has checked the
// options.
void Open(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 2);
  std::optional<base::UnguessableToken> token = TokenOf(isolate, info[0]);
  mojom::SerialService* service = ServiceOf(isolate);
  // A bad token is answered just like a missing service. The script half then sets the port back
  // to closed and rejects with a NetworkError, so open() can be tried again.
  if (!token || !service) {
    reply->Run([](v8::Isolate* isolate, v8::Local<v8::Context>) { return Values{v8::Null(isolate)}; });
    return;
  }
  auto options = std::make_unique<device::mojom::SerialConnectionOptions>();
  // The fallbacks apply only if a member is missing; the script half sends all five. Its rate has
  // been through `>>> 0`, so it fits in 32 bits.
  options->bitrate = static_cast<uint32_t>(NumberOf(isolate, info[1], "baudRate").value_or(9600));
  options->data_bits = static_cast<uint8_t>(NumberOf(isolate, info[1], "dataBits").value_or(8));
  options->stop_bits = static_cast<uint8_t>(NumberOf(isolate, info[1], "stopBits").value_or(1));
  const int parity = static_cast<int>(NumberOf(isolate, info[1], "parity").value_or(0));
  // The numbers must match the PARITY table in the script half: 1 is even, 2 is odd, and anything
  // else means none.
  options->parity = parity == 1   ? device::mojom::SerialParity::kEven
                    : parity == 2 ? device::mojom::SerialParity::kOdd
                                  : device::mojom::SerialParity::kNone;
  options->cts_flow_control = NumberOf(isolate, info[1], "hardwareFlow").value_or(0) != 0;
  mojo::PendingRemote<device::mojom::SerialPort> port;
  // Makes both ends of the port's message pipe up front. The service gets the receiver, while the
  // remote waits inside the reply callback until the outcome is known.
  mojo::PendingReceiver<device::mojom::SerialPort> receiver = port.InitWithNewPipeAndPassReceiver();
  service->OpenPort(
      *token, std::move(options), std::move(receiver),
      base::BindOnce(
          [](std::shared_ptr<Reply> reply, mojo::PendingRemote<device::mojom::SerialPort> port,
             bool success) {
            reply->Run([&](v8::Isolate* isolate, v8::Local<v8::Context> context) {
              // On failure no Connection is made, and the unused remote is closed when this
              // callback is destroyed.
              if (!success) return Values{v8::Null(isolate)};
              return Values{
                  NewConnectionObject(isolate, context, std::make_unique<Connection>(std::move(port)))};
            });
          },
          reply, std::move(port)));
}

// native.forget(token, done)
void Forget(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 1);
  std::optional<base::UnguessableToken> token = TokenOf(isolate, info[0]);
  mojom::SerialService* service = ServiceOf(isolate);
  // Done is reported even when there was nothing to forget, so forget() in the script half still
  // resolves.
  if (!token || !service) {
    reply->Run(NoValues);
    return;
  }
  service->ForgetPort(*token, DoneReply(reply));
}

// native.streams(): the engine's own stream classes.
void Streams(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Local<v8::Object> exports;
  // The script half takes ReadableStream and WritableStream from here rather than from the global
  // object, so a page that replaces those globals does not change how ports stream.
  if (StreamsExports(info.GetIsolate()->GetCurrentContext()).ToLocal(&exports))
    info.GetReturnValue().Set(exports);
}

// The ports' comings and goings for one context's script half. It lives
// as long as the frame's host does (a context whose frame navigated away
// hears nothing: its reports find the context gone).
class PortListener : public HostListener<SerialHost> {
 public:
  using HostListener::HostListener;

  // Each report carries a full record, because the port may be one this context has not seen; the
  // script half then makes a SerialPort for it on connect. It also drops reports that repeat the
  // known state.
  void OnPortConnectedStateChanged(const mojom::SerialPortInfo& port, bool connected) override {
    reply_.Run([&](v8::Isolate* isolate, v8::Local<v8::Context> context) {
      return Values{PortInfoToV8(isolate, context, port), v8::Boolean::New(isolate, connected)};
    });
  }

  // Leave() deletes this object, so nothing may touch it afterwards.
  void OnSerialHostGone() override { Leave(); }

 private:
  // Private, so a listener cannot be put on the stack or deleted from outside. Leave() frees it
  // with `delete this`, which needs it to come from `new`.
  ~PortListener() override = default;
};

// native.listen(fn): fn hears (port, connected) from now on.
void Listen(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  SerialHost* host = HostOf(isolate);
  if (!host || !info[0]->IsFunction()) return;
  // No pointer is kept here because the constructor registers the listener with the host, and it
  // frees itself when the host goes. A second call adds a second listener rather than replacing
  // the first.
  new PortListener(isolate, info[0], host);
}

}  // namespace

// The names in this table are the `native` members the script half uses, and those in kGlobals
// match classes it returns. Renaming one means changing both sides.
void InstallSerial(v8::Local<v8::Context> context) {
  InstallNativeHalf(context, kSerialHalf,
                    {
                        {"getPorts", GetPorts},
                        {"requestPort", RequestPort},
                        {"open", Open},
                        {"forget", Forget},
                        {"listen", Listen},
                        {"streams", Streams},
                    },
                    kGlobals, std::size(kGlobals));
}

namespace custom {

void Navigator_serial_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // "serial" here is the key of the ready-made object in what the script half returns, next to the
  // Serial and SerialPort classes.
  ReturnNavigatorExport(info, kSerialHalf, "serial");
}

}  // namespace custom

}  // namespace blink
