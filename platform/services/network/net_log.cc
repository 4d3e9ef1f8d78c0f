/*
 * Writes network events as one JSON log into a data pipe for each export. NetLog owns the
 * exporters and passes every event to those that are running, as full or stripped JSON depending
 * on their capture mode. An exporter goes from Start, which writes the constants and opens the
 * event list, through AddEvent to Stop, which closes the JSON. All its text goes through one queue
 * with a single pipe write under way at a time, and the reply to Stop waits for that queue to
 * drain.
 */
#include "services/network/net_log.h"

#include <algorithm>
#include <utility>

#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/time/time.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "net/base/net_errors.h"

namespace network {

namespace {

// Some of the log text, as a data source for the pipe.
class TextSource : public mojo::DataPipeProducer::DataSource {
 public:
  explicit TextSource(std::string text) : text_(std::move(text)) {}
  uint64_t GetLength() const override { return text_.size(); }
  // Copies what fits from `offset` on. At or past the end it returns the default result without
  // computing a length, since size() - offset would wrap around there.
  ReadResult Read(uint64_t offset, base::span<char> buffer) override {
    ReadResult result;
    if (offset >= text_.size())
      return result;
    result.bytes_read = std::min<size_t>(buffer.size(), text_.size() - offset);
    std::copy_n(text_.data() + offset, result.bytes_read, buffer.data());
    return result;
  }

 private:
  const std::string text_;
};

// The event types the log names, in the order of their numbers.
constexpr const char* kEventTypes[] = {
    "REQUEST_ALIVE",          "URL_REQUEST_START_JOB",
    "HTTP_TRANSACTION_SEND_REQUEST_HEADERS",
    "HTTP_TRANSACTION_READ_RESPONSE_HEADERS",
    "URL_REQUEST_REDIRECT_JOB", "AUTH_REQUIRED",
    "URL_REQUEST_JOB_BYTES_READ", "FAILED",
};

// The number is the index in kEventTypes, the same one Start publishes under logEventTypes, so
// readers can map it back to a name. A type missing from the table gives -1.
int EventTypeNumber(const char* type) {
  for (size_t i = 0; i < std::size(kEventTypes); ++i) {
    if (std::string_view(kEventTypes[i]) == type)
      return static_cast<int>(i);
  }
  return -1;
}

double NowMillis() {
  return static_cast<double>(
             (base::TimeTicks::Now() - base::TimeTicks()).InMicroseconds()) /
         1000.0;
}

// Headers ("name: value" strings) with the values of cookies and
// credentials hidden, as the default capture mode writes them.
void StripSensitive(base::Value::Dict& params) {
  base::Value::List* headers = params.FindList("headers");
  if (!headers)
    return;
  for (base::Value& line : *headers) {
    if (!line.is_string())
      continue;
    const std::string& text = line.GetString();
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
      continue;
    std::string name = text.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    if (name == "cookie" || name == "set-cookie" || name == "authorization" ||
        name == "proxy-authorization" || name == "www-authenticate" ||
        name == "proxy-authenticate") {
      // The count covers everything after the colon, the space included: "Cookie: a=1" has 11
      // characters with the colon at 6, so it becomes "Cookie: [4 bytes were stripped]". The name
      // keeps its original case.
      line = base::Value(text.substr(0, colon) + ": [" +
                         std::to_string(text.size() - colon - 1) +
                         " bytes were stripped]");
    }
  }
}

}  // namespace

// One export: the text goes into the pipe bit by bit, one write at a
// time, and stops at the size limit with the log still closed properly.
class NetLogExporter : public mojom::NetLogExporter {
 public:
  NetLogExporter(NetLog* log,
                 mojo::PendingReceiver<mojom::NetLogExporter> receiver)
      : log_(log), receiver_(this, std::move(receiver)) {
    // Remove destroys this exporter, so nothing may touch it afterwards. Unretained is enough
    // because receiver_, which holds the handler, is a member and dies with it.
    receiver_.set_disconnect_handler(base::BindOnce(
        [](NetLogExporter* self) { self->log_->Remove(self); },
        base::Unretained(this)));
  }

  bool started() const { return started_ && !stopped_; }
  int capture_mode() const { return capture_mode_; }

  void Start(mojo::ScopedDataPipeProducerHandle sink,
             const std::string& constants_json, int32_t capture_mode,
             uint64_t max_size, StartCallback callback) override {
    // started_ is never cleared, so an exporter serves one log only, even after Stop.
    if (started_) {
      std::move(callback).Run(net::ERR_UNEXPECTED);
      return;
    }
    std::optional<base::Value::Dict> extra =
        base::JSONReader::ReadDict(constants_json);
    // Checked before any state changes, so a Start refused for its arguments can be tried again.
    if (!sink.is_valid() || !extra) {
      std::move(callback).Run(net::ERR_INVALID_ARGUMENT);
      return;
    }
    started_ = true;
    capture_mode_ = capture_mode;
    max_size_ = max_size;
    producer_ = std::make_unique<mojo::DataPipeProducer>(std::move(sink));
    base::Value::Dict constants;
    base::Value::Dict types;
    for (size_t i = 0; i < std::size(kEventTypes); ++i)
      types.Set(kEventTypes[i], static_cast<int>(i));
    constants.Set("logEventTypes", std::move(types));
    constants.Set("logEventPhase",
                  base::Value::Dict().Set("PHASE_NONE", 0).Set("PHASE_BEGIN", 1)
                      .Set("PHASE_END", 2));
    constants.Set("logSourceType", base::Value::Dict().Set("URL_REQUEST", 1));
    constants.Set("logCaptureMode", capture_mode);
    constants.Set("timeTickOffset", 0);
    // Copied last, so a caller's constant replaces a built-in one of the same key.
    for (auto [key, value] : *extra)
      constants.Set(key, value.Clone());
    // The closing text is kept back from the limit so that a full log
    // still parses; a limit below the constants and the closing text
    // still gets those, the smallest log that parses.
    const std::string head = "{\"constants\":" +
                             base::WriteJson(constants).value_or("{}") +
                             ",\n\"events\": [\n";
    Append(head, /*force=*/true);
    std::move(callback).Run(net::OK);
  }

  void Stop(const std::string& polled_data_json,
            StopCallback callback) override {
    if (!started()) {
      std::move(callback).Run(net::ERR_UNEXPECTED);
      return;
    }
    // Set before the closing text is queued: from here on AddEvent does nothing, and no event can
    // land behind the end of the list.
    stopped_ = true;
    std::string polled = "{}";
    // The text is pasted into the log as it stands, so anything that does not parse as a
    // dictionary is replaced by an empty one.
    if (base::JSONReader::ReadDict(polled_data_json))
      polled = polled_data_json;
    Append("],\n\"polledData\": " + polled + "}\n", /*force=*/true);
    stop_callback_ = std::move(callback);
    MaybeFinish();
  }

  void AddEvent(const std::string& json) {
    if (!started() || full_)
      return;
    // Room for the end of the log is kept.
    constexpr uint64_t kTail = 64;
    // The comma leads the line instead of ending it, so the last event is never followed by one,
    // whenever the log stops.
    const std::string line = (events_ ? ",\n" : "") + json;
    // UINT64_MAX means no limit. With a limit of 1000 and 900 bytes written, a line of 36 still
    // fits (900 + 36 + 64 = 1000) and one of 37 does not.
    if (max_size_ != UINT64_MAX &&
        written_ + line.size() + kTail > max_size_) {
      // Stays set: once one event has been dropped, shorter ones that would still fit are dropped
      // too, so the log has no gaps before its end.
      full_ = true;
      return;
    }
    ++events_;
    Append(line, false);
  }

 private:
  void Append(const std::string& text, bool force) {
    if (!force && full_)
      return;
    // Counts bytes when they are queued, not when the pipe has taken them, so the limit holds for
    // text still waiting.
    written_ += text.size();
    queue_.push_back(text);
    Pump();
  }

  void Pump() {
    if (writing_ || queue_.empty() || !producer_)
      return;
    std::string text;
    // Written together: fewer round trips through the pipe.
    while (!queue_.empty() && text.size() < 64 * 1024) {
      // The size is tested before each piece is added, so a batch can pass 64 KiB by part of its
      // last piece; pieces are never split.
      text += queue_.front();
      queue_.pop_front();
    }
    writing_ = true;
    // The weak pointer covers an exporter that is removed on disconnect while a chunk is still
    // being written.
    producer_->WriteChunk(
        std::make_unique<TextSource>(std::move(text)),
        base::BindOnce(&NetLogExporter::OnWritten,
                       weak_factory_.GetWeakPtr()));
  }

  void OnWritten(MojoResult result) {
    writing_ = false;
    if (result != MOJO_RESULT_OK) {
      // The reader went away: nothing more can be written.
      queue_.clear();
      producer_.reset();
    }
    // Pump goes first: if text is waiting it sets writing_ again, and MaybeFinish then holds back
    // the reply to Stop.
    Pump();
    MaybeFinish();
  }

  void MaybeFinish() {
    if (!stopped_ || writing_ || !queue_.empty() || !stop_callback_)
      return;
    // A failed write has reset producer_, so its presence tells whether the writes succeeded. It
    // must be read before the next line clears it.
    const bool ok = !!producer_;
    // Lets go of the pipe before replying, so the reader can see the end of the data.
    producer_.reset();
    std::move(stop_callback_).Run(ok ? net::OK : net::ERR_FAILED);
  }

  NetLog* const log_;
  mojo::Receiver<mojom::NetLogExporter> receiver_;
  std::unique_ptr<mojo::DataPipeProducer> producer_;
  std::deque<std::string> queue_;
  StopCallback stop_callback_;
  bool started_ = false;
  bool stopped_ = false;
  bool writing_ = false;
  bool full_ = false;
  int capture_mode_ = 0;
  uint64_t max_size_ = UINT64_MAX;
  uint64_t written_ = 0;
  uint64_t events_ = 0;
  // Last member, so its weak pointers are invalidated before any other field is destroyed.
  base::WeakPtrFactory<NetLogExporter> weak_factory_{this};
};

NetLog::NetLog() = default;
NetLog::~NetLog() = default;

void NetLog::CreateExporter(
    mojo::PendingReceiver<mojom::NetLogExporter> receiver) {
  exporters_.push_back(
      std::make_unique<NetLogExporter>(this, std::move(receiver)));
}

void NetLog::Remove(NetLogExporter* exporter) {
  std::erase_if(exporters_, [&](const std::unique_ptr<NetLogExporter>& e) {
    return e.get() == exporter;
  });
}

void NetLog::AddEvent(const char* type, uint32_t source_id, Phase phase,
                      base::Value::Dict params) {
  if (exporters_.empty())
    return;
  base::Value::Dict event;
  // Whole milliseconds of the monotonic clock, written as a string; 1234.9 becomes "1234".
  event.Set("time", std::to_string(static_cast<int64_t>(NowMillis())));
  event.Set("type", EventTypeNumber(type));
  event.Set("source", base::Value::Dict()
                          .Set("id", static_cast<int>(source_id))
                          .Set("type", 1));
  event.Set("phase", static_cast<int>(phase));
  std::string full;
  std::string stripped;
  for (auto& exporter : exporters_) {
    if (!exporter->started())
      continue;
    // Each form is serialized at most once per event, when the first running exporter needs it,
    // and shared by the others. Capture modes below 1 get the stripped form.
    std::string* text = exporter->capture_mode() >= 1 ? &full : &stripped;
    if (text->empty()) {
      base::Value::Dict copy = event.Clone();
      // Stripping edits the headers in place, so it works on a copy; otherwise an exporter later
      // in the list could not get the full values.
      base::Value::Dict p = params.Clone();
      if (exporter->capture_mode() < 1)
        StripSensitive(p);
      if (!p.empty())
        copy.Set("params", std::move(p));
      *text = base::WriteJson(copy).value_or("{}");
    }
    exporter->AddEvent(*text);
  }
}

}  // namespace network
