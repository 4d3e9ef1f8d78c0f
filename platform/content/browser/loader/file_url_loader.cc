/*
 * Streams files and in-memory bodies to URL loader clients through data pipes. A file: request is
 * posted to one shared thread, where the path is resolved and opened, and a self-owned loader then
 * sniffs the type, applies a Range header, sends the head and streams the rest. In-memory bodies
 * skip the file steps and go through a smaller self-owned writer. In both paths the head goes out
 * before the completion, while a failure found before the head is sent gives a completion alone.
 * The loader lives until its client and its receiver are both unbound.
 */
#include "content/public/browser/file_url_loader.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/strings/string_util.h"
#include "base/threading/thread.h"
#include "base/time/time.h"
#include "content/public/browser/self_deleting_url_loader_factory.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/system/data_pipe.h"
#include "mojo/public/cpp/system/data_pipe_producer.h"
#include "net/base/filename_util.h"
#include "net/base/mime_sniffer.h"
#include "net/base/mime_util.h"
#include "net/base/net_errors.h"
#include "net/http/http_byte_range.h"
#include "net/http/http_util.h"

namespace content {

namespace {

// Must hold at least net::kMaxBytesToSniff bytes: Run() puts the sniffed bytes into the empty pipe
// with one write and treats a short write as a failure.
constexpr uint32_t kPipeCapacity = 65536;

// Used for opening the file and for the first read. Failures while streaming do not come through
// here; OnFileWritten() reports them as ERR_FAILED.
int NetErrorForMojoResult(MojoResult result) {
  switch (result) {
    case MOJO_RESULT_NOT_FOUND:
      return net::ERR_FILE_NOT_FOUND;
    case MOJO_RESULT_PERMISSION_DENIED:
      return net::ERR_ACCESS_DENIED;
    case MOJO_RESULT_RESOURCE_EXHAUSTED:
      return net::ERR_INSUFFICIENT_RESOURCES;
    case MOJO_RESULT_ABORTED:
      return net::ERR_ABORTED;
    default:
      return net::ERR_FAILED;
  }
}

// Returns the first match, ignoring ASCII case, so "range" is found as "Range".
std::optional<std::string> FindHeader(const HttpHeaderList& headers,
                                      std::string_view name) {
  for (const network::mojom::HttpHeaderPtr& header : headers) {
    if (base::EqualsCaseInsensitiveASCII(header->name, name))
      return header->value;
  }
  return std::nullopt;
}

// One response being streamed: owns itself until both of its ends are
// closed (the client after completion, the loader when its caller lets go).
class FileRangeLoader : public network::mojom::URLLoader {
 public:
  // The one way to make a loader. It has to be on the heap, since MaybeDeleteSelf() ends it with
  // delete.
  static void Start(network::mojom::URLRequestPtr request,
                    FileRange range,
                    network::mojom::URLResponseHeadPtr head,
                    mojo::PendingReceiver<network::mojom::URLLoader> receiver,
                    mojo::PendingRemote<network::mojom::URLLoaderClient>
                        client) {
    auto* loader = new FileRangeLoader();
    loader->Run(std::move(request), std::move(range), std::move(head),
                std::move(receiver), std::move(client));
  }

  // network::mojom::URLLoader: nothing to follow, prioritize or pause.
  void FollowRedirect(const std::vector<std::string>& removed_headers,
                      std::vector<network::mojom::HttpHeaderPtr>
                          modified_headers) override {}
  void SetPriority(int32_t priority) override {}
  void PauseReadingBodyFromNet() override {}
  void ResumeReadingBodyFromNet() override {}

 private:
  FileRangeLoader() = default;
  ~FileRangeLoader() override = default;

  // Does all the work up to the streaming in one synchronous pass. receiver_ stays bound
  // throughout, because its disconnect handler runs from the loop, so the error paths can report
  // and return without the object being deleted under them.
  void Run(network::mojom::URLRequestPtr request,
           FileRange range,
           network::mojom::URLResponseHeadPtr head,
           mojo::PendingReceiver<network::mojom::URLLoader> receiver,
           mojo::PendingRemote<network::mojom::URLLoaderClient> client) {
    client_.Bind(std::move(client));
    receiver_.Bind(std::move(receiver));
    // Unretained holds because receiver_ is a member: the handler goes away with the object.
    receiver_.set_disconnect_handler(base::BindOnce(
        &FileRangeLoader::OnConnectionError, base::Unretained(this)));

    mojo::ScopedDataPipeProducerHandle producer;
    mojo::ScopedDataPipeConsumerHandle consumer;
    // Checked after the client is bound, so that the failure can be reported to it.
    if (mojo::CreateDataPipe(kPipeCapacity, producer, consumer) !=
        MOJO_RESULT_OK) {
      CompleteWithError(net::ERR_FAILED);
      return;
    }

    // The first bytes, for sniffing; they go into the pipe first.
    auto source = std::make_unique<mojo::FileDataSource>(std::move(range.file));
    // A range shorter than the sniffing limit is read whole. For an empty range the vector is
    // empty and the read is skipped.
    std::vector<char> sniffed(static_cast<size_t>(
        std::min<uint64_t>(net::kMaxBytesToSniff, range.size)));
    mojo::DataPipeProducer::DataSource::ReadResult read;
    // SetRange() takes offsets in the file, while Read() counts from the start of that range.
    source->SetRange(range.offset, range.offset + range.size);
    if (!sniffed.empty())
      read = source->Read(0, base::span<char>(sniffed.data(), sniffed.size()));
    if (read.result != MOJO_RESULT_OK) {
      CompleteWithError(NetErrorForMojoResult(read.result));
      return;
    }
    // A short read leaves fewer bytes here; the streaming below picks up from this size, so
    // nothing is skipped.
    sniffed.resize(read.bytes_read);

    // first and total describe what is still to be sent, counted from range.offset and not from
    // the start of the file.
    uint64_t first = 0;
    uint64_t total = range.size;
    if (std::optional<std::string> header =
            FindHeader(request->headers, "Range")) {
      std::vector<net::HttpByteRange> ranges;
      // Exactly one range is served; a header that does not parse, lists several ranges or lies
      // outside the data fails the load.
      if (!net::HttpUtil::ParseRangeHeader(*header, &ranges) ||
          ranges.size() != 1 ||
          !ranges[0].ComputeBounds(static_cast<int64_t>(range.size))) {
        CompleteWithError(net::ERR_REQUEST_RANGE_NOT_SATISFIABLE);
        return;
      }
      // The last position is inclusive, hence the + 1. With a size of 1000, "bytes=200-299" gives
      // first 200 and total 100, and "bytes=-100" is resolved to 900-999, so first 900 and total
      // 100.
      first = static_cast<uint64_t>(ranges[0].first_byte_position());
      total = static_cast<uint64_t>(ranges[0].last_byte_position()) - first + 1;
    }
    // Recorded before total shrinks by the sniffed part, so the completion reports the full
    // length.
    total_bytes_written_ = total;
    head->content_length = static_cast<int64_t>(std::min<uint64_t>(
        total, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())));

    // Sends the part of the sniffed bytes that was asked for. With 1024 sniffed, first 0 and total
    // 5000, 1024 go in now and 3976 remain; with first 200 and total 100, 100 go in and none
    // remain. A range starting past the sniffed bytes takes nothing from them.
    if (first < sniffed.size()) {
      uint32_t count = static_cast<uint32_t>(
          std::min<uint64_t>(sniffed.size() - first, total));
      const uint32_t wanted = count;
      const MojoResult result = producer->WriteData(
          sniffed.data() + first, &count, MOJO_WRITE_DATA_FLAG_NONE);
      // The head has not been sent yet, so the client sees just a failed completion. A short write
      // comes back as OK and needs a failing result of its own.
      if (result != MOJO_RESULT_OK || count != wanted) {
        OnFileWritten(result == MOJO_RESULT_OK ? MOJO_RESULT_UNKNOWN : result);
        return;
      }
      total -= count;
      // Where the rest starts. If fewer bytes than that were taken, total is already 0 and this
      // value goes unused.
      first = sniffed.size();
    }

    std::string mime_type;
    // The type found from the path wins; the content is looked at when there is none. The sniffed
    // bytes come from the start of the file range, so a request for its middle gets the same type
    // as one for the whole.
    if (!net::GetMimeTypeFromFile(range.path, &mime_type)) {
      std::string sniffed_type;
      net::SniffMimeType(std::string_view(sniffed.data(), sniffed.size()),
                         GURL(request->url), mime_type,
                         net::ForceSniffFileUrlsForHtml::kDisabled,
                         &sniffed_type);
      mime_type = sniffed_type;
      head->did_mime_sniff = true;
    }
    head->mime_type = mime_type;
    // Present when the caller passed a header list, even an empty one; loads through the file
    // factory pass none.
    if (head->headers) {
      auto content_type = std::make_unique<network::mojom::HttpHeader>();
      content_type->name = "Content-Type";
      content_type->value = mime_type;
      head->headers->push_back(std::move(content_type));
    }
    // Takes the head away, so its fields must all be set by now.
    client_->OnReceiveResponse(std::move(head), std::move(consumer));

    // Everything is already in the pipe, or there was nothing to send. The local producer handle
    // closes on return, which ends the body for the reader.
    if (total == 0) {
      OnFileWritten(MOJO_RESULT_OK);
      return;
    }
    // The rest, behind what went in with the sniffed bytes.
    source->SetRange(range.offset + first, range.offset + first + total);
    producer_ = std::make_unique<mojo::DataPipeProducer>(std::move(producer));
    // Finishes later, as the client drains the pipe; producer_ keeps the write going after Run()
    // returns.
    producer_->Write(std::move(source),
                     base::BindOnce(&FileRangeLoader::OnFileWritten,
                                    base::Unretained(this)));
  }

  // Ends the load, whether the streaming ran or Run() calls it directly with producer_ still null.
  // Resetting the producer closes the writing end, so the reader sees the end of the body.
  void OnFileWritten(MojoResult result) {
    producer_.reset();
    auto status = std::make_unique<network::mojom::URLLoaderCompletionStatus>();
    if (result == MOJO_RESULT_OK) {
      status->error_code = net::OK;
      status->encoded_data_length = static_cast<int64_t>(total_bytes_written_);
      status->encoded_body_length = status->encoded_data_length;
      status->decoded_body_length = status->encoded_data_length;
    } else {
      status->error_code = net::ERR_FAILED;
    }
    client_->OnComplete(std::move(status));
    client_.reset();
    // Has to come last, because it may delete this object.
    MaybeDeleteSelf();
  }

  // For failures before the head is sent. Within this class it hides the free function of the same
  // name, which takes a client that is not bound yet.
  void CompleteWithError(int net_error) {
    auto status = std::make_unique<network::mojom::URLLoaderCompletionStatus>();
    status->error_code = net_error;
    client_->OnComplete(std::move(status));
    client_.reset();
    MaybeDeleteSelf();
  }

  // The caller dropping its loader does not stop the transfer: while client_ is bound the object
  // lives on, and OnFileWritten() deletes it.
  void OnConnectionError() {
    receiver_.reset();
    MaybeDeleteSelf();
  }

  // Each end calls this after unbinding itself, so whichever goes second frees the object.
  void MaybeDeleteSelf() {
    if (!receiver_.is_bound() && !client_.is_bound())
      delete this;
  }

  std::unique_ptr<mojo::DataPipeProducer> producer_;
  mojo::Receiver<network::mojom::URLLoader> receiver_{this};
  mojo::Remote<network::mojom::URLLoaderClient> client_;
  // The length to be sent, set before the first write and reported on success.
  uint64_t total_bytes_written_ = 0;
};

// Runs on the file loader thread, since it blocks on the file system and the loader binds its
// pipes to the sequence it starts on.
void StartFileLoad(
    network::mojom::URLRequestPtr request,
    mojo::PendingReceiver<network::mojom::URLLoader> loader,
    mojo::PendingRemote<network::mojom::URLLoaderClient> client,
    std::optional<HttpHeaderList> extra_response_headers) {
  network::mojom::URLResponseHeadPtr head =
      NewResponseHead(std::move(extra_response_headers));
  FileRange range;
  if (!net::FileURLToFilePath(GURL(request->url), &range.path)) {
    CompleteWithError(std::move(client), net::ERR_FAILED);
    return;
  }
  base::File::Info info;
  // A directory is reported as not found, like a missing file.
  if (!base::GetFileInfo(range.path, &info) || info.is_directory) {
    CompleteWithError(std::move(client), net::ERR_FILE_NOT_FOUND);
    return;
  }
  range.file = base::File(range.path, base::File::FLAG_OPEN |
                                          base::File::FLAG_READ);
  if (!range.file.IsValid()) {
    CompleteWithError(
        std::move(client),
        NetErrorForMojoResult(mojo::FileDataSource::ConvertFileErrorToMojoResult(
            range.file.error_details())));
    return;
  }
  // The size is fixed here, so bytes appended to the file later are not served.
  range.size = static_cast<uint64_t>(std::max<int64_t>(0, info.size));
  FileRangeLoader::Start(std::move(request), std::move(range), std::move(head),
                         std::move(loader), std::move(client));
}

// Starts a file: load of a factory's pipe.
void StartFactoryFileLoad(
    network::mojom::URLRequestPtr request,
    mojo::PendingReceiver<network::mojom::URLLoader> loader,
    mojo::PendingRemote<network::mojom::URLLoaderClient> client) {
  CreateFileURLLoaderBypassingSecurityChecks(
      std::move(request), std::move(loader), std::move(client), std::nullopt);
}

}  // namespace

scoped_refptr<base::SequencedTaskRunner> GetFileLoaderTaskRunner() {
  // A thread with a loop of its own, since the loaders' interface ends
  // need one; reads block it only for the time of a read.
  static base::Thread* const thread = [] {
    // Created once, on first use, and not deleted, so the task runner stays usable until the
    // process ends.
    auto* thread = new base::Thread("FileLoader");
    base::Thread::Options options;
    options.message_pump_type = base::MessagePumpType::IO;
    CHECK(thread->StartWithOptions(std::move(options)))
        << "cannot start the file loader thread";
    return thread;
  }();
  return thread->task_runner();
}

// Returns at once; errors too arrive through the client. No check is made that the requester may
// read the file, so that has to be decided before this call.
void CreateFileURLLoaderBypassingSecurityChecks(
    network::mojom::URLRequestPtr request,
    mojo::PendingReceiver<network::mojom::URLLoader> loader,
    mojo::PendingRemote<network::mojom::URLLoaderClient> client,
    std::optional<HttpHeaderList> extra_response_headers) {
  GetFileLoaderTaskRunner()->PostTask(
      FROM_HERE,
      base::BindOnce(&StartFileLoad, std::move(request), std::move(loader),
                     std::move(client), std::move(extra_response_headers)));
}

mojo::PendingRemote<network::mojom::URLLoaderFactory>
CreateFileURLLoaderFactory() {
  return CreateURLLoaderFactoryForFunction(&StartFactoryFileLoad);
}

// Declaring the moves leaves the type without copies, so the open file has one owner on its way
// into the loader.
FileRange::FileRange() = default;
FileRange::FileRange(FileRange&&) = default;
FileRange& FileRange::operator=(FileRange&&) = default;
FileRange::~FileRange() = default;

// Starts on the calling sequence instead of the file thread, so the first read blocks the caller
// and the pipes are bound there.
void ServeFileRange(
    network::mojom::URLRequestPtr request,
    FileRange range,
    network::mojom::URLResponseHeadPtr head,
    mojo::PendingReceiver<network::mojom::URLLoader> loader,
    mojo::PendingRemote<network::mojom::URLLoaderClient> client) {
  FileRangeLoader::Start(std::move(request), std::move(range), std::move(head),
                         std::move(loader), std::move(client));
}

// Both times are the same instant, as there is no network wait to measure. The -1 is a placeholder
// that the loaders replace with the real length.
network::mojom::URLResponseHeadPtr NewResponseHead(
    std::optional<HttpHeaderList> headers) {
  auto head = std::make_unique<network::mojom::URLResponseHead>();
  const int64_t now = base::TimeTicks::Now().since_origin().InMicroseconds();
  head->request_start = now;
  head->response_start = now;
  head->content_length = -1;
  head->headers = std::move(headers);
  return head;
}

namespace {

// Writes a body from memory, then completes; owns itself until then.
class BodyWriter {
 public:
  static void Start(mojo::Remote<network::mojom::URLLoaderClient> client,
                    mojo::ScopedDataPipeProducerHandle producer,
                    std::string bytes) {
    // The size is taken in its own statement, before the bytes are moved into the data source.
    auto* writer = new BodyWriter(std::move(client), std::move(producer), bytes.size());
    writer->producer_.Write(
        std::make_unique<mojo::StringDataSource>(std::move(bytes)),
        base::BindOnce(&BodyWriter::OnWritten, base::Unretained(writer)));
  }

 private:
  BodyWriter(mojo::Remote<network::mojom::URLLoaderClient> client,
             mojo::ScopedDataPipeProducerHandle producer,
             size_t size)
      : client_(std::move(client)), producer_(std::move(producer)), size_(size) {}

  // Lengths are filled in on success alone. Deleting the writer closes the client's pipe after the
  // completion was sent on it, and no member may be touched afterwards.
  void OnWritten(MojoResult result) {
    auto status = std::make_unique<network::mojom::URLLoaderCompletionStatus>();
    status->error_code = result == MOJO_RESULT_OK ? net::OK : net::ERR_FAILED;
    if (result == MOJO_RESULT_OK) {
      status->encoded_data_length = static_cast<int64_t>(size_);
      status->encoded_body_length = status->encoded_data_length;
      status->decoded_body_length = status->encoded_data_length;
    }
    client_->OnComplete(std::move(status));
    delete this;
  }

  mojo::Remote<network::mojom::URLLoaderClient> client_;
  mojo::DataPipeProducer producer_;
  const size_t size_;
};

}  // namespace

void SendResponseWithBody(
    mojo::PendingRemote<network::mojom::URLLoaderClient> client,
    network::mojom::URLResponseHeadPtr head,
    std::string body) {
  mojo::ScopedDataPipeProducerHandle producer;
  mojo::ScopedDataPipeConsumerHandle consumer;
  // The client is still unbound here, so it can be handed on to CompleteWithError().
  if (mojo::CreateDataPipe(1 << 16, producer, consumer) != MOJO_RESULT_OK) {
    CompleteWithError(std::move(client), net::ERR_INSUFFICIENT_RESOURCES);
    return;
  }
  mojo::Remote<network::mojom::URLLoaderClient> remote(std::move(client));
  // The reading end goes out before the writing starts: a body over 65536 bytes does not fit the
  // pipe and needs the client to drain it.
  remote->OnReceiveResponse(std::move(head), std::move(consumer));
  BodyWriter::Start(std::move(remote), std::move(producer), std::move(body));
}

void CompleteWithError(
    mojo::PendingRemote<network::mojom::URLLoaderClient> client,
    int net_error) {
  // The remote closes on return; the completion, sent before that, still reaches the client.
  mojo::Remote<network::mojom::URLLoaderClient> remote(std::move(client));
  auto status = std::make_unique<network::mojom::URLLoaderCompletionStatus>();
  status->error_code = net_error;
  remote->OnComplete(std::move(status));
}

}  // namespace content
