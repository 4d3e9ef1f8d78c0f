#ifndef UI_VIEWS_WINDOW_FRAME_BUTTONS_H_
#define UI_VIEWS_WINDOW_FRAME_BUTTONS_H_

namespace views {

// The caption buttons a frame can show, in the toolkit's numbering.
enum class FrameButton {
  kMinimize = 0,
  kMaximize = 1,
  kClose = 2,
};

}  // namespace views

#endif  // UI_VIEWS_WINDOW_FRAME_BUTTONS_H_
