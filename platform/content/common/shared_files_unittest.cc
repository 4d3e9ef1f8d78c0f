/*
 * Exercises the parser, the formatter and the registration against real descriptors, because what
 * is accepted depends on what is open in the test process. The fixture supplies two open pipe ends
 * and a number that has been closed again. A table of switch values covers the parser, a round
 * trip ties it to the formatter, and the last test changes the process-wide descriptor table, so
 * it saves the mapping first and puts it back at the end.
 */
#include "content/common/shared_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "base/command_line.h"
#include "base/files/scoped_file.h"
#include "base/posix/global_descriptors.h"
#include "crash/crashpad.h"
#include "gtest/gtest.h"

namespace content {
namespace {

using Mapping = base::GlobalDescriptors::Mapping;
constexpr auto kCrashKey = crash_reporter::kCrashDumpSignal;

// Two open descriptors the values below can name, and one that is not.
class SharedFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(0, pipe2(fds, O_CLOEXEC));
    a_.reset(fds[0]);
    b_.reset(fds[1]);
    // Duplicating and closing yields a number that was valid a moment ago. The system hands out
    // the lowest free number, so a test that opens a file before using closed_ may find it open
    // again.
    closed_ = dup(a_.get());
    ASSERT_GE(closed_, 0);
    close(closed_);
  }

  std::string A() const { return std::to_string(a_.get()); }
  std::string B() const { return std::to_string(b_.get()); }

  // These close the pipe ends with the fixture; closed_ is a plain int because it owns nothing.
  base::ScopedFD a_, b_;
  int closed_ = -1;
};

TEST_F(SharedFilesTest, OnlyWellFormedEntriesOfKnownKeysAndOpenFilesCount) {
  const std::string key = std::to_string(kCrashKey);
  // Built at run time, since the values contain the descriptor numbers of this run.
  const struct {
    const char* what;
    std::string value;
    Mapping expected;
  } cases[] = {
      {"one file", key + ":" + A(), {{kCrashKey, a_.get()}}},
      {"empty", "", {}},
      {"no colon", key + A(), {}},
      {"no key", ":" + A(), {}},
      {"no descriptor", key + ":", {}},
      {"not decimal", key + ":0x" + A(), {}},
      {"signed", key + ":+" + A(), {}},
      {"spaces", " " + key + ":" + A(), {}},
      {"trailing junk", key + ":" + A() + "x", {}},
      {"two colons", key + ":" + A() + ":" + A(), {}},
      {"too large", key + ":99999999999999999999", {}},
      {"unknown key", "12345:" + A(), {}},
      {"standard stream", key + ":1", {}},
      {"closed descriptor", key + ":" + std::to_string(closed_), {}},
      {"key given twice: the first counts",
       key + ":" + A() + "," + key + ":" + B(), {{kCrashKey, a_.get()}}},
      {"bad entries around a good one",
       "junk,,7:" + B() + "," + key + ":" + A() + ",",
       {{kCrashKey, a_.get()}}},
  };
  for (const auto& c : cases) {
    // The cases share one expectation, so the trace tells which of them failed.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, ParseSharedFiles(c.value));
  }
}

TEST_F(SharedFilesTest, WhatTheBrowserWritesTheChildReadsBack) {
  const Mapping files = {{kCrashKey, b_.get()}};
  EXPECT_EQ(std::to_string(kCrashKey) + ":" + B(), FormatSharedFiles(files));
  EXPECT_EQ(files, ParseSharedFiles(FormatSharedFiles(files)));
  EXPECT_EQ("", FormatSharedFiles({}));
}

TEST_F(SharedFilesTest, RegisteredFilesAreFoundByKeyAndNotInherited) {
  base::GlobalDescriptors* descriptors = base::GlobalDescriptors::GetInstance();
  const Mapping saved = descriptors->GetMapping();
  // As a launch leaves it: inheritable.
  base::ScopedFD mapped(dup(a_.get()));
  ASSERT_TRUE(mapped.is_valid());
  // dup() does not copy close-on-exec, although a_ has it. Checking that here makes the last flag
  // test prove a change.
  ASSERT_EQ(0, fcntl(mapped.get(), F_GETFD) & FD_CLOEXEC);

  base::CommandLine without(base::CommandLine::StringVector{"child"});
  RegisterSharedFiles(without);
  EXPECT_EQ(saved, descriptors->GetMapping());

  // The second entry names an open descriptor, so its key 9 is the reason it must not be
  // registered.
  base::CommandLine command_line(base::CommandLine::StringVector{
      "child", "--shared-files=" + std::to_string(kCrashKey) + ":" +
                   std::to_string(mapped.get()) + ",9:" + B()});
  RegisterSharedFiles(command_line);
  EXPECT_EQ(mapped.get(), descriptors->MaybeGet(kCrashKey));
  EXPECT_EQ(-1, descriptors->MaybeGet(9));
  EXPECT_NE(0, fcntl(mapped.get(), F_GETFD) & FD_CLOEXEC);
  descriptors->Reset(saved);
}

}  // namespace
}  // namespace content
