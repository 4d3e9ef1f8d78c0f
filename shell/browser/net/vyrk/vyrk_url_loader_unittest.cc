// Files inside vyrk archives served as URL responses.
#include "shell/browser/net/vyrk/vyrk_url_loader.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/test_support/task_environment.h"
#include "content/test_support/test_url_loader_client.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "net/base/filename_util.h"
#include "net/base/net_errors.h"
#include "shell/common/vyrk/test_support/archive_builder.h"

namespace kestrune {
namespace {

// Builds one archive per test in a temporary directory, with a plain file beside it, and runs
// loads against both to completion.
class VyrkURLLoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    // The entries cover the different ways to be served: known extensions, an unknown one, none at
    // all, an empty file, a nested path, a directory and an unpacked file.
    vyrk::test::ArchiveBuilder builder;
    builder.AddFile("index.html", "<p>not sniffed</p>")
        .AddFile("ten.bin", "0123456789")
        .AddFile("empty.js", "")
        .AddFile("lib/app.js", "console.log(1)")
        .AddFile("picture", std::string("\x89PNG\r\n\x1A\n", 8) + "data")
        .AddFile("page", "<!DOCTYPE html><title>x</title>")
        .AddDirectory("assets")
        .AddUnpackedFile("native.dat", 6);
    archive_ = dir_.GetPath().Append("app.vyrk");
    ASSERT_TRUE(builder.WriteTo(archive_));
    // The bytes of an unpacked entry live beside the archive, in a directory named after it plus
    // ".unpacked". The 6 given to the builder is the length of "native".
    ASSERT_TRUE(base::CreateDirectory(dir_.GetPath().Append("app.vyrk.unpacked")));
    ASSERT_TRUE(base::WriteFile(
        dir_.GetPath().Append("app.vyrk.unpacked").Append("native.dat"),
        "native"));
    ASSERT_TRUE(base::WriteFile(dir_.GetPath().Append("outside.txt"), "plain"));
  }

  // Runs one request to its end and returns the client holding the head, body and status. An empty
  // range sends no range header.
  std::unique_ptr<content::TestURLLoaderClient> Load(
      const GURL& url,
      std::optional<std::string> range = {}) {
    network::mojom::URLRequestPtr request =
        content::MakeURLRequest(url, std::move(range));
    // Header names are matched without case.
    if (!request->headers.empty())
      request->headers[0]->name = "range";
    auto client = std::make_unique<content::TestURLLoaderClient>();
    // Kept in scope until the load has completed, because dropping the remote would close the
    // loader's pipe.
    mojo::Remote<network::mojom::URLLoader> loader;
    CreateVyrkURLLoader(std::move(request), loader.BindNewPipeAndPassReceiver(),
                        client->BindNewPipe(), std::nullopt);
    EXPECT_TRUE(client->RunUntilComplete()) << url.spec();
    return client;
  }

  // Appends below the archive as if it were a directory; the operating system knows no such path,
  // only the loader resolves it.
  GURL InArchive(const std::string& path) {
    return net::FilePathToFileURL(archive_.Append(path));
  }

  // Declared first so that it is destroyed last, after the directory the loads read from.
  base::test::TaskEnvironment environment_;
  base::ScopedTempDir dir_;
  base::FilePath archive_;
};

TEST_F(VyrkURLLoaderTest, EntriesRangesTypesAndErrors) {
  struct Case {
    std::string path;
    std::optional<std::string> range;
    int error;
    std::string body;
    // Null means the type is not compared. In rows with an error, this and the next field go
    // unused.
    const char* mime_type;
    bool sniffed;
  };
  // Ranges are inclusive and count from the entry's start: in "0123456789", 2-4 gives "234" and -4
  // the last four bytes. 10-12 starts past the last index, 9, and two ranges at once are refused
  // even though both would fit. In lib/app.js, 8- skips the eight characters of "console.".
  const Case cases[] = {
      {"index.html", std::nullopt, net::OK, "<p>not sniffed</p>", "text/html",
       false},
      {"ten.bin", "bytes=0-", net::OK, "0123456789", nullptr, true},
      {"ten.bin", "bytes=0-9", net::OK, "0123456789", nullptr, true},
      {"ten.bin", "bytes=2-4", net::OK, "234", nullptr, true},
      {"ten.bin", "bytes=-4", net::OK, "6789", nullptr, true},
      {"ten.bin", "bytes=0-1,3-4", net::ERR_REQUEST_RANGE_NOT_SATISFIABLE, "",
       nullptr, false},
      {"ten.bin", "bytes=10-12", net::ERR_REQUEST_RANGE_NOT_SATISFIABLE, "",
       nullptr, false},
      {"empty.js", std::nullopt, net::OK, "", "text/javascript", false},
      {"lib/app.js", "bytes=8-", net::OK, "log(1)", "text/javascript", false},
      {"picture", std::nullopt, net::OK, "\x89PNG\r\n\x1A\ndata", "image/png",
       true},
      // Markup is not sniffed from a local file.
      {"page", std::nullopt, net::OK, "<!DOCTYPE html><title>x</title>",
       "text/plain", true},
      {"native.dat", std::nullopt, net::OK, "native", nullptr, true},
      {"assets", std::nullopt, net::ERR_FILE_NOT_FOUND, "", nullptr, false},
      {"missing.js", std::nullopt, net::ERR_FILE_NOT_FOUND, "", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.range.value_or("(no range)"));
    std::unique_ptr<content::TestURLLoaderClient> client =
        Load(InArchive(c.path), c.range);
    EXPECT_EQ(c.error, client->error_code());
    if (c.error != net::OK) {
      // A failed load completes without a head, so the remaining checks would have nothing to
      // read.
      EXPECT_FALSE(client->head());
      continue;
    }
    ASSERT_TRUE(client->head());
    EXPECT_EQ(c.body, client->body());
    // Both lengths are those of the part sent: 3 for bytes=2-4, not the entry's 10.
    EXPECT_EQ(static_cast<int64_t>(c.body.size()),
              client->head()->content_length);
    EXPECT_EQ(static_cast<int64_t>(c.body.size()),
              client->status()->encoded_body_length);
    if (c.mime_type) {
      EXPECT_EQ(c.mime_type, client->head()->mime_type);
    }
    // False where the extension settled the type, as for index.html; true for "picture" and
    // "page", which have no extension, and for .bin.
    EXPECT_EQ(c.sniffed, client->head()->did_mime_sniff);
  }
}

// Covers the two ways out of the archive branch: a path with no archive in it, and a URL that
// yields no local path.
TEST_F(VyrkURLLoaderTest, PathsOutsideArchivesGoToThePlatformLoader) {
  std::unique_ptr<content::TestURLLoaderClient> client =
      Load(net::FilePathToFileURL(dir_.GetPath().Append("outside.txt")));
  EXPECT_EQ(net::OK, client->error_code());
  EXPECT_EQ("plain", client->body());

  // The archive itself is a file like any other.
  std::string archive_bytes;
  ASSERT_TRUE(base::ReadFileToString(archive_, &archive_bytes));
  // The path ends at the archive with nothing below it, so the whole file comes back byte for
  // byte.
  client = Load(net::FilePathToFileURL(archive_));
  EXPECT_EQ(net::OK, client->error_code());
  EXPECT_TRUE(client->body() == archive_bytes);

  // The host makes the conversion to a local path fail, so the load ends before an archive is
  // looked for.
  client = Load(GURL("file://host/app.vyrk/index.html"));
  EXPECT_EQ(net::ERR_FAILED, client->error_code());
}

}  // namespace
}  // namespace kestrune
