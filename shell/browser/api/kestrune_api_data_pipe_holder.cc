/*
 * Lets script read a body that sits behind a mojo data pipe getter. A DataPipeHolder takes a clone
 * of the element's getter and registers itself under a string id, by which From() finds it while
 * it lives. ReadAll() moves the getter into a DataPipeReader, which learns the size first, then
 * collects the bytes in memory and settles the promise with a Buffer or an error. Because of that
 * move a holder can be read only once.
 */
#include "shell/browser/api/kestrune_api_data_pipe_holder.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/memory/weak_ptr.h"
#include "base/no_destructor.h"
#include "base/strings/string_number_conversions.h"
#include "mojo/public/cpp/system/data_pipe.h"
#include "node_buffer.h"
#include "mojo/public/cpp/system/simple_watcher.h"
#include "shell/common/gin_helper/promise.h"
#include "shell/common/node_includes.h"

namespace kestrune::api {

namespace {

// id -> holder, for the holders still alive. Every holder lives on the
// thread of the isolate that owns it (the UI thread), as does this map.
std::map<std::string, DataPipeHolder*>& AllHolders() {
  // NoDestructor keeps the map until the process ends, so a holder destroyed late can still erase
  // itself.
  static base::NoDestructor<std::map<std::string, DataPipeHolder*>> holders;
  return *holders;
}

int g_next_id = 0;

constexpr char kReadError[] = "Could not get blob data";

// Reads one body out of its getter into a Buffer; owns itself until the
// promise is settled.
class DataPipeReader {
 public:
  DataPipeReader(gin_helper::Promise<v8::Local<v8::Value>> promise,
                 mojo::Remote<network::mojom::DataPipeGetter> getter)
      : promise_(std::move(promise)),
        getter_(std::move(getter)),
        watcher_(FROM_HERE, mojo::SimpleWatcher::ArmingPolicy::MANUAL) {
    mojo::ScopedDataPipeProducerHandle producer;
    CHECK_EQ(MOJO_RESULT_OK,
             mojo::CreateDataPipe(nullptr, producer, consumer_));
    // A getter that goes away without answering would leave the promise
    // pending for good.
    getter_.set_disconnect_handler(base::BindOnce(
        &DataPipeReader::Fail, weak_factory_.GetWeakPtr()));
    getter_->Read(std::move(producer),
                  base::BindOnce(&DataPipeReader::OnSize,
                                 weak_factory_.GetWeakPtr()));
    // With manual arming this only registers the callback. Nothing is read until OnSize() has
    // sized the buffer and armed the watcher.
    watcher_.Watch(consumer_.get(), MOJO_HANDLE_SIGNAL_READABLE,
                   base::BindRepeating(&DataPipeReader::OnReadable,
                                       weak_factory_.GetWeakPtr()));
  }

 private:
  void OnSize(int32_t status, uint64_t size) {
    if (status != 0) return Fail();
    // From here on the pipe tells how the body ends.
    getter_.set_disconnect_handler(base::OnceClosure());
    buffer_.resize(size);
    remaining_ = size;
    // An empty body is already complete; waiting for data would end in a failure once the writer
    // closes the pipe.
    if (remaining_ == 0) return Succeed();
    watcher_.ArmOrNotify();
  }

  void OnReadable(MojoResult result) {
    // A writer that closes the pipe early ends up here: bytes are still missing, but the pipe can
    // never become readable again.
    if (result != MOJO_RESULT_OK) return Fail();
    // ReadData() counts in 32 bits. With 5368709120 bytes left it is asked for 4294967295, and
    // later rounds fetch the rest. On return `count` is the number of bytes really read.
    uint32_t count = static_cast<uint32_t>(
        std::min<uint64_t>(remaining_, UINT32_MAX));
    result = consumer_->ReadData(buffer_.data() + head_, &count,
                                 MOJO_READ_DATA_FLAG_NONE);
    if (result == MOJO_RESULT_SHOULD_WAIT) return watcher_.ArmOrNotify();
    if (result != MOJO_RESULT_OK) return Fail();
    head_ += count;
    remaining_ -= count;
    if (remaining_ == 0) return Succeed();
    // One arming gives one notification, so it is renewed after each partial read.
    watcher_.ArmOrNotify();
  }

  void Succeed() {
    v8::Isolate* isolate = promise_.isolate();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Object> buffer;
    if (node::Buffer::Copy(isolate, reinterpret_cast<char*>(buffer_.data()),
                           buffer_.size())
            .ToLocal(&buffer)) {
      promise_.Resolve(buffer);
    } else {
      promise_.RejectWithErrorMessage(kReadError);
    }
    watcher_.Cancel();
    // No member may be touched after this, which is why the callers return at once.
    delete this;
  }

  void Fail() {
    promise_.RejectWithErrorMessage(kReadError);
    delete this;
  }

  gin_helper::Promise<v8::Local<v8::Value>> promise_;
  mojo::Remote<network::mojom::DataPipeGetter> getter_;
  mojo::ScopedDataPipeConsumerHandle consumer_;
  // Declared after `consumer_`, so that the watch ends before the handle it watches is closed.
  mojo::SimpleWatcher watcher_;
  std::vector<uint8_t> buffer_;
  size_t head_ = 0;
  uint64_t remaining_ = 0;
  // The last member is destroyed first, which invalidates the callbacks' weak pointers before the
  // other members go.
  base::WeakPtrFactory<DataPipeReader> weak_factory_{this};
};

}  // namespace

gin::WrapperInfo DataPipeHolder::kWrapperInfo = {gin::kEmbedderNativeGin};

DataPipeHolder::DataPipeHolder(network::DataElement& element)
    : id_(base::NumberToString(++g_next_id)) {
  auto& data_pipe = element.As<network::DataElementDataPipe>();
  // The element keeps a getter of its own: the holder gets a clone.
  mojo::Remote<network::mojom::DataPipeGetter> getter(
      data_pipe.ReleaseDataPipeGetter());
  // Releasing took the getter out of the element, so the element is rebuilt around it after the
  // clone. If none was bound, the holder has none either and ReadAll() rejects.
  if (getter.is_bound()) {
    getter->Clone(data_pipe_getter_.BindNewPipeAndPassReceiver());
    data_pipe = network::DataElementDataPipe(getter.Unbind());
  }
  AllHolders()[id_] = this;
}

DataPipeHolder::~DataPipeHolder() {
  // The map holds bare pointers; an entry left behind would let From() return a dead holder.
  AllHolders().erase(id_);
}

// static
gin::Handle<DataPipeHolder> DataPipeHolder::Create(
    v8::Isolate* isolate,
    network::DataElement& element) {
  return gin::CreateHandle(isolate, new DataPipeHolder(element));
}

// static
gin::Handle<DataPipeHolder> DataPipeHolder::From(v8::Isolate* isolate,
                                                 const std::string& id) {
  auto it = AllHolders().find(id);
  // An unknown id and a holder already gone look the same: the caller gets an empty handle.
  if (it == AllHolders().end())
    return gin::Handle<DataPipeHolder>();
  return gin::CreateHandle(isolate, it->second);
}

v8::Local<v8::Promise> DataPipeHolder::ReadAll(v8::Isolate* isolate) {
  gin_helper::Promise<v8::Local<v8::Value>> promise(isolate);
  // Taken now, because the promise itself is moved into the reader below.
  v8::Local<v8::Promise> handle = promise.GetHandle();
  // Also the case on a second call, as the first one moved the getter away.
  if (!data_pipe_getter_.is_bound()) {
    promise.RejectWithErrorMessage(kReadError);
    return handle;
  }
  // No pointer is kept: the reader deletes itself once it has settled the promise.
  new DataPipeReader(std::move(promise), std::move(data_pipe_getter_));
  return handle;
}

const char* DataPipeHolder::GetTypeName() {
  return "DataPipeHolder";
}

}  // namespace kestrune::api
