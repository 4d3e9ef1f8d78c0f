// The platform's loaders of local schemes: file: (ranges, MIME types by
// extension and by sniffing, errors) and data:.
#include <stdint.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/test_support/task_environment.h"
#include "content/browser/loader/data_url_loader_factory.h"
#include "content/public/browser/file_url_loader.h"
#include "content/test_support/test_url_loader_client.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "net/base/filename_util.h"
#include "net/base/net_errors.h"

namespace content {
namespace {

// Each test gets its own temporary directory, filled by SetUp with small files. Some have an
// extension and some do not, so that the two ways of finding a MIME type can be told apart.
class FileURLLoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    Write("ten.txt", "0123456789");
    Write("empty.css", "");
    Write("page.html", "plain words, not markup");
    Write("markup", "<html><body>a page without an extension</body></html>");
    // These eight bytes are the PNG signature. What follows is not image data, so the type has to
    // come from the signature alone.
    Write("picture", std::string("\x89PNG\r\n\x1A\n", 8) + "rest");
    Write("blob", std::string("\x01\x02\x03", 3));
    ASSERT_TRUE(base::CreateDirectory(dir_.GetPath().Append("folder")));
  }

  // ASSERT_TRUE needs a void function and leaves only this one: a failed write is recorded, but
  // the caller goes on.
  void Write(const std::string& name, const std::string& contents) {
    ASSERT_TRUE(base::WriteFile(dir_.GetPath().Append(name), contents));
  }

  GURL UrlOf(const std::string& name) {
    return net::FilePathToFileURL(dir_.GetPath().Append(name));
  }

  // Loads through the platform's file loader and waits for the end.
  std::unique_ptr<TestURLLoaderClient> Load(
      const GURL& url,
      std::optional<std::string> range = {},
      std::optional<HttpHeaderList> extra_headers = {}) {
    auto client = std::make_unique<TestURLLoaderClient>();
    mojo::Remote<network::mojom::URLLoader> loader;
    CreateFileURLLoaderBypassingSecurityChecks(
        MakeURLRequest(url, std::move(range)), loader.BindNewPipeAndPassReceiver(),
        client->BindNewPipe(), std::move(extra_headers));
    // An EXPECT, because ASSERT cannot be used in a function that returns a value. The client is
    // handed back even after a timeout or failure.
    EXPECT_TRUE(client->RunUntilComplete()) << url.spec();
    return client;
  }

  // Declared first so that it outlives the other members; mojo pipes need a task environment.
  base::test::TaskEnvironment environment_;
  base::ScopedTempDir dir_;
};

TEST_F(FileURLLoaderTest, ServesFilesWithTheirTypeAndTheRangesAsked) {
  // `mime_type` is null in the rows that expect an error, where it is never read.
  struct Case {
    const char* file;
    std::optional<std::string> range;
    int error;
    const char* body;
    const char* mime_type;
    bool sniffed;
  };
  // Ranges count from 0 and include both ends, so "bytes=2-4" of the ten bytes gives "234".
  // "bytes=-3" means the last three, and "bytes=8-100" is cut at the end of the file to "89". A
  // start at 10 lies past the last byte, and reversed ends, several ranges or another unit are
  // refused with the same error.
  const Case cases[] = {
      {"ten.txt", std::nullopt, net::OK, "0123456789", "text/plain", false},
      {"ten.txt", "bytes=0-", net::OK, "0123456789", "text/plain", false},
      {"ten.txt", "bytes=2-4", net::OK, "234", "text/plain", false},
      {"ten.txt", "bytes=-3", net::OK, "789", "text/plain", false},
      {"ten.txt", "bytes=8-100", net::OK, "89", "text/plain", false},
      {"ten.txt", "bytes=0-1,4-5", net::ERR_REQUEST_RANGE_NOT_SATISFIABLE, "",
       nullptr, false},
      {"ten.txt", "bytes=10-", net::ERR_REQUEST_RANGE_NOT_SATISFIABLE, "",
       nullptr, false},
      {"ten.txt", "bytes=5-2", net::ERR_REQUEST_RANGE_NOT_SATISFIABLE, "",
       nullptr, false},
      {"ten.txt", "lines=1-2", net::ERR_REQUEST_RANGE_NOT_SATISFIABLE, "",
       nullptr, false},
      {"empty.css", std::nullopt, net::OK, "", "text/css", false},
      // The extension decides, whatever the bytes look like.
      {"page.html", std::nullopt, net::OK, "plain words, not markup",
       "text/html", false},
      // Without one the bytes do; a local file is never taken for a page by
      // its bytes.
      {"markup", std::nullopt, net::OK,
       "<html><body>a page without an extension</body></html>", "text/plain",
       true},
      {"picture", std::nullopt, net::OK, "\x89PNG\r\n\x1A\nrest", "image/png",
       true},
      {"blob", std::nullopt, net::OK, "\x01\x02\x03",
       "application/octet-stream", true},
      {"folder", std::nullopt, net::ERR_FILE_NOT_FOUND, "", nullptr, false},
      {"missing", std::nullopt, net::ERR_FILE_NOT_FOUND, "", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.range.value_or("(no range)"));
    std::unique_ptr<TestURLLoaderClient> client = Load(UrlOf(c.file), c.range);
    EXPECT_EQ(c.error, client->error_code());
    // A failed load must end without any response head, and the checks below would dereference it.
    if (c.error != net::OK) {
      EXPECT_FALSE(client->head());
      continue;
    }
    ASSERT_TRUE(client->head());
    EXPECT_EQ(c.body, client->body());
    // The length is that of the part served, not of the file: 3 for "bytes=2-4".
    EXPECT_EQ(static_cast<int64_t>(client->body().size()),
              client->head()->content_length);
    EXPECT_EQ(static_cast<int64_t>(client->body().size()),
              client->status()->decoded_body_length);
    EXPECT_EQ(c.mime_type, client->head()->mime_type);
    EXPECT_EQ(c.sniffed, client->head()->did_mime_sniff);
    EXPECT_FALSE(client->head()->headers) << "no header set was given";
  }
}

// More than 300 KB, so the body has to arrive in many reads instead of a single one.
TEST_F(FileURLLoaderTest, LargeFilesStreamThroughThePipe) {
  std::string contents;
  // Appends "0,1,2,..." until the size reaches 307200 bytes. The growing numbers make a lost,
  // repeated or swapped chunk visible, which a repeated pattern could hide.
  for (int i = 0; contents.size() < 300 * 1024; ++i)
    contents += std::to_string(i) + ",";
  Write("large.json", contents);
  std::unique_ptr<TestURLLoaderClient> client = Load(UrlOf("large.json"));
  EXPECT_EQ(net::OK, client->error_code());
  EXPECT_EQ(contents.size(), client->body().size());
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both large strings on a mismatch.
  EXPECT_TRUE(client->body() == contents);

  // A range deep inside, past the bytes read for sniffing.
  client = Load(UrlOf("large.json"), "bytes=100000-200000");
  // Both ends count: 200000 - 100000 + 1 = 100001 bytes.
  EXPECT_TRUE(client->body() == contents.substr(100000, 100001));
}

// Given headers come back in the response with Content-Type appended after them, so their order is
// part of the check. Without a given set there are no headers at all, as the test of the ranges
// shows.
TEST_F(FileURLLoaderTest, AGivenHeaderSetGetsTheContentType) {
  HttpHeaderList headers;
  auto header = std::make_unique<network::mojom::HttpHeader>();
  header->name = "X-From";
  header->value = "test";
  headers.push_back(std::move(header));
  std::unique_ptr<TestURLLoaderClient> client =
      Load(UrlOf("page.html"), std::nullopt, std::move(headers));
  // These two assertions guard the dereferences and the index 1 below.
  ASSERT_TRUE(client->head() && client->head()->headers);
  ASSERT_EQ(2u, client->head()->headers->size());
  EXPECT_EQ("X-From", (*client->head()->headers)[0]->name);
  EXPECT_EQ("Content-Type", (*client->head()->headers)[1]->name);
  EXPECT_EQ("text/html", (*client->head()->headers)[1]->value);

  // A URL that names no local file.
  client = Load(GURL("file://elsewhere/x.txt"));
  // The URL has a host, so it maps to no local path. That is ERR_FAILED, unlike the
  // ERR_FILE_NOT_FOUND of a local path without a file.
  EXPECT_EQ(net::ERR_FAILED, client->error_code());
}

TEST(DataURLLoaderTest, BodiesTypesAndErrors) {
  base::test::TaskEnvironment environment;
  mojo::Remote<network::mojom::URLLoaderFactory> factory(
      CreateDataURLLoaderFactory());
  // `body` is a std::string because one of the bodies starts with a zero byte, at which a C string
  // would end.
  struct Case {
    const char* url;
    int error;
    const char* mime_type;
    const char* charset;
    std::string body;
  };
  // Without a type the result is text/plain in US-ASCII, but a type given without a charset leaves
  // the charset empty. The base64 text aMOp decodes to the bytes 68 C3 A9, "hé" in UTF-8, and the
  // fragment after '#' is not part of the data. AAEC gives the bytes 0, 1 and 2, hence the
  // explicit length 3.
  const Case cases[] = {
      {"data:text/html,<p>Hi%20there</p>", net::OK, "text/html", "",
       "<p>Hi there</p>"},
      {"data:,plain", net::OK, "text/plain", "US-ASCII", "plain"},
      {"data:text/plain;charset=UTF-8;base64,aMOp#fragment", net::OK,
       "text/plain", "UTF-8", "h\xC3\xA9"},
      {"data:application/octet-stream;base64,AAEC", net::OK,
       "application/octet-stream", "", std::string("\0\1\2", 3)},
      {"data:text/plain;base64,!!!", net::ERR_INVALID_URL, nullptr, nullptr,
       ""},
      {"data:no-comma", net::ERR_INVALID_URL, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    TestURLLoaderClient client;
    mojo::Remote<network::mojom::URLLoader> loader;
    // All rows share one factory, so a URL that fails must not keep it from serving the next one.
    factory->CreateLoaderAndStart(loader.BindNewPipeAndPassReceiver(), 0, 0,
                                  MakeURLRequest(GURL(c.url)),
                                  client.BindNewPipe());
    ASSERT_TRUE(client.RunUntilComplete());
    EXPECT_EQ(c.error, client.error_code());
    // The expected type and charset are null in the error rows, and a null pointer must not be
    // compared with a std::string.
    if (c.error != net::OK)
      continue;
    ASSERT_TRUE(client.head());
    EXPECT_EQ(c.mime_type, client.head()->mime_type);
    EXPECT_EQ(c.charset, client.head()->charset);
    EXPECT_EQ(c.body, client.body());
  }
}

}  // namespace
}  // namespace content
