#ifndef UI_VIEWS_TEST_SUPPORT_VIEWS_TEST_UTIL_H_
#define UI_VIEWS_TEST_SUPPORT_VIEWS_TEST_UTIL_H_

#include <functional>
#include <optional>

#include "base/time/time.h"

namespace views::test {

// Starts GTK on $DISPLAY once per process; false when there is no display
// (the suite runs under its own Xvfb, so tests fail rather than skip).
bool InitializeToolkitForTesting();

// Runs the GLib default main context until `condition` holds or `timeout`
// has passed; returns the last answer. Window managers answer
// asynchronously, so tests wait for their replies this way.
bool RunUntil(const std::function<bool()>& condition,
              base::TimeDelta timeout = base::Seconds(5));
// Runs the main context for `duration` (to see that nothing else comes).
void RunFor(base::TimeDelta duration);

// Makes the display platform report whether it draws window frames, for
// the life of the object.
class ScopedServerSideDecorations {
 public:
  explicit ScopedServerSideDecorations(bool supported);
  ScopedServerSideDecorations(const ScopedServerSideDecorations&) = delete;
  ScopedServerSideDecorations& operator=(const ScopedServerSideDecorations&) =
      delete;
  ~ScopedServerSideDecorations();
};

}  // namespace views::test

#endif  // UI_VIEWS_TEST_SUPPORT_VIEWS_TEST_UTIL_H_
