/*
 * Checks the /proc readers on three kinds of input: fixed meminfo text, the test process itself,
 * and launched children both running and reaped. Live figures vary with the machine, so those
 * tests mostly assert bounds or growth caused by work they do themselves, and exact values where
 * the setup dictates them. The descriptor limit belongs to the whole process, so the test that
 * changes it puts it back for whatever runs next.
 */
#include "base/process/process_metrics.h"

#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/posix/eintr_wrapper.h"
#include "base/process/launch.h"
#include "base/process/test_support/process_test_util.h"
#include "gtest/gtest.h"

namespace base {
namespace {

TEST(ProcMeminfoTest, ParsesFieldsAndFallsBackForAvailable) {
  const std::string with_available =
      "MemTotal:       16318512 kB\n"
      "MemFree:         1226360 kB\n"
      "MemAvailable:    9561212 kB\n"
      "Buffers:          517540 kB\n"
      "Cached:          7437420 kB\n"
      "SwapCached:        10000 kB\n"
      "Active(anon):    3000000 kB\n"
      "Inactive(file):  4000000 kB\n"
      "SwapTotal:       2097148 kB\n"
      "SwapFree:        2000000 kB\n";
  SystemMemoryInfoKB info;
  ASSERT_TRUE(ParseProcMeminfo(with_available, &info));
  EXPECT_EQ(info.total, 16318512u);
  EXPECT_EQ(info.free, 1226360u);
  EXPECT_EQ(info.available, 9561212u);
  EXPECT_EQ(info.buffers, 517540u);
  // "SwapCached" must not be taken for "Cached".
  EXPECT_EQ(info.cached, 7437420u);
  EXPECT_EQ(info.active_anon, 3000000u);
  EXPECT_EQ(info.inactive_file, 4000000u);
  EXPECT_EQ(info.swap_total, 2097148u);
  EXPECT_EQ(info.swap_free, 2000000u);

  // `info` is reused to expose stale figures: `available` must become 100 + 20 + 300 = 420, and
  // `swap_total` must drop from 2097148 to 0.
  const std::string old_kernel =
      "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 20 kB\nCached: 300 kB\n";
  ASSERT_TRUE(ParseProcMeminfo(old_kernel, &info));
  EXPECT_EQ(info.available, 420u);
  EXPECT_EQ(info.swap_total, 0u);
}

TEST(ProcMeminfoTest, RejectsInputWithoutTotal) {
  SystemMemoryInfoKB info;
  // A marker that each failed parse below has to leave alone.
  info.total = 5;
  EXPECT_FALSE(ParseProcMeminfo("", &info));
  EXPECT_FALSE(ParseProcMeminfo("MemFree: 100 kB\n", &info));
  // Here the line is present, but its value is no number.
  EXPECT_FALSE(ParseProcMeminfo("MemTotal: lots\n", &info));
  EXPECT_EQ(info.total, 5u);
}

TEST(ProcMeminfoTest, SystemFiguresAreConsistent) {
  SystemMemoryInfoKB info;
  ASSERT_TRUE(GetSystemMemoryInfo(&info));
  EXPECT_GT(info.total, 0u);
  EXPECT_LE(info.free, info.total);
  EXPECT_LE(info.available, info.total);
  // Holds without swap too, where both figures are 0.
  EXPECT_LE(info.swap_free, info.swap_total);
}

TEST(ProcessMetricsTest, MemoryOfCurrentProcess) {
  auto metrics = ProcessMetrics::CreateCurrentProcessMetrics();
  EXPECT_EQ(GetPageSize(), static_cast<size_t>(sysconf(_SC_PAGESIZE)));
  const size_t rss = metrics->GetResidentSetSize();
  EXPECT_GT(rss, 0u);
  // The kernel counts resident memory in whole pages.
  EXPECT_EQ(rss % GetPageSize(), 0u);
  // The peak is read after the current size and can only have grown.
  EXPECT_GE(metrics->GetPeakWorkingSetSize(), rss);
  EXPECT_GT(metrics->GetVirtualMemorySize(), rss);

  // Touching 64 MiB of new pages shows up in the resident set. The pages
  // come straight from the kernel: the heap may already hold that much
  // freed memory, still resident, from whatever ran before.
  const size_t size = 64 << 20;
  void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  char* block = static_cast<char*>(mapped);
  memset(block, 1, size);
  // The 8 MiB on the left are slack for other pages that leave the resident set between the two
  // readings.
  EXPECT_GE(metrics->GetWorkingSetSize() + (8 << 20), rss + size);
  // Using the block after the measurement keeps the memset() from being a dead store.
  EXPECT_EQ(block[size - 1], 1);
  munmap(mapped, size);
}

TEST(ProcessMetricsTest, CpuUsageGrowsWhileBusy) {
  auto metrics = ProcessMetrics::CreateCurrentProcessMetrics();
  // This call only sets the baseline for the percentage checked at the end of the test.
  EXPECT_EQ(metrics->GetPlatformIndependentCPUUsage(), 0.0);
  const TimeDelta start = metrics->GetCumulativeCPUUsage();
  ASSERT_FALSE(start.is_negative());

  // Spin until the kernel has accounted some CPU time to us.
  const TimeTicks guard = TimeTicks::Now() + test::kHangGuard;
  // volatile keeps the compiler from removing the busy loop.
  volatile uint64_t sink = 0;
  // CPU time advances in clock ticks, 10 ms each at 100 Hz, so 50 ms spans several of them. The
  // guard ends the loop if the figure never moves.
  while (metrics->GetCumulativeCPUUsage() - start < Milliseconds(50) &&
         TimeTicks::Now() < guard) {
    for (int i = 0; i < 1000000; ++i) {
      sink = sink + i;
    }
  }
  EXPECT_GE(metrics->GetCumulativeCPUUsage() - start, Milliseconds(50));
  EXPECT_GT(metrics->GetPlatformIndependentCPUUsage(), 0.0);
}

TEST(ProcessMetricsTest, IoCountersSeeWrites) {
  auto metrics = ProcessMetrics::CreateCurrentProcessMetrics();
  IoCounters before;
  ASSERT_TRUE(metrics->GetIOCounters(&before));
  const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string data(100000, 'x');
  // /dev/null takes the whole buffer and stores nothing, yet the call and its bytes still count in
  // syscw and wchar.
  ASSERT_EQ(write(fd, data.data(), data.size()),
            static_cast<ssize_t>(data.size()));
  close(fd);
  IoCounters after;
  ASSERT_TRUE(metrics->GetIOCounters(&after));
  // A lower bound, since other writes by this process count as well.
  EXPECT_GE(after.WriteTransferCount, before.WriteTransferCount + 100000);
  EXPECT_GT(after.WriteOperationCount, before.WriteOperationCount);
  EXPECT_FALSE(metrics->GetIOCounters(nullptr));
}

TEST(ProcessMetricsTest, ThreadsAndDescriptorsOfCurrentProcess) {
  auto metrics = ProcessMetrics::CreateCurrentProcessMetrics();
  // Standard input, output and error are expected to be open.
  EXPECT_GE(metrics->GetOpenFdCount(), 3);

  struct rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_cur != RLIM_INFINITY) {
    EXPECT_EQ(metrics->GetOpenFdSoftLimit(), static_cast<int>(limit.rlim_cur));
    EXPECT_EQ(GetMaxFds(), static_cast<size_t>(limit.rlim_cur));
  }

  const int threads_before = metrics->GetNumberOfThreads();
  EXPECT_GE(threads_before, 1);
  std::atomic<bool> stop{false};
  // The thread stays alive until `stop` is set, so it is sure to exist while the threads are
  // counted.
  std::thread extra([&stop] {
    while (!stop.load()) {
      usleep(1000);
    }
  });
  EXPECT_GE(metrics->GetNumberOfThreads(), 2);
  // Must come before join(), which would otherwise wait forever.
  stop = true;
  extra.join();
}

TEST(ProcessMetricsTest, DescriptorsOfChildAreExactlyTheMappedOnes) {
  int in[2], out[2];
  // Close-on-exec keeps the original descriptor numbers out of the shell, which matters for the
  // exact count below.
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(null_fd, 0);
  LaunchOptions options;
  options.fds_to_remap = {{in[0], 0}, {out[1], 1}, {null_fd, 2}, {null_fd, 9}};
  // Once "ready" arrives the shell sits in read with nothing else open.
  Process child =
      LaunchProcess({"/bin/sh", "-c", "echo ready; read line"}, options);
  // With our copy of out[1] closed, a child that dies early gives end of file on out[0], and the
  // read below fails instead of hanging.
  close(in[0]);
  close(out[1]);
  close(null_fd);
  ASSERT_TRUE(child.IsValid());
  char buf[6];
  // Waiting for the output proves that the shell is running and past its startup before its
  // descriptors are counted.
  ASSERT_EQ(HANDLE_EINTR(read(out[0], buf, 6)), 6);
  EXPECT_EQ(std::string(buf, 6), "ready\n");

  auto metrics = ProcessMetrics::CreateProcessMetrics(child.Handle());
  // The four targets of the mapping: 0, 1, 2 and 9. `null_fd` counts twice because it was mapped
  // to two numbers.
  EXPECT_EQ(metrics->GetOpenFdCount(), 4);
  EXPECT_GT(metrics->GetResidentSetSize(), 0u);

  close(in[1]);  // EOF on its stdin ends the shell.
  close(out[0]);
  int exit_code = -1;
  ASSERT_TRUE(child.WaitForExitWithTimeout(test::kHangGuard, &exit_code));
  // read returns 1 at end of input, and as the last command it sets the exit status of the shell.
  EXPECT_EQ(exit_code, 1);
}

TEST(ProcessMetricsTest, GoneProcessReportsFailure) {
  Process child = LaunchProcess({"true"}, LaunchOptions());
  ASSERT_TRUE(child.IsValid());
  const ProcessHandle pid = child.Handle();
  // Reaping is essential here: a zombie keeps its /proc entry, and some figures would still be
  // readable.
  ASSERT_TRUE(child.WaitForExit(nullptr));

  auto metrics = ProcessMetrics::CreateProcessMetrics(pid);
  EXPECT_EQ(metrics->GetResidentSetSize(), 0u);
  EXPECT_EQ(metrics->GetPeakWorkingSetSize(), 0u);
  EXPECT_TRUE(metrics->GetCumulativeCPUUsage().is_negative());
  EXPECT_EQ(metrics->GetPlatformIndependentCPUUsage(), -1.0);
  EXPECT_EQ(metrics->GetIdleWakeupsPerSecond(), 0);
  EXPECT_EQ(metrics->GetOpenFdCount(), -1);
  EXPECT_EQ(metrics->GetOpenFdSoftLimit(), -1);
  EXPECT_EQ(metrics->GetNumberOfThreads(), -1);
  IoCounters io;
  EXPECT_FALSE(metrics->GetIOCounters(&io));

  // The null handle is turned down before a /proc path is built.
  auto null_metrics = ProcessMetrics::CreateProcessMetrics(kNullProcessHandle);
  EXPECT_EQ(null_metrics->GetResidentSetSize(), 0u);
  EXPECT_EQ(null_metrics->GetOpenFdCount(), -1);
}

TEST(FdLimitTest, RaisesTowardsHardLimitButNeverLowers) {
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The hard limit is cast to unsigned and raised by 100 further down, which needs a finite value
  // of modest size.
  if (saved.rlim_max == RLIM_INFINITY || saved.rlim_max > 1u << 20) {
    GTEST_SKIP() << "hard limit too large to exercise";
  }
  // Start below the hard limit so there is room to raise.
  struct rlimit lowered = saved;
  // With a hard limit of 4096 the soft limit starts at 2048. Asking for 1 then keeps 2048, 2049
  // gives 2049, and 4196 is capped at 4096.
  lowered.rlim_cur = saved.rlim_max / 2;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);

  EXPECT_EQ(IncreaseFdLimitTo(1), lowered.rlim_cur);
  EXPECT_EQ(IncreaseFdLimitTo(lowered.rlim_cur + 1), lowered.rlim_cur + 1);
  EXPECT_EQ(IncreaseFdLimitTo(static_cast<unsigned>(saved.rlim_max) + 100),
            saved.rlim_max);
  EXPECT_EQ(GetMaxFds(), saved.rlim_max);

  // Works without privileges because the hard limit was never lowered.
  setrlimit(RLIMIT_NOFILE, &saved);
}

}  // namespace
}  // namespace base
