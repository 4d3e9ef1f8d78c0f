#include "shell/browser/api/kestrune_api_desktop_capturer.h"

#include <string>

#include "base/functional/bind.h"
#include "gtest/gtest.h"

namespace kestrune::api {
namespace {

// A delegated list is ready when both the choice and (unless none is
// wanted) a thumbnail have come, in either order; dismissing it fails.
TEST(DesktopListListenerTest, ReadyOnSelectionAndThumbnail) {
  const struct {
    bool skip_thumbnail;
    std::string events;  // s: selection, t: thumbnail, d: dismissed
    std::string expected;
  } kCases[] = {
      {false, "st", "U"},
      {false, "ts", "U"},
      {false, "s", ""},
      {false, "t", ""},
      {false, "tts", "U"},
      // Updates run once.
      {false, "stst", "U"},
      {true, "s", "U"},
      {true, "ss", "U"},
      {false, "d", "F"},
      {false, "sdd", "F"},
  };
  for (const auto& c : kCases) {
    std::string log;
    DesktopCapturer::DesktopListListener listener(
        base::BindOnce([](std::string* log) { *log += "U"; }, &log),
        base::BindOnce([](std::string* log) { *log += "F"; }, &log),
        c.skip_thumbnail);
    for (char event : c.events) {
      if (event == 's')
        listener.OnDelegatedSourceListSelection();
      else if (event == 't')
        listener.OnSourceThumbnailChanged(0);
      else
        listener.OnDelegatedSourceListDismissed();
    }
    EXPECT_EQ(log, c.expected) << c.events << " skip " << c.skip_thumbnail;
  }
}

}  // namespace
}  // namespace kestrune::api
