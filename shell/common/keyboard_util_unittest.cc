/*
 * Checks the lookup against literal key codes, so a changed constant or table row shows up as a
 * number. The second test puts its own log handler in place for the length of the lookups to count
 * the warnings.
 */
#include "shell/common/keyboard_util.h"

#include <string>
#include <vector>

#include "base/logging.h"
#include "gtest/gtest.h"

namespace kestrune {
namespace {

// The log handler is a plain function and cannot capture, so it reaches the running test's list
// through this pointer.
std::vector<std::string>* g_warnings = nullptr;

bool CaptureWarnings(logging::LogSeverity severity,
                     const char* file,
                     int line,
                     size_t message_start,
                     const std::string& str) {
  // Text before message_start is the log prefix, which is cut off.
  if (g_warnings && severity == logging::LOGGING_WARNING)
    g_warnings->push_back(str.substr(message_start));
  // True tells the logger that the message is handled, so it is not written anywhere else.
  return true;
}

TEST(KeyboardUtilTest, KeyboardCodeFromName) {
  struct Case {
    const char* name;
    int code;
    char16_t shifted;  // 0 for none.
  } cases[] = {
      {"Plus", 187, u'+'},
      {"+", 187, u'+'},
      {"=", 187, 0},
      {"Z", 90, 0},
      {"z", 90, 0},
      {"a", 65, 0},
      {"7", 55, 0},
      {"&", 55, u'&'},
      {")", 48, u')'},
      {"{", 219, u'{'},
      {"\"", 222, u'"'},
      {"~", 192, u'~'},
      {"`", 192, 0},
      {"\\", 220, 0},
      {"\x7f", 46, 0},
      {" ", 32, 0},
      {"CmdOrCtrl", 17, 0},
      {"COMMANDORCONTROL", 17, 0},
      {"Super", 91, 0},
      {"Return", 13, 0},
      {"F1", 112, 0},
      {"f24", 135, 0},
      {"num0", 96, 0},
      {"numdiv", 111, 0},
      {"MediaPlayPause", 179, 0},
      {"altgr", 225, 0},
      {"PrintScreen", 44, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with a value, so the test also proves that the lookup clears it.
    std::optional<char16_t> shifted = u'x';
    EXPECT_EQ(c.code, KeyboardCodeFromName(c.name, &shifted));
    if (c.shifted) {
      EXPECT_EQ(c.shifted, shifted);
    } else {
      EXPECT_FALSE(shifted);
    }
  }
}

TEST(KeyboardUtilTest, UnknownNamesWarnAndGiveZero) {
  std::vector<std::string> warnings;
  g_warnings = &warnings;
  logging::LogMessageHandlerFunction previous = logging::GetLogMessageHandler();
  logging::SetLogMessageHandler(&CaptureWarnings);
  // "\xC3" is a single byte and takes the character route; "é" is two bytes in UTF-8 and takes the
  // table route. Neither spaces nor combinations such as "Ctrl+A" are split or trimmed.
  for (const char* name : {"F25", "", "plus ", "\xC3", "Ctrl+A", "é"}) {
    SCOPED_TRACE(name);
    std::optional<char16_t> shifted = u'x';
    EXPECT_EQ(0, KeyboardCodeFromName(name, &shifted));
    EXPECT_FALSE(shifted);
  }
  // Restored before the ASSERT, which returns early on failure and would otherwise leave the
  // handler pointing at a dead local list.
  logging::SetLogMessageHandler(previous);
  g_warnings = nullptr;
  ASSERT_EQ(6u, warnings.size());
  EXPECT_NE(std::string::npos,
            warnings[0].find("Invalid accelerator token: F25"));
}

}  // namespace
}  // namespace kestrune
