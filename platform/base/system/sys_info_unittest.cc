/*
 * Checks SysInfo against the running machine and tests the kernel release parser with fixed
 * strings. The system tests query the same kernel interfaces directly (sysconf, uname,
 * gethostname) and compare, or check relations such as free space not exceeding the total where
 * exact values vary by host. The parser test needs no particular kernel, so it alone pins down
 * malformed and oversized input.
 */
#include "base/system/sys_info.h"

#include <limits.h>
#include <stdint.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "base/files/file_path.h"
#include "gtest/gtest.h"

namespace base {
namespace {

TEST(SysInfoTest, ProcessorsAndMemory) {
  EXPECT_GE(SysInfo::NumberOfProcessors(), 1);
  EXPECT_EQ(SysInfo::NumberOfProcessors(), sysconf(_SC_NPROCESSORS_ONLN));

  const uint64_t physical = SysInfo::AmountOfPhysicalMemory();
  EXPECT_GT(physical, 0u);
  // The megabyte figure is rounded down, as integer division does: 1,572,864 bytes count as 1 MB.
  EXPECT_EQ(static_cast<uint64_t>(SysInfo::AmountOfPhysicalMemoryMB()),
            physical / (1024 * 1024));
  const uint64_t available = SysInfo::AmountOfAvailablePhysicalMemory();
  EXPECT_GT(available, 0u);
  EXPECT_LE(available, physical);
}

TEST(SysInfoTest, DiskSpace) {
  const int64_t free_space = SysInfo::AmountOfFreeDiskSpace(FilePath("/"));
  const int64_t total = SysInfo::AmountOfTotalDiskSpace(FilePath("/"));
  EXPECT_GE(free_space, 0);
  EXPECT_GT(total, 0);
  EXPECT_LE(free_space, total);

  // Failure is -1 rather than 0, because a full disk can truly report 0 free bytes.
  EXPECT_EQ(SysInfo::AmountOfFreeDiskSpace(FilePath()), -1);
  EXPECT_EQ(SysInfo::AmountOfFreeDiskSpace(
                FilePath("/nonexistent-kestrune-dir/child")),
            -1);
  EXPECT_EQ(SysInfo::AmountOfTotalDiskSpace(
                FilePath("/nonexistent-kestrune-dir/child")),
            -1);
}

TEST(SysInfoTest, OperatingSystemMatchesUname) {
  struct utsname info;
  ASSERT_EQ(uname(&info), 0);
  EXPECT_EQ(SysInfo::OperatingSystemName(), "Linux");
  EXPECT_EQ(SysInfo::OperatingSystemVersion(), info.release);

  int32_t major = -1, minor = -1, bugfix = -1;
  SysInfo::OperatingSystemVersionNumbers(&major, &minor, &bugfix);
  EXPECT_GE(major, 3);
  EXPECT_GE(minor, 0);
  EXPECT_GE(bugfix, 0);

#if defined(__x86_64__)
  EXPECT_EQ(SysInfo::OperatingSystemArchitecture(), "x86_64");
  EXPECT_FALSE(SysInfo::CPUModelName().empty());
#else
  EXPECT_FALSE(SysInfo::OperatingSystemArchitecture().empty());
#endif

  // One byte of the zeroed buffer is withheld from gethostname(), which may leave a truncated name
  // without a terminator.
  char host[HOST_NAME_MAX + 1] = {};
  ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
  EXPECT_EQ(SysInfo::HostName(), host);
  EXPECT_EQ(SysInfo::GetHostName(), host);
}

TEST(SysInfoTest, ParsesKernelReleaseNumbers) {
  struct Case {
    const char* release;
    int32_t major, minor, bugfix;
  };
  const Case cases[] = {
      {"6.18.44-fc-v3296", 6, 18, 44},
      {"6.1.0-18-amd64", 6, 1, 0},
      {"5.10", 5, 10, 0},
      {"4", 4, 0, 0},
      {"3.2.1.9", 3, 2, 1},
      {"4.19-rc1", 4, 19, 0},
      {"", 0, 0, 0},
      {"abc", 0, 0, 0},
      {"5..3", 5, 0, 0},
      {"99999999999.1", INT32_MAX, 1, 0},
  };
  // Two rows show where parsing stops. In "5..3" the empty minor part ends it, so the 3 does not
  // become the bugfix number; "99999999999.1" clamps major to INT32_MAX yet still reads minor as
  // 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.release);
    // Starting at -1 exposes an output left unwritten, since 0 is a valid result.
    int32_t major = -1, minor = -1, bugfix = -1;
    ParseOperatingSystemVersionNumbers(c.release, &major, &minor, &bugfix);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
    EXPECT_EQ(bugfix, c.bugfix);
  }
}

TEST(SysInfoTest, UptimeAdvances) {
  const TimeDelta first = SysInfo::Uptime();
  EXPECT_TRUE(first.is_positive());
  usleep(20000);
  EXPECT_GT(SysInfo::Uptime(), first);
}

}  // namespace
}  // namespace base
