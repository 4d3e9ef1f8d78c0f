/*
 * Checks the static path building against a real temporary directory, and the id counter through
 * two delegates that have no manager. No dialog or download item is involved.
 */
#include "shell/browser/kestrune_download_manager_delegate.h"

#include <vector>

#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/files/scoped_temp_dir.h"
#include "gtest/gtest.h"
#include "url/gurl.h"

namespace kestrune {
namespace {

// The steps build on each other: files made early in the test stay on disk and decide the numbers
// expected later. Proposing a path creates no file, so asking again without a change on disk gives
// the same name.
TEST(SessionDownloadDelegateTest, ProposedPathsNeverNameAnExistingFile) {
  base::ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  const base::FilePath downloads = temp.GetPath().Append("deep").Append("Downloads");
  const GURL url("http://example.test/files/file.txt");
  auto propose = [&](const base::FilePath& last) {
    return SessionDownloadDelegate::CreateDownloadPath(
        url, std::string(), std::string(), "text/plain", last, downloads);
  };

  // The default directory is made when missing.
  EXPECT_EQ(downloads.Append("file.txt"), propose(base::FilePath()));
  // Two levels, deep and Downloads, were missing, so this also shows that parent directories are
  // made.
  EXPECT_TRUE(base::DirectoryExists(downloads));

  // A taken name, or one whose partial file is there, gets a number.
  ASSERT_TRUE(base::WriteFile(downloads.Append("file.txt"), std::string_view("mine")));
  EXPECT_EQ(downloads.Append("file (1).txt"), propose(base::FilePath()));
  ASSERT_TRUE(base::WriteFile(downloads.Append("file (1).txt.crdownload"), std::string_view()));
  // file.txt is taken by a real file and file (1).txt only by its partial file, so the first free
  // number is 2.
  EXPECT_EQ(downloads.Append("file (2).txt"), propose(base::FilePath()));
  std::string kept;
  ASSERT_TRUE(base::ReadFileToString(downloads.Append("file.txt"), &kept));
  EXPECT_EQ("mine", kept);

  // The last chosen directory while it exists, else the default again.
  const base::FilePath chosen = temp.GetPath().Append("chosen");
  ASSERT_TRUE(base::CreateDirectory(chosen));
  EXPECT_EQ(chosen.Append("file.txt"), propose(chosen));
  ASSERT_TRUE(base::DeletePathRecursively(chosen));
  // The chosen directory is gone, so the default one is used again, where the first two names are
  // still taken.
  EXPECT_EQ(downloads.Append("file (2).txt"), propose(chosen));

  // A name without an extension is numbered at its end; a server's
  // hostile name stays inside the directory.
  EXPECT_EQ(downloads.Append("download"),
            SessionDownloadDelegate::CreateDownloadPath(
                GURL("http://example.test/"), "", "", "", {}, downloads));
  // The header's name wins over the URL's file.txt, and its slashes become underscores, so it
  // cannot lead out of the directory.
  EXPECT_EQ(downloads.Append("_etc_passwd"),
            SessionDownloadDelegate::CreateDownloadPath(
                url, "attachment; filename=\"/etc/passwd\"", "", "", {},
                downloads));
  ASSERT_TRUE(base::WriteFile(downloads.Append("download"), std::string_view()));
  EXPECT_EQ(downloads.Append("download (1)"),
            SessionDownloadDelegate::UniquePath(downloads.Append("download")));
}

// The counter belongs to the process and other tests may have advanced it, so ids are compared
// with the first one taken and not with fixed numbers.
TEST(SessionDownloadDelegateTest, IdsAreSharedByEverySession) {
  SessionDownloadDelegate first(nullptr);
  SessionDownloadDelegate second(nullptr);
  std::vector<uint32_t> ids;
  auto take = [&](SessionDownloadDelegate& delegate) {
    delegate.GetNextId(
        base::BindOnce([](std::vector<uint32_t>* ids, uint32_t id) {
          ids->push_back(id);
        }, &ids));
  };
  take(first);
  take(second);
  take(first);
  ASSERT_EQ(3u, ids.size());
  EXPECT_NE(content::DownloadManagerDelegate::kInvalidId, ids[0]);
  EXPECT_EQ(ids[0] + 1, ids[1]);
  EXPECT_EQ(ids[0] + 2, ids[2]);
}

}  // namespace
}  // namespace kestrune
