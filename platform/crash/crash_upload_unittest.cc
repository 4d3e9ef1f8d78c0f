/*
 * Tests the upload pass end to end against a local HTTP server, after a table of URL checks. The
 * fixture builds a database directory and registers a client; a test then writes a dump, starts a
 * server, points the client at it and calls UploadPendingReportsNow(). Results are judged by the
 * returned outcome, by what the server received, and by where the dump and the log line ended up.
 * Because the registered client is global to the process, it is set before each fixture test and
 * cleared after it. The parameterized suites reuse the same fixture for odd server answers and for
 * cases where no connection may be made.
 */
#include "crash/crash_upload.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/process/launch.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"
#include "base/threading/test_support/thread_test_util.h"
#include "base/time/time.h"
#include "crash/crash_reporter_client.h"
#include "crash/crash_upload_list.h"
#include "crash/test_support/crash_test_util.h"
#include "gtest/gtest.h"

namespace crash_reporter {
namespace {

using Outcome = UploadPassResult::Outcome;
using test::FormPart;
using test::ListDumps;
using test::TestCrashReporterClient;
using test::TestHttpServer;

// --- URL policy
// ---------------------------------------------------------------

struct UrlCase {
  const char* url;
  UploadUrlStatus status;
  // The defaults let refused cases leave out the last three fields, which are compared only for
  // allowed URLs.
  const char* host = "";
  uint16_t port = 0;
  const char* path = "";
};

// GoogleTest finds this overload by argument type and uses it to print the parameter; without it a
// failure would show the struct's raw bytes.
void PrintTo(const UrlCase& c, std::ostream* os) {
  *os << c.url;
}

class CrashUploadUrlTest : public testing::TestWithParam<UrlCase> {};

TEST_P(CrashUploadUrlTest, Classifies) {
  const UrlCase& c = GetParam();
  UploadTarget target;
  EXPECT_EQ(c.status, CheckUploadUrl(c.url, &target)) << c.url;
  // For other statuses nothing is assumed about what `target` holds.
  if (c.status == UploadUrlStatus::kAllowed) {
    EXPECT_EQ(c.host, target.host) << c.url;
    EXPECT_EQ(c.port, target.port) << c.url;
    EXPECT_EQ(c.path, target.path) << c.url;
  }
}

// The allowed cases fix the normal form: the scheme and "localhost" match in any case but the host
// is kept as written, a missing port becomes 80, a fragment is dropped, and "?q" without a path
// becomes "/?q". Host names are matched whole, so a loopback address used as a prefix of a longer
// name is refused. Ports 0 and 65536 fall just outside the valid range, and user info before "@"
// makes a URL invalid. An https URL has its own status even when its host is loopback.
INSTANTIATE_TEST_SUITE_P(
    CrashUrls,
    CrashUploadUrlTest,
    testing::Values(
        UrlCase{"http://127.0.0.1:8080/submit?a=1#frag",
                UploadUrlStatus::kAllowed, "127.0.0.1", 8080, "/submit?a=1"},
        UrlCase{"HTTP://LocalHost/", UploadUrlStatus::kAllowed, "LocalHost", 80,
                "/"},
        UrlCase{"http://127.200.3.4", UploadUrlStatus::kAllowed, "127.200.3.4",
                80, "/"},
        UrlCase{"http://[::1]:9/x", UploadUrlStatus::kAllowed, "::1", 9, "/x"},
        UrlCase{"http://localhost?q", UploadUrlStatus::kAllowed, "localhost",
                80, "/?q"},
        // Not this machine, or only pretending to be.
        UrlCase{"http://0.0.0.0:8080/", UploadUrlStatus::kNotLoopback},
        UrlCase{"http://192.0.2.1/", UploadUrlStatus::kNotLoopback},
        UrlCase{"http://example.com/", UploadUrlStatus::kNotLoopback},
        UrlCase{"http://127.0.0.1.example.com/", UploadUrlStatus::kNotLoopback},
        UrlCase{"http://localhost.example.com/", UploadUrlStatus::kNotLoopback},
        UrlCase{"http://[::ffff:127.0.0.1]/", UploadUrlStatus::kNotLoopback},
        UrlCase{"http://0177.0.0.1/", UploadUrlStatus::kNotLoopback},
        UrlCase{"http://2130706433/", UploadUrlStatus::kNotLoopback},
        UrlCase{"https://127.0.0.1/", UploadUrlStatus::kHttpsUnavailable},
        UrlCase{"http://127.0.0.1@example.com/", UploadUrlStatus::kInvalid},
        UrlCase{"http://127.0.0.1:0/", UploadUrlStatus::kInvalid},
        UrlCase{"http://127.0.0.1:65536/", UploadUrlStatus::kInvalid},
        UrlCase{"http://127.0.0.1:80a/", UploadUrlStatus::kInvalid},
        UrlCase{"http://[::1/", UploadUrlStatus::kInvalid},
        UrlCase{"http:///path", UploadUrlStatus::kInvalid},
        UrlCase{"http://127.0.0.1/a b", UploadUrlStatus::kInvalid},
        UrlCase{"ftp://127.0.0.1/", UploadUrlStatus::kInvalid},
        UrlCase{"127.0.0.1:80", UploadUrlStatus::kInvalid}));

// --- Uploads
// ------------------------------------------------------------------

constexpr char kLocalId[] = "6f0d7c41-2b1a-4c55-9e7d-6b2f3d4c5a10";
// Stored in the database's "client_id" file by SetUp() and expected back as the "guid" form field.
constexpr char kClientId[] = "c1c1c1c1-0000-4000-8000-c1c1c1c1c1c1";

// The id line repeats the id used in the dump's file name. `big_annotation` sets the size of the
// dump; the space in the crash key's value is written as %20 and should arrive decoded.
std::string DumpText(const std::string& big_annotation = "") {
  return std::string("KESTRUNE-CRASH-DUMP 1\nid ") + kLocalId +
         "\nprocess-type renderer\npid 77\ntime 1700000000\n"
         "signal 11 SIGSEGV\n"
         "annotation prod Kestrune\nannotation big " +
         big_annotation +
         "\ncrash-key process_type 16 renderer\n"
         "crash-key note - two%20words\nbacktrace 0\nend\n";
}

// Gives a test a database with an empty "pending" directory and a consenting client. The upload
// URL is left to the test, because the server's port is known only once it has started.
class CrashUploadTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_dir_.CreateUniqueTempDir());
    db_ = temp_dir_.GetPath();
    // "completed" is deliberately not created: the pass has to make it when it moves a dump, and
    // the nothing-sent tests check that it is still absent.
    ASSERT_TRUE(base::CreateDirectory(db_.Append("pending")));
    ASSERT_TRUE(base::WriteFile(db_.Append("client_id"), kClientId));
    client_ = std::make_unique<TestCrashReporterClient>(db_);
    client_->consent = true;
    // "prod" is also in the dump, with another value, to show which one wins; "_productName" is
    // only here, to show that the client's annotations are sent as well.
    client_->annotations = {{"_productName", "From Browser"},
                            {"prod", "not the dump's"}};
    SetCrashReporterClient(client_.get());
  }
  // The registered pointer is a plain one, so it is cleared before client_ is destroyed along with
  // the fixture.
  void TearDown() override { SetCrashReporterClient(nullptr); }

  base::FilePath PendingDump() const {
    return db_.Append("pending").Append(std::string(kLocalId) + ".dmp");
  }
  void WriteDump(const std::string& text) {
    ASSERT_TRUE(base::WriteFile(PendingDump(), text));
  }
  std::string Url(const TestHttpServer& server) const {
    return "http://127.0.0.1:" + base::NumberToString(server.port()) +
           "/submit?product=x";
  }
  // A failed read is ignored, so a missing log and an empty one both give "".
  std::string UploadLog() const {
    std::string log;
    base::ReadFileToString(db_.Append("uploads.log"), &log);
    return log;
  }

  // Members are destroyed in reverse order, so the client goes before the temporary directory it
  // was built on is deleted.
  base::ScopedTempDir temp_dir_;
  base::FilePath db_;
  std::unique_ptr<TestCrashReporterClient> client_;
};

// emplace() keeps the first part with a given name, so a later duplicate would not replace it.
std::map<std::string, FormPart> PartsByName(
    const std::vector<FormPart>& parts) {
  std::map<std::string, FormPart> by_name;
  for (const FormPart& part : parts)
    by_name.emplace(part.name, part);
  return by_name;
}

TEST_F(CrashUploadTest, PostsDumpMovesItAndLogsTheReportId) {
  const std::string dump = DumpText("x");
  WriteDump(dump);
  // The answer ends in a newline, which must not become part of the report id.
  TestHttpServer server(200, "report-42\n");
  ASSERT_TRUE(server.Start());
  client_->upload_url = Url(server);

  // Cut down to whole seconds: a log time of 1700000000 would otherwise count as earlier than a
  // start at 1700000000.5, and the comparison at the end would fail.
  const base::Time before = base::Time::FromTimeT(base::Time::Now().ToTimeT());
  UploadPassResult result = UploadPendingReportsNow();
  server.Stop();
  EXPECT_EQ(Outcome::kDone, result.outcome);
  EXPECT_EQ(1, result.uploaded);

  ASSERT_EQ(1u, server.requests().size());
  std::optional<test::HttpRequest> request =
      test::ParseHttpRequest(server.requests()[0]);
  ASSERT_TRUE(request);
  EXPECT_EQ("POST /submit?product=x HTTP/1.1", request->request_line);
  // The Host header must carry the port, as it isn't the default one.
  EXPECT_EQ("127.0.0.1:" + base::NumberToString(server.port()),
            request->headers["host"]);
  // Compression was not switched on, so the body has to be sent as plain multipart data.
  EXPECT_EQ(0u, request->headers.count("content-encoding"));
  const std::string content_type = request->headers["content-type"];
  const std::string prefix = "multipart/form-data; boundary=";
  ASSERT_EQ(0u, content_type.find(prefix)) << content_type;
  // What follows the prefix is the boundary, and the body can be split only with that exact
  // string.
  std::optional<std::vector<FormPart>> parts =
      test::ParseMultipart(request->body, content_type.substr(prefix.size()));
  ASSERT_TRUE(parts);
  std::map<std::string, FormPart> fields = PartsByName(*parts);
  // The dump's own annotations win over the uploading client's.
  EXPECT_EQ("Kestrune", fields["prod"].value);
  // A name missing from the map would read as an empty value here, so these comparisons also catch
  // a field that wasn't sent.
  EXPECT_EQ("From Browser", fields["_productName"].value);
  EXPECT_EQ("renderer", fields["process_type"].value);
  EXPECT_EQ("two words", fields["note"].value);
  EXPECT_EQ(kClientId, fields["guid"].value);
  // count() must come before operator[] is used with this name, as operator[] would insert an
  // empty part and make the check pass.
  ASSERT_TRUE(fields.count(kDumpFormFieldName));
  EXPECT_EQ(std::string(kLocalId) + ".dmp",
            fields[kDumpFormFieldName].filename);
  // The file part is the dump byte for byte, although its annotations are also sent as separate
  // fields.
  EXPECT_EQ(dump, fields[kDumpFormFieldName].value);

  EXPECT_FALSE(base::PathExists(PendingDump()));
  EXPECT_TRUE(base::PathExists(
      db_.Append("completed").Append(std::string(kLocalId) + ".dmp")));
  // The log holds a single line, so splitting at commas gives the time, the report id and the
  // local id. Trimming takes off a newline at the end.
  const std::vector<std::string> log_fields = base::SplitString(
      UploadLog(), ",", base::TRIM_WHITESPACE, base::SPLIT_WANT_ALL);
  ASSERT_EQ(3u, log_fields.size()) << UploadLog();
  EXPECT_EQ("report-42", log_fields[1]);
  EXPECT_EQ(kLocalId, log_fields[2]);

  // Reads the same files back through UploadList, to show that the log line and the moved dump fit
  // the format it expects.
  UploadList list(db_.Append("uploads.log"), db_);
  list.LoadSync();
  std::vector<UploadList::UploadInfo> uploads;
  list.GetUploads(10, &uploads);
  ASSERT_EQ(1u, uploads.size());
  EXPECT_EQ("report-42", uploads[0].upload_id);
  EXPECT_EQ(kLocalId, uploads[0].local_id);
  EXPECT_EQ(UploadList::UploadInfo::State::kUploaded, uploads[0].state);
  EXPECT_GE(uploads[0].upload_time, before);
  // Set only if the log's local id matched the dump's name in "completed".
  EXPECT_FALSE(uploads[0].capture_time.is_null());
}

// A server that accepts a report without naming it: the upload still
// counts, and the list still shows it as uploaded at its time.
TEST_F(CrashUploadTest, AcceptedWithoutIdIsListedAsUploaded) {
  WriteDump(DumpText());
  // An empty body with status 200 leaves the middle field of the log line empty, so the parser has
  // to accept the line for its local id alone.
  TestHttpServer server(200, "");
  ASSERT_TRUE(server.Start());
  client_->upload_url = Url(server);

  const base::Time before = base::Time::FromTimeT(base::Time::Now().ToTimeT());
  EXPECT_EQ(1, UploadPendingReportsNow().uploaded);
  server.Stop();

  UploadList list(db_.Append("uploads.log"), db_);
  list.LoadSync();
  std::vector<UploadList::UploadInfo> uploads;
  list.GetUploads(10, &uploads);
  ASSERT_EQ(1u, uploads.size()) << UploadLog();
  EXPECT_EQ("", uploads[0].upload_id);
  EXPECT_EQ(kLocalId, uploads[0].local_id);
  EXPECT_EQ(UploadList::UploadInfo::State::kUploaded, uploads[0].state);
  EXPECT_GE(uploads[0].upload_time, before);
}

TEST_F(CrashUploadTest, CompressedBodyIsValidGzip) {
  // Larger than one stored block.
  const std::string dump = DumpText(std::string(150000, 'z'));
  WriteDump(dump);
  TestHttpServer server(200, "gz-1");
  ASSERT_TRUE(server.Start());
  client_->upload_url = Url(server);
  client_->compress = true;

  EXPECT_EQ(Outcome::kDone, UploadPendingReportsNow().outcome);
  server.Stop();
  ASSERT_EQ(1u, server.requests().size());
  std::optional<test::HttpRequest> request =
      test::ParseHttpRequest(server.requests()[0]);
  ASSERT_TRUE(request);
  EXPECT_EQ("gzip", request->headers["content-encoding"]);

  const base::FilePath gz = temp_dir_.GetPath().Append("body.gz");
  ASSERT_TRUE(base::WriteFile(gz, request->body));
  std::string decoded;
  // Decoding with the gzip tool checks the format independently of the code under test. The tool
  // also verifies the checksum and length at the end, and a mismatch makes it exit with an error,
  // which fails this line.
  ASSERT_TRUE(base::GetAppOutput({"gzip", "-dc", gz.value()}, &decoded));
  const std::string content_type = request->headers["content-type"];
  // The boundary starts after the first "=" of the content type.
  std::optional<std::vector<FormPart>> parts = test::ParseMultipart(
      decoded, content_type.substr(content_type.find('=') + 1));
  ASSERT_TRUE(parts);
  EXPECT_EQ(dump, PartsByName(*parts)[kDumpFormFieldName].value);
}

TEST(CrashUploadScheduleTest, NoThreadLeavesReportsForLater) {
  // Scheduling from a process out of threads logs and returns, each time.
  EXPECT_EQ(0, base::test::RunWithThreadsRefused([] {
              // The second call runs with whatever state the first refusal left behind, and it has
              // to return as well.
              ScheduleUploadPendingReports();
              ScheduleUploadPendingReports();
              return 0;
            }));
}

TEST_F(CrashUploadTest, ServerErrorKeepsDumpPending) {
  WriteDump(DumpText());
  TestHttpServer server(500, "no");
  ASSERT_TRUE(server.Start());
  client_->upload_url = Url(server);

  EXPECT_EQ(Outcome::kUploadFailed, UploadPendingReportsNow().outcome);
  server.Stop();
  // One connection means the failed dump was not posted again within the same pass.
  EXPECT_EQ(1, server.connections());
  EXPECT_TRUE(base::PathExists(PendingDump()));
  // A log line would make the report look uploaded, so a failure must leave none.
  EXPECT_EQ("", UploadLog());
}

TEST_F(CrashUploadTest, UnreadableDumpIsSetAsideNotPosted) {
  WriteDump("not a dump\n");
  TestHttpServer server(200, "id");
  ASSERT_TRUE(server.Start());
  client_->upload_url = Url(server);

  // Setting the dump aside counts as finishing it, so the outcome is kDone although nothing was
  // uploaded.
  EXPECT_EQ(Outcome::kDone, UploadPendingReportsNow().outcome);
  EXPECT_TRUE(ListDumps(db_.Append("pending")).empty());
  EXPECT_EQ(1u, ListDumps(db_.Append("completed")).size());

  // A FIFO with a dump's name is no dump: reading it would block this pass,
  // and every later one, for good. It is left alone.
  ASSERT_EQ(0, mkfifo(PendingDump().value().c_str(), 0600));
  // The path was free for the FIFO because the first pass had moved the bad dump away. The same
  // server is still listening, so the connection count below covers both passes.
  EXPECT_EQ(Outcome::kDone, UploadPendingReportsNow().outcome);
  EXPECT_TRUE(base::PathExists(PendingDump()));

  server.Stop();
  EXPECT_EQ(0, server.connections());
  EXPECT_EQ("", UploadLog());
}

struct ResponseCase {
  const char* name;
  std::string response;
  // Whether the server leaves the connection open after its response; if so, the client can't wait
  // for the close to find the end of the body.
  bool keep_open;
  // Empty: the upload must fail.
  std::string report_id;
};

void PrintTo(const ResponseCase& c, std::ostream* os) {
  *os << c.name;
}

class CrashUploadResponseTest
    : public CrashUploadTest,
      public testing::WithParamInterface<ResponseCase> {};

// Runs one pass against a fixed raw response and reads the report id back from the upload log.
TEST_P(CrashUploadResponseTest, ReadsTheReportId) {
  const ResponseCase& c = GetParam();
  WriteDump(DumpText());
  TestHttpServer server(c.response, c.keep_open);
  ASSERT_TRUE(server.Start());
  client_->upload_url = Url(server);

  const UploadPassResult result = UploadPendingReportsNow();
  server.Stop();
  if (c.report_id.empty()) {
    EXPECT_EQ(Outcome::kUploadFailed, result.outcome);
    EXPECT_TRUE(base::PathExists(PendingDump()));
    // Stops here because a failed upload has no log line to split.
    return;
  }
  EXPECT_EQ(Outcome::kDone, result.outcome);
  const std::vector<std::string> fields = base::SplitString(
      UploadLog(), ",", base::TRIM_WHITESPACE, base::SPLIT_WANT_ALL);
  // An id with an unescaped comma would give four fields; "a,b" has to be logged as "a_b" for the
  // local id to stay third.
  ASSERT_EQ(3u, fields.size()) << UploadLog();
  EXPECT_EQ(c.report_id, fields[1]);
}

INSTANTIATE_TEST_SUITE_P(
    CrashResponses,
    CrashUploadResponseTest,
    testing::Values(
        // The server does not close: the body's length must end the read.
        ResponseCase{"LengthKeptOpen",
                     "HTTP/1.1 201 Created\r\nContent-Length: 5\r\n\r\nid-77",
                     true, "id-77"},
        ResponseCase{"ChunkedKeptOpen",
                     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                     "4\r\nabc-\r\n3;ext=1\r\nxyz\r\n0\r\n\r\n",
                     true, "abc-xyz"},
        ResponseCase{"UntilClose", "HTTP/1.0 200 OK\r\n\r\nplain-id\r\n", false,
                     "plain-id"},
        ResponseCase{"CommaInId",
                     "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\na,b", false,
                     "a_b"},
        ResponseCase{"NotHttp", "garbage\r\n\r\n", false, ""},
        ResponseCase{"CutShort",
                     "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nshort",
                     false, ""},
        ResponseCase{"BadChunk",
                     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                     "zz\r\nabc\r\n0\r\n\r\n",
                     false, ""}),
    [](const testing::TestParamInfo<ResponseCase>& info) {
      // Names the test instance after the case. GoogleTest requires such names to be unique and to
      // hold only letters, digits and underscores.
      return std::string(info.param.name);
    });

// Cases where nothing may reach the server and the dump stays pending.
struct NothingSentCase {
  const char* name;
  bool consent;
  // "$PORT" is replaced by the test server's port.
  std::string url;
  bool rate_limit;
  // Puts an upload stamped with the current time into the log before the pass runs.
  bool uploaded_just_now;
  Outcome outcome;
};

void PrintTo(const NothingSentCase& c, std::ostream* os) {
  *os << c.name;
}

class CrashUploadNothingSentTest
    : public CrashUploadTest,
      public testing::WithParamInterface<NothingSentCase> {};

// The server is real and listening even for refused URLs, so a wrongly made connection would be
// counted instead of failing unnoticed.
TEST_P(CrashUploadNothingSentTest, DumpStaysPending) {
  const NothingSentCase& c = GetParam();
  WriteDump(DumpText());
  TestHttpServer server(200, "must-not-happen");
  ASSERT_TRUE(server.Start());
  std::string url = c.url;
  const size_t port = url.find("$PORT");
  // The 5 is the length of "$PORT". The port is read after Start(), and a URL without the marker
  // stays as it is.
  if (port != std::string::npos)
    url.replace(port, 5, base::NumberToString(server.port()));
  client_->upload_url = url;
  client_->consent = c.consent;
  client_->rate_limit = c.rate_limit;
  // The line names a different dump, "x", so the pass is held back by the time of the last upload
  // and not because this dump looks already uploaded.
  if (c.uploaded_just_now) {
    ASSERT_TRUE(base::WriteFile(
        db_.Append("uploads.log"),
        base::NumberToString(base::Time::Now().ToTimeT()) + ",earlier,x\n"));
  }

  EXPECT_EQ(c.outcome, UploadPendingReportsNow().outcome);
  server.Stop();
  // Counts connections, not requests, so even one opened and closed without data would fail the
  // test.
  EXPECT_EQ(0, server.connections());
  EXPECT_TRUE(base::PathExists(PendingDump()));
  // SetUp() doesn't create this directory, so finding it would mean the pass had begun to move a
  // dump.
  EXPECT_FALSE(base::PathExists(db_.Append("completed")));
}

// Apart from the URL cases, each row blocks the upload in one way and leaves the rest in order, so
// the outcome shows which check stopped it. "NoConsent" has a usable URL, for example, and
// "RateLimited" has both consent and a usable URL, with the limit on and a recent upload in the
// log.
INSTANTIATE_TEST_SUITE_P(
    CrashUploads,
    CrashUploadNothingSentTest,
    testing::Values(
        NothingSentCase{"NoConsent", false, "http://127.0.0.1:$PORT/", false,
                        false, Outcome::kUploadsDisabled},
        NothingSentCase{"NoUrl", true, "", false, false, Outcome::kNoUploadUrl},
        // 0.0.0.0 would reach the loopback listener if it were dialled.
        NothingSentCase{"AnyAddress", true, "http://0.0.0.0:$PORT/", false,
                        false, Outcome::kUrlRefused},
        NothingSentCase{"OtherHost", true, "http://192.0.2.1:$PORT/", false,
                        false, Outcome::kUrlRefused},
        NothingSentCase{"Https", true, "https://127.0.0.1:$PORT/", false, false,
                        Outcome::kUrlRefused},
        NothingSentCase{"RateLimited", true, "http://127.0.0.1:$PORT/", true,
                        true, Outcome::kRateLimited}),
    [](const testing::TestParamInfo<NothingSentCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace crash_reporter
