/*
 * Drives a log export through a chain of asynchronous steps. A start checks its arguments, binds
 * an exporter, opens the file on a pool sequence, then gives the exporter one end of a data pipe
 * whose other end drains into the file. A bound exporter_ marks an export in progress, and
 * start_promise_ is settled by whichever step decides the outcome. A stop moves the exporter and
 * its sink into a Stopping record of its own, which leaves the members free for another start.
 * Task replies hold weak pointers, because garbage collection can destroy the object between
 * steps.
 */
#include "shell/browser/api/kestrune_api_net_log.h"

#include <string>
#include <utility>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/functional/bind.h"
#include "base/json/json_writer.h"
#include "base/task/thread_pool.h"
#include "base/values.h"
#include "content/public/browser/storage_partition.h"
#include "gin/arguments.h"
#include "gin/converter.h"
#include "gin/converter_base.h"
#include "gin/handle.h"
#include "gin/object_template_builder.h"
#include "mojo/public/cpp/system/data_pipe.h"
#include "mojo/public/cpp/system/data_pipe_drainer.h"
#include "net/base/net_errors.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/kestrune_version.h"

namespace kestrune::api {

namespace {

// The limit handed to the exporter when the options have no maxFileSize.
constexpr uint64_t kUnlimited = UINT64_MAX;

// Blocks, so it runs on the file sequence. An existing file is truncated. A failure does not give
// null but a File that is not valid, which OnFileOpened tests for.
std::unique_ptr<base::File> OpenLogFile(base::FilePath path) {
  return std::make_unique<base::File>(
      path, base::File::FLAG_CREATE_ALWAYS | base::File::FLAG_WRITE);
}

// Builds the JSON passed to the exporter at the start, in the form {"clientInfo": {...}}, with the
// full command line of this process among its values. Falls back to an empty object if it cannot
// be serialized.
std::string ExtraConstants() {
  base::Value::Dict client;
  client.Set("name", "Kestrune");
  client.Set("version", KESTRUNE_VERSION_STRING);
  client.Set("cl", "");
  client.Set("version_mod", std::string("Kestrune v") + KESTRUNE_VERSION_STRING);
  client.Set("official", "unofficial");
  client.Set("os_type", "Linux");
  client.Set("command_line",
             base::CommandLine::ForCurrentProcess()->GetCommandLineString());
  base::Value::Dict constants;
  constants.Set("clientInfo", std::move(client));
  return base::WriteJson(constants).value_or("{}");
}

}  // namespace

// What the service writes drains into the file, in order, on the file
// sequence; `WhenDone` runs once everything is on disk.
class NetLog::FileSink : public mojo::DataPipeDrainer::Client {
 public:
  // The file is held by a shared pointer because each queued write keeps its own reference:
  // destroying the sink does not pull the file from under writes already posted.
  FileSink(scoped_refptr<base::SequencedTaskRunner> runner,
           std::unique_ptr<base::File> file,
           mojo::ScopedDataPipeConsumerHandle source)
      : runner_(std::move(runner)),
        file_(std::shared_ptr<base::File>(std::move(file))),
        drainer_(std::make_unique<mojo::DataPipeDrainer>(this,
                                                         std::move(source))) {}
  ~FileSink() override = default;

  // The end of the data and the reply to the stop travel separately and may come in either order.
  // Whichever comes second calls Flush: here if the pipe has already ended, otherwise
  // OnDataComplete.
  void WhenDone(base::OnceClosure done) {
    done_ = std::move(done);
    if (complete_)
      Flush();
  }

  void OnDataAvailable(const void* data, size_t num_bytes) override {
    // Copied because the drainer's buffer is only good during this call, while the write happens
    // later on another sequence.
    std::string bytes(static_cast<const char*>(data), num_bytes);
    runner_->PostTask(FROM_HERE,
                      base::BindOnce(
                          [](std::shared_ptr<base::File> file,
                             std::string bytes) {
                            file->WriteAtCurrentPos(bytes.data(),
                                                    static_cast<int>(bytes.size()));
                          },
                          file_, std::move(bytes)));
  }
  void OnDataComplete() override {
    complete_ = true;
    if (done_)
      Flush();
  }

 private:
  void Flush() {
    // The writes before it are done once this reply comes.
    runner_->PostTaskAndReply(
        FROM_HERE,
        base::BindOnce([](std::shared_ptr<base::File> file) { file->Close(); },
                       file_),
        std::move(done_));
  }

  scoped_refptr<base::SequencedTaskRunner> runner_;
  std::shared_ptr<base::File> file_;
  std::unique_ptr<mojo::DataPipeDrainer> drainer_;
  bool complete_ = false;
  base::OnceClosure done_;
};

gin::WrapperInfo NetLog::kWrapperInfo = {gin::kEmbedderNativeGin};

// static
v8::Local<v8::Value> NetLog::Create(v8::Isolate* isolate,
                                    KestruneBrowserContext* browser_context) {
  // gin ties the object's life to its script wrapper and deletes it after the wrapper is
  // collected.
  return gin::CreateHandle(isolate, new NetLog(isolate, browser_context))
      .ToV8();
}

NetLog::NetLog(v8::Isolate* isolate, KestruneBrowserContext* browser_context)
    : isolate_(isolate),
      browser_context_(browser_context),
      file_runner_(base::ThreadPool::CreateSequencedTaskRunner(
          {base::MayBlock()})) {}

// Defined here rather than in the header because destroying the sinks needs the complete FileSink
// type.
NetLog::~NetLog() = default;

NetLog::Stopping::Stopping() = default;
NetLog::Stopping::~Stopping() = default;

gin::ObjectTemplateBuilder NetLog::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  return gin::Wrappable<NetLog>::GetObjectTemplateBuilder(isolate)
      .SetMethod("startLogging", &NetLog::StartLogging)
      .SetMethod("stopLogging", &NetLog::StopLogging)
      .SetProperty("currentlyLogging", &NetLog::IsCurrentlyLogging);
}

const char* NetLog::GetTypeName() {
  return "NetLog";
}

v8::Local<v8::Value> NetLog::StartLogging(gin::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  v8::Local<v8::Value> first = args->PeekNext();
  base::FilePath path;
  // Null passes this check but leaves the path empty, so it gets the TypeError below, as an empty
  // string does. A missing argument or one that is no path, such as a number, gets gin's
  // conversion error instead.
  if (first.IsEmpty() ||
      !(first->IsNull() || gin::ConvertFromV8(isolate, first, &path))) {
    args->ThrowError();
    return v8::Undefined(isolate);
  }
  args->Skip();
  if (path.empty()) {
    args->ThrowTypeError("The first parameter must be a valid string");
    return v8::Undefined(isolate);
  }
  int32_t capture_mode = 0;
  uint64_t max_size = kUnlimited;
  v8::Local<v8::Value> second;
  // A second argument that is not an object is ignored and the defaults stand.
  if (args->GetNext(&second) && second->IsObject()) {
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Object> options = second.As<v8::Object>();
    // Tests for presence, not for a value: {captureMode: undefined} counts as given and is then
    // refused because it is not a string.
    auto has = [&](const char* key) {
      return options->Has(context, gin::StringToV8(isolate, key))
          .FromMaybe(false);
    };
    auto get = [&](const char* key) {
      return options->Get(context, gin::StringToV8(isolate, key))
          .FromMaybe(v8::Local<v8::Value>());
    };
    if (has("captureMode")) {
      v8::Local<v8::Value> value = get("captureMode");
      const std::string mode = !value.IsEmpty() && value->IsString()
                                   ? gin::V8ToString(isolate, value)
                                   : std::string();
      if (mode == "default") {
        capture_mode = 0;
      } else if (mode == "includeSensitive") {
        capture_mode = 1;
      } else if (mode == "everything") {
        capture_mode = 2;
      } else {
        args->ThrowTypeError("Invalid value for captureMode");
        return v8::Undefined(isolate);
      }
    }
    if (has("maxFileSize")) {
      v8::Local<v8::Value> value = get("maxFileSize");
      if (value.IsEmpty() || !value->IsNumber()) {
        args->ThrowTypeError("Invalid value for maxFileSize");
        return v8::Undefined(isolate);
      }
      // Fraction dropped; a negative count wraps to a huge size.
      const double number = value.As<v8::Number>()->Value();
      // For example 2048.9 becomes 2048, and -1 becomes UINT64_MAX, the same as kUnlimited.
      max_size = static_cast<uint64_t>(static_cast<int64_t>(number));
    }
  }
  // Checked after the arguments, so a bad option is reported even while an export runs. This is
  // thrown, not given as a rejected promise.
  if (exporter_.is_bound()) {
    args->ThrowTypeError("There is already a net log running");
    return v8::Undefined(isolate);
  }
  start_promise_.emplace(isolate);
  v8::Local<v8::Promise> handle = start_promise_->GetHandle();
  // Bound before the file is open, so that currentlyLogging is already true and a second start is
  // refused while this one is still waiting.
  browser_context_->GetDefaultStoragePartition()
      ->GetNetworkContext()
      ->CreateNetLogExporter(exporter_.BindNewPipeAndPassReceiver());
  // Unretained holds because the handler lives in exporter_, a member. When StopLogging moves the
  // exporter out, it replaces this handler with its own.
  exporter_.set_disconnect_handler(
      base::BindOnce(&NetLog::OnExporterGone, base::Unretained(this)));
  file_runner_->PostTaskAndReplyWithResult(
      FROM_HERE, base::BindOnce(&OpenLogFile, path),
      base::BindOnce(&NetLog::OnFileOpened, weak_factory_.GetWeakPtr(),
                     capture_mode, max_size, ExtraConstants()));
  return handle;
}

void NetLog::OnFileOpened(int32_t capture_mode, uint64_t max_size,
                          std::string constants,
                          std::unique_ptr<base::File> file) {
  if (!exporter_.is_bound()) {
    // Stopped (or gone) before the file was open: this start never began.
    SettleStart("Failed to start net log exporter");
    return;
  }
  if (!file->IsValid()) {
    // Settled first, then unbound: resetting the exporter does not run its disconnect handler, so
    // nothing else would reject the promise here.
    SettleStart(base::File::ErrorToString(file->error_details()));
    exporter_.reset();
    return;
  }
  // The producer end goes to the exporter and the consumer end to the sink. The pipe buffers 256 *
  // 1024 = 262144 bytes between them.
  mojo::ScopedDataPipeProducerHandle producer;
  mojo::ScopedDataPipeConsumerHandle consumer;
  if (mojo::CreateDataPipe(256 * 1024, producer, consumer) != MOJO_RESULT_OK) {
    SettleStart(net::ErrorToString(net::ERR_INSUFFICIENT_RESOURCES));
    exporter_.reset();
    return;
  }
  // In place before Start, so the pipe has a reader from the first byte on.
  sink_ = std::make_unique<FileSink>(file_runner_, std::move(file),
                                     std::move(consumer));
  exporter_->Start(std::move(producer), constants, capture_mode, max_size,
                   base::BindOnce(&NetLog::OnStartResult,
                                  weak_factory_.GetWeakPtr()));
}

void NetLog::OnStartResult(int32_t net_error) {
  if (net_error == net::OK)
    SettleStart(std::nullopt);
  else
    SettleStart(net::ErrorToString(net_error));
}

// Unbinding allows another start. If the start had already resolved, SettleStart does nothing and
// script sees only that currentlyLogging has turned false.
void NetLog::OnExporterGone() {
  exporter_.reset();
  sink_.reset();
  SettleStart("Failed to start net log exporter");
}

void NetLog::SettleStart(std::optional<std::string> error) {
  if (!start_promise_)
    return;
  // Moved out and the member emptied before settling, so a later call finds no promise and returns
  // at once.
  gin_helper::Promise<void> promise = std::move(*start_promise_);
  start_promise_.reset();
  if (error)
    promise.RejectWithErrorMessage(*error);
  else
    promise.Resolve();
}

v8::Local<v8::Promise> NetLog::StopLogging(gin::Arguments* args) {
  gin_helper::Promise<void> promise(args->isolate());
  v8::Local<v8::Promise> handle = promise.GetHandle();
  // Unlike a start while logging, which throws, a stop without an export rejects its promise.
  if (!exporter_.is_bound()) {
    promise.RejectWithErrorMessage("No net log in progress");
    return handle;
  }
  // The export is handed to the stop: a new one may start at once.
  auto stopping = std::make_unique<Stopping>();
  stopping->exporter = std::move(exporter_);
  exporter_.reset();
  // Null if the file was not open yet. OnStopped then rejects, and OnFileOpened finds no exporter
  // and rejects the start.
  stopping->sink = std::move(sink_);
  stopping->promise.emplace(std::move(promise));
  // The raw pointer stays valid as the vector grows, because the vector holds owning pointers and
  // not the records themselves.
  Stopping* raw = stopping.get();
  stopping_.push_back(std::move(stopping));
  // Replaces OnExporterGone, which would otherwise reset the members of an export started since.
  raw->exporter.set_disconnect_handler(base::BindOnce(
      &NetLog::OnStopped, weak_factory_.GetWeakPtr(), raw, net::ERR_FAILED));
  raw->exporter->Stop("{}", base::BindOnce(&NetLog::OnStopped,
                                           weak_factory_.GetWeakPtr(), raw));
  return handle;
}

void NetLog::OnStopped(Stopping* stopping, int32_t net_error) {
  // Both the reply to Stop and a disconnect lead here; a stop that has been settled is left alone.
  if (!stopping->promise)
    return;
  // Without a sink nothing was written, so even net::OK is turned into ERR_FAILED.
  if (net_error != net::OK || !stopping->sink) {
    stopping->promise->RejectWithErrorMessage(net::ErrorToString(
        net_error != net::OK ? net_error : net::ERR_FAILED));
    stopping->promise.reset();
    DropStoppingSoon(stopping);
    return;
  }
  // Settled once the file holds the whole log.
  stopping->sink->WhenDone(base::BindOnce(
      [](base::WeakPtr<NetLog> self, Stopping* stopping) {
        // Must come before any use of the record: it belongs to the NetLog and is gone with it.
        if (!self)
          return;
        stopping->promise->Resolve();
        stopping->promise.reset();
        self->DropStoppingSoon(stopping);
      },
      weak_factory_.GetWeakPtr(), stopping));
}

void NetLog::DropStoppingSoon(Stopping* stopping) {
  // Not inside the exporter's own dispatch.
  base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](base::WeakPtr<NetLog> self, Stopping* stopping) {
                       if (!self)
                         return;
                       // Found by address, since several stops can be under way and may finish in
                       // any order.
                       std::erase_if(self->stopping_, [&](const auto& s) {
                         return s.get() == stopping;
                       });
                     },
                     weak_factory_.GetWeakPtr(), stopping));
}

}  // namespace kestrune::api
