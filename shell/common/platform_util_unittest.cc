/*
 * Checks the application id against a table of CHROME_DESKTOP values, and the bell against FIFOs
 * in a temporary directory that take the place of devices. A FIFO opens for non-blocking writing
 * only while it has a reader, so each test decides which "device" opens by holding a read end or
 * not.
 */
#include "shell/common/platform_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/test_support/scoped_environment_variable.h"
#include "gtest/gtest.h"

namespace platform_util {
namespace {

TEST(PlatformUtilTest, XdgAppIdDropsTheDesktopSuffix) {
  const struct {
    std::optional<std::string> desktop;
    const char* app_id;
  } cases[] = {
      {"app.desktop", "app"},
      {"app.DESKTOP", "app"},
      {"org.example.App", "org.example.App"},
      {"app.desktop.desktop", "app.desktop"},
      {".desktop", ""},
      {"", ""},
      {std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.desktop.value_or("(unset)"));
    base::test::ScopedEnvironmentVariable desktop("CHROME_DESKTOP", c.desktop);
    EXPECT_EQ(c.app_id, GetXdgAppId());
    // The sentinel tells the two empty cases apart: a variable set to "" overwrites it, an unset
    // one leaves it alone.
    std::string name = "untouched";
    EXPECT_EQ(c.desktop.has_value(), GetDesktopName(&name));
    EXPECT_EQ(c.desktop.value_or("untouched"), name);
  }
}

class RingBellTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.CreateUniqueTempDir()); }

  std::string Fifo(const char* name) {
    const std::string path = dir_.GetPath().Append(name).value();
    EXPECT_EQ(0, mkfifo(path.c_str(), 0600));
    return path;
  }

  base::ScopedTempDir dir_;
};

TEST_F(RingBellTest, WritesToTheFirstDeviceThatOpens) {
  // A FIFO nobody reads does not open for non-blocking writing: the next
  // device gets the bell.
  const std::string unread = Fifo("unread");
  const std::string listened = Fifo("listened");
  // Opened before the bell rings, since the write end would otherwise fail to open; O_NONBLOCK
  // lets this open return with no writer present.
  const int reader = open(listened.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string missing = dir_.GetPath().Append("missing").value();
  EXPECT_TRUE(internal::RingBell({missing, unread, listened}));
  char byte = 0;
  EXPECT_EQ(1, read(reader, &byte, 1));
  EXPECT_EQ('\a', byte);
  close(reader);

  EXPECT_FALSE(internal::RingBell({missing, unread}));
  EXPECT_FALSE(internal::RingBell({}));
}

// RingBell's true means that a device opened, not that the byte went in: here its write fails on
// the full pipe and the result is still true.
TEST_F(RingBellTest, AFullDeviceDoesNotBlock) {
  const std::string fifo = Fifo("full");
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const std::string chunk(4096, 'x');
  // O_NONBLOCK on the writer ends this loop: a write that does not fit returns -1 instead of
  // waiting.
  while (write(writer, chunk.data(), chunk.size()) > 0) {
  }
  // Writes of up to a page are all or nothing: fill what is left byte by
  // byte.
  while (write(writer, "x", 1) > 0) {
  }
  // Returns (having tried) instead of waiting for the reader.
  EXPECT_TRUE(internal::RingBell({fifo}));
  close(writer);
  close(reader);
}

}  // namespace
}  // namespace platform_util
