#ifndef CONTENT_PUBLIC_COMMON_STOP_FIND_ACTION_H_
#define CONTENT_PUBLIC_COMMON_STOP_FIND_ACTION_H_

namespace content {

// What happens to the current match when find-in-page stops.
enum StopFindAction : int {
  STOP_FIND_ACTION_CLEAR_SELECTION = 0,
  STOP_FIND_ACTION_KEEP_SELECTION = 1,
  STOP_FIND_ACTION_ACTIVATE_SELECTION = 2,
};

}  // namespace content

#endif  // CONTENT_PUBLIC_COMMON_STOP_FIND_ACTION_H_
