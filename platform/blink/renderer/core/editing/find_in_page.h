#ifndef BLINK_RENDERER_CORE_EDITING_FIND_IN_PAGE_H_
#define BLINK_RENDERER_CORE_EDITING_FIND_IN_PAGE_H_

#include <cairo.h>

#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/dom/character_data.h"

namespace blink {

class LocalFrame;
class LocalFrameView;

// Finding text in a frame's document for the user: the matches of the
// text the embedder looks for, in document order, one of them active. The
// view paints every match in one colour and the active one in another.
class FindInPage {
 public:
  enum class StopAction { kClearSelection, kKeepSelection, kActivateSelection };

  struct Result {
    int matches = 0;
    // 1-based; 0 without matches.
    int active_match_ordinal = 0;
    // The active match in viewport coordinates (empty without matches).
    int x = 0, y = 0, width = 0, height = 0;
  };

  FindInPage() = default;
  FindInPage(const FindInPage&) = delete;
  FindInPage& operator=(const FindInPage&) = delete;
  ~FindInPage();

  // A new session finds every match again and makes the first one (the
  // last going backward) active; a follow-up request for the same text
  // moves the active match one on (back), wrapping around. Text matches
  // within runs of inline content, ignoring case unless `match_case`.
  Result Find(LocalFrame& frame, const std::u16string& text, bool forward,
              bool match_case, bool new_session);
  // Ends the session: the highlights go; the active match becomes the
  // selection (kKeepSelection, kActivateSelection, which also focuses the
  // link or control it is in) or the selection is cleared.
  void Stop(LocalFrame& frame, StopAction action);
  // The document changed under the matches.
  void Clear();

  // Paints the highlights over the view's painted content.
  void Paint(LocalFrameView& view, cairo_t* cr);
  bool active() const { return !matches_.empty(); }

 private:
  struct Segment {
    scoped_refptr<Text> text;
    unsigned from;
    unsigned to;
  };
  struct Match {
    std::vector<Segment> segments;
  };

  void Collect(LocalFrame& frame);
  Result Report(LocalFrame& frame);

  std::u16string query_;
  bool match_case_ = false;
  std::vector<Match> matches_;
  int active_ = -1;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_EDITING_FIND_IN_PAGE_H_
