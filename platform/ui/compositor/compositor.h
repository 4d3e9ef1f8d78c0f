#ifndef UI_COMPOSITOR_COMPOSITOR_H_
#define UI_COMPOSITOR_COMPOSITOR_H_

namespace ui {

// What a window's compositor knows here: pages draw straight into their
// window's surface, so the one setting it carries is whether the pages
// shown in a hidden window may slow their frame production down, which
// the pages read back when they schedule frames.
class Compositor {
 public:
  Compositor() = default;
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;
  ~Compositor() = default;

  void SetBackgroundThrottling(bool enabled) {
    background_throttling_ = enabled;
  }
  bool background_throttling() const { return background_throttling_; }

 private:
  bool background_throttling_ = true;
};

}  // namespace ui

#endif  // UI_COMPOSITOR_COMPOSITOR_H_
