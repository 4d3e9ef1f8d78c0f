/*
 * Runs a NetLog through its mojo exporter interface and checks the JSON text that comes out.
 * StartExport binds an exporter and gives it the producing end of a data pipe, AddRequest puts
 * three events into the log, and StopExport ends the export and returns what a Collector drained
 * from the other end. Call turns the asynchronous replies into return values by running a loop, so
 * each test sets up a task environment first. Order matters: a request is expected in the text
 * only if it was added between start and stop.
 */
#include "services/network/net_log.h"

#include <memory>
#include <string>
#include <utility>

#include "base/functional/bind.h"
#include "base/json/json_reader.h"
#include "base/run_loop.h"
#include "base/test_support/task_environment.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/system/data_pipe.h"
#include "mojo/public/cpp/system/data_pipe_drainer.h"

namespace network {
namespace {

// Everything an export wrote, once its pipe closed.
class Collector : public mojo::DataPipeDrainer::Client {
 public:
  explicit Collector(mojo::ScopedDataPipeConsumerHandle source)
      : drainer_(this, std::move(source)) {}
  // The bytes carry no terminator and one document can arrive in several chunks, so each is
  // appended by its length.
  void OnDataAvailable(const void* data, size_t num_bytes) override {
    text_.append(static_cast<const char*>(data), num_bytes);
  }
  // `done_` is set before the loop is woken, and stays set for a Wait() that comes later. `quit_`
  // is null when nobody is waiting yet.
  void OnDataComplete() override {
    done_ = true;
    if (quit_)
      std::move(quit_).Run();
  }
  // The end of the pipe is reported once, so a loop started after it would have nothing to quit
  // it; hence the check of `done_` first.
  const std::string& Wait() {
    if (!done_) {
      base::RunLoop loop;
      quit_ = loop.QuitClosure();
      loop.Run();
    }
    return text_;
  }

 private:
  mojo::DataPipeDrainer drainer_;
  std::string text_;
  bool done_ = false;
  base::OnceClosure quit_;
};

// Blocks until the reply arrives. The reply writes through a pointer to the local `result`, which
// stays valid because this function returns only after the loop has quit. `result` starts at 1 so
// that a 0 can only have come from the reply.
int32_t Call(base::OnceCallback<void(base::OnceCallback<void(int32_t)>)> call) {
  int32_t result = 1;
  base::RunLoop loop;
  std::move(call).Run(base::BindOnce(
      [](int32_t* out, base::OnceClosure done, int32_t net_error) {
        *out = net_error;
        std::move(done).Run();
      },
      &result, loop.QuitClosure()));
  loop.Run();
  return result;
}

struct Export {
  mojo::Remote<mojom::NetLogExporter> exporter;
  // On the heap because the drainer keeps a pointer to the Collector, which must not move when an
  // Export is returned or moved.
  std::unique_ptr<Collector> collector;
};

// Returns once Start has replied with 0, so whatever the caller logs next falls inside the export.
Export StartExport(NetLog& log, int capture_mode, uint64_t max_size) {
  Export e;
  log.CreateExporter(e.exporter.BindNewPipeAndPassReceiver());
  mojo::ScopedDataPipeProducerHandle producer;
  mojo::ScopedDataPipeConsumerHandle consumer;
  // The 65536 bytes bound what may sit unread in the pipe, not the length of the export: the
  // Collector empties it whenever a loop runs.
  EXPECT_EQ(MOJO_RESULT_OK, mojo::CreateDataPipe(64 * 1024, producer, consumer));
  e.collector = std::make_unique<Collector>(std::move(consumer));
  mojom::NetLogExporter* raw = e.exporter.get();
  EXPECT_EQ(0, Call(base::BindOnce(
                   [](mojom::NetLogExporter* raw,
                      mojo::ScopedDataPipeProducerHandle producer, int mode,
                      uint64_t max, base::OnceCallback<void(int32_t)> done) {
                     raw->Start(std::move(producer),
                                R"({"clientInfo":{"name":"test"}})", mode, max,
                                std::move(done));
                   },
                   raw, std::move(producer), capture_mode, max_size)));
  return e;
}

// The reply to Stop and the end of the pipe are separate signals. Only the second means that the
// text is complete, so Wait() comes after the reply.
std::string StopExport(Export& e) {
  mojom::NetLogExporter* raw = e.exporter.get();
  EXPECT_EQ(0, Call(base::BindOnce(
                   [](mojom::NetLogExporter* raw,
                      base::OnceCallback<void(int32_t)> done) {
                     raw->Stop(R"({"polled":true})", std::move(done));
                   },
                   raw)));
  return e.collector->Wait();
}

// Logs one request as three events under one source id: begin, headers, end. The tests count on
// that number.
void AddRequest(NetLog& log, const std::string& url) {
  const uint32_t id = log.NextSourceId();
  log.AddEvent("REQUEST_ALIVE", id, NetLog::Phase::kBegin,
               base::Value::Dict().Set("url", url));
  // One list mixes two secret lines with two plain ones, so a test can tell hiding the values from
  // dropping the whole event.
  base::Value::List headers;
  headers.Append("GET / HTTP/1.1");
  headers.Append("Cookie: secret=cookie-value");
  headers.Append("Authorization: Basic c2VjcmV0");
  headers.Append("Accept: */*");
  log.AddEvent("HTTP_TRANSACTION_SEND_REQUEST_HEADERS", id,
               NetLog::Phase::kNone,
               base::Value::Dict().Set("headers", std::move(headers)));
  log.AddEvent("REQUEST_ALIVE", id, NetLog::Phase::kEnd, base::Value::Dict());
}

// An export is one JSON document: the constants (its own and the ones it
// was given), the events of the sources while it ran, the polled data.
// Credentials and cookies show only in the modes that keep them.
TEST(NetLogTest, ExportsParseAndHideWhatTheirModeHides) {
  base::test::SingleThreadTaskEnvironment task_environment;
  const struct {
    int capture_mode;
    bool shows_secrets;
  } kModes[] = {{0, false}, {1, true}, {2, true}};
  for (const auto& mode : kModes) {
    NetLog log;
    EXPECT_FALSE(log.IsCapturing());
    // No exporter exists yet, so this request has nowhere to be written and must be missing from
    // the text below.
    AddRequest(log, "http://before.test/");
    Export e = StartExport(log, mode.capture_mode, UINT64_MAX);
    EXPECT_TRUE(log.IsCapturing());
    AddRequest(log, "http://during.test/one");
    AddRequest(log, "http://during.test/two");
    const std::string text = StopExport(e);
    AddRequest(log, "http://after.test/");

    std::optional<base::Value::Dict> parsed = base::JSONReader::ReadDict(text);
    // Has to stop the test on failure, since the lines below dereference `parsed`.
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ("test", *parsed->FindDict("constants")
                           ->FindDict("clientInfo")
                           ->FindString("name"));
    EXPECT_EQ(mode.capture_mode,
              *parsed->FindDict("constants")->FindInt("logCaptureMode"));
    EXPECT_EQ(true, parsed->FindDict("polledData")->FindBool("polled"));
    const base::Value::List* events = parsed->FindList("events");
    ASSERT_TRUE(events);
    // Two requests of three events each; those logged before the start and after the stop would
    // make it twelve.
    EXPECT_EQ(6u, events->size()) << text;
    EXPECT_EQ(std::string::npos, text.find("before.test"));
    EXPECT_EQ(std::string::npos, text.find("after.test"));
    EXPECT_NE(std::string::npos, text.find("during.test/two"));
    EXPECT_EQ(mode.shows_secrets,
              text.find("cookie-value") != std::string::npos)
        << mode.capture_mode;
    EXPECT_EQ(mode.shows_secrets, text.find("c2VjcmV0") != std::string::npos)
        << mode.capture_mode;
    // What is not secret stays in every mode.
    EXPECT_NE(std::string::npos, text.find("Accept: */*"));
  }
}

// The size limit holds, and a full log still parses.
TEST(NetLogTest, ALimitedExportStopsAtItsSizeAndStillParses) {
  base::test::SingleThreadTaskEnvironment task_environment;
  // The URL, the request line and the Accept header alone take at least 43 characters a request,
  // so 200 requests need 8600 or more and overrun even the largest limit.
  for (uint64_t limit : {600u, 2000u, 5000u}) {
    NetLog log;
    Export e = StartExport(log, 0, limit);
    for (int i = 0; i < 200; ++i)
      AddRequest(log, "http://many.test/" + std::to_string(i));
    const std::string text = StopExport(e);
    EXPECT_LE(text.size(), limit);
    std::optional<base::Value::Dict> parsed = base::JSONReader::ReadDict(text);
    ASSERT_TRUE(parsed) << limit << ": " << text;
    // The last request must be missing, which shows that the limit really cut the export short.
    EXPECT_EQ(std::string::npos, text.find("many.test/199")) << limit;
  }
}

// Two exports of one log run side by side, each in its own mode; a stop
// without a start, or a second start, is refused.
TEST(NetLogTest, ExportsRunSideBySideAndRefuseMisuse) {
  base::test::SingleThreadTaskEnvironment task_environment;
  NetLog log;
  Export plain = StartExport(log, 0, UINT64_MAX);
  Export full = StartExport(log, 1, UINT64_MAX);
  AddRequest(log, "http://both.test/");
  mojo::ScopedDataPipeProducerHandle producer;
  mojo::ScopedDataPipeConsumerHandle consumer;
  ASSERT_EQ(MOJO_RESULT_OK, mojo::CreateDataPipe(1024, producer, consumer));
  mojom::NetLogExporter* raw = plain.exporter.get();
  // The refused start must also leave the running export unharmed: `plain_text` below still has to
  // hold the request logged before it.
  EXPECT_NE(0, Call(base::BindOnce(
                   [](mojom::NetLogExporter* raw,
                      mojo::ScopedDataPipeProducerHandle producer,
                      base::OnceCallback<void(int32_t)> done) {
                     raw->Start(std::move(producer), "{}", 0, UINT64_MAX,
                                std::move(done));
                   },
                   raw, std::move(producer))));
  const std::string plain_text = StopExport(plain);
  // This export is stopped after the other has ended, so it also shows that one exporter's stop
  // leaves the other running.
  const std::string full_text = StopExport(full);
  EXPECT_NE(std::string::npos, plain_text.find("both.test"));
  EXPECT_NE(std::string::npos, full_text.find("both.test"));
  EXPECT_EQ(std::string::npos, plain_text.find("cookie-value"));
  EXPECT_NE(std::string::npos, full_text.find("cookie-value"));

  mojo::Remote<mojom::NetLogExporter> idle;
  log.CreateExporter(idle.BindNewPipeAndPassReceiver());
  mojom::NetLogExporter* idle_raw = idle.get();
  // An exporter that never started must still answer with an error. If it dropped the callback,
  // Call would not return.
  EXPECT_NE(0, Call(base::BindOnce(
                   [](mojom::NetLogExporter* raw,
                      base::OnceCallback<void(int32_t)> done) {
                     raw->Stop("{}", std::move(done));
                   },
                   idle_raw)));
}

}  // namespace
}  // namespace network
