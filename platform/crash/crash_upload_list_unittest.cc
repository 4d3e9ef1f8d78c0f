/*
 * Tests the log parser alone, then UploadList over real files in a temporary directory. The list
 * tests lay out a log and "pending" and "completed" directories, call LoadSync(), and check what
 * GetUploads() copies out. Dump times are set explicitly, so the expected order doesn't depend on
 * when the test runs.
 */
#include "crash/crash_upload_list.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/time/time.h"
#include "crash/crash_dump.h"
#include "gtest/gtest.h"

namespace crash_reporter {
namespace {

using State = UploadList::UploadInfo::State;

TEST(CrashUploadListTest, ParsesLogSkippingMalformedLines) {
  // Three lines survive. "garbage" has one field, ",no-time" has no number to parse, "-5" is not
  // positive, and "1700000001," and "1700000004,," name neither id. The blank last line is dropped
  // by the splitter.
  std::vector<UploadList::UploadInfo> uploads = ParseUploadLog(
      "1700000000,first\n"
      "garbage\n"
      ",no-time\n"
      "1700000001,\n"
      "-5,negative\n"
      "  1700000002.5 , second , local-2 , extra\n"
      // Accepted by a server that answered no id: still an upload.
      "1700000003,,local-3\n"
      "1700000004,,\n"
      "\n");
  // Fatal on a mismatch, because the checks below index up to uploads[2].
  ASSERT_EQ(3u, uploads.size());
  EXPECT_EQ("first", uploads[0].upload_id);
  EXPECT_EQ(1700000000, uploads[0].upload_time.ToTimeT());
  EXPECT_EQ("", uploads[0].local_id);
  EXPECT_EQ("second", uploads[1].upload_id);
  // Spaces around fields are trimmed, and the fourth field, "extra", is ignored.
  EXPECT_EQ("local-2", uploads[1].local_id);
  EXPECT_EQ(State::kUploaded, uploads[1].state);
  EXPECT_EQ("", uploads[2].upload_id);
  EXPECT_EQ("local-3", uploads[2].local_id);
  EXPECT_EQ(1700000003, uploads[2].upload_time.ToTimeT());
  EXPECT_EQ(State::kUploaded, uploads[2].state);
}

TEST(CrashUploadListTest, CombinesLogAndDatabaseNewestFirst) {
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  const base::FilePath db = dir.GetPath();
  ASSERT_TRUE(base::CreateDirectory(db.Append("pending")));
  ASSERT_TRUE(base::CreateDirectory(db.Append("completed")));
  // The file's modification time is what UploadList takes as the capture time, so it is set by
  // hand. ASSERT_TRUE returns without a value, which means this lambda has to return void.
  auto make_dump = [&](const char* subdir, const char* id, time_t when) {
    const base::FilePath path =
        db.Append(subdir).Append(std::string(id) + ".dmp");
    ASSERT_TRUE(base::WriteFile(path, "x"));
    const base::Time time = base::Time::FromTimeT(when);
    ASSERT_TRUE(base::TouchFile(path, time, time));
  };
  make_dump("completed", "uploaded-local", 1600000000);
  make_dump("completed", "never-uploaded", 1600000100);
  make_dump("pending", "waiting", 1800000000);
  // The first line has no local id and so can't be matched to a dump; the second names a file in
  // "completed".
  ASSERT_TRUE(base::WriteFile(db.Append("uploads.log"),
                              "1700000000,old-report\n"
                              "1750000000,new-report,uploaded-local\n"));

  UploadList list(db.Append("uploads.log"), db);
  list.LoadSync();
  std::vector<UploadList::UploadInfo> uploads;
  list.GetUploads(100, &uploads);
  // Two log lines, one pending dump and one unmatched completed dump. A fifth entry would mean
  // "uploaded-local" was listed both from the log and from its file.
  ASSERT_EQ(4u, uploads.size());
  // Pending (captured 1800000000), then the uploads by upload time, then the
  // dump that was set aside (captured 1600000100).
  EXPECT_EQ(State::kPending, uploads[0].state);
  EXPECT_EQ("waiting", uploads[0].local_id);
  EXPECT_TRUE(uploads[0].upload_id.empty());
  EXPECT_EQ("new-report", uploads[1].upload_id);
  // Taken from the matched dump file, while the entry's position comes from its upload time,
  // 1750000000.
  EXPECT_EQ(1600000000, uploads[1].capture_time.ToTimeT());
  EXPECT_EQ("old-report", uploads[2].upload_id);
  EXPECT_TRUE(uploads[2].capture_time.is_null());
  EXPECT_EQ(State::kNotUploaded, uploads[3].state);
  EXPECT_EQ("never-uploaded", uploads[3].local_id);

  // The vector still holds four entries; a size of 1 shows that they are replaced, not added to.
  list.GetUploads(1, &uploads);
  EXPECT_EQ(1u, uploads.size());
}

// Only regular files count: a FIFO would block the reader for good and a
// device would never end.
TEST(CrashUploadListTest, NonRegularFilesAreNeitherReadNorListed) {
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  const base::FilePath db = dir.GetPath();
  ASSERT_TRUE(base::CreateDirectory(db.Append("pending")));
  ASSERT_TRUE(base::CreateDirectory(db.Append("completed")));
  // LoadSync() has to get past this log without opening it for a blocking read, and still list the
  // dumps.
  ASSERT_EQ(0, mkfifo(db.Append("uploads.log").value().c_str(), 0600));
  ASSERT_EQ(
      0, mkfifo(db.Append("pending").Append("fifo.dmp").value().c_str(), 0600));
  // The link's target decides: this name leads to a device, so it isn't listed.
  ASSERT_TRUE(
      base::CreateSymbolicLink(base::FilePath("/dev/zero"),
                               db.Append("completed").Append("device.dmp")));
  // A directory is left out too, although its name matches the dump pattern.
  ASSERT_TRUE(base::CreateDirectory(db.Append("pending").Append("dir.dmp")));
  ASSERT_TRUE(base::WriteFile(db.Append("pending").Append("real.dmp"), "x"));

  UploadList list(db.Append("uploads.log"), db);
  list.LoadSync();
  std::vector<UploadList::UploadInfo> uploads;
  list.GetUploads(100, &uploads);
  ASSERT_EQ(1u, uploads.size());
  EXPECT_EQ("real", uploads[0].local_id);

  // The reader is also called directly, since an empty result from LoadSync() wouldn't tell a
  // refused log from an empty one.
  std::string contents;
  EXPECT_FALSE(
      base::ReadRegularFileToString(db.Append("uploads.log"), &contents, 100));
  EXPECT_FALSE(base::ReadRegularFileToString(
      db.Append("completed").Append("device.dmp"), &contents, 100));
  // The size limit is inclusive: five bytes pass with a limit of 5, and with 4 the read fails
  // instead of returning the first four.
  ASSERT_TRUE(base::WriteFile(db.Append("five"), "12345"));
  EXPECT_TRUE(base::ReadRegularFileToString(db.Append("five"), &contents, 5));
  EXPECT_EQ("12345", contents);
  EXPECT_FALSE(base::ReadRegularFileToString(db.Append("five"), &contents, 4));
}

TEST(CrashUploadListTest, MissingSourcesGiveAnEmptyList) {
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  // Neither path exists in the fresh directory. LoadSync() returns nothing, so absence shows only
  // as an empty list.
  UploadList list(dir.GetPath().Append("uploads.log"),
                  dir.GetPath().Append("no-such-db"));
  list.LoadSync();
  std::vector<UploadList::UploadInfo> uploads;
  list.GetUploads(100, &uploads);
  EXPECT_TRUE(uploads.empty());
}

}  // namespace
}  // namespace crash_reporter
