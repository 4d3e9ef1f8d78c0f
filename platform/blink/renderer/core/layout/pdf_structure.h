#ifndef BLINK_RENDERER_CORE_LAYOUT_PDF_STRUCTURE_H_
#define BLINK_RENDERER_CORE_LAYOUT_PDF_STRUCTURE_H_

#include <cairo.h>

#include <string>
#include <vector>

#include <litehtml/litehtml.h>

namespace blink {

// The logical structure of a tagged PDF (headings, paragraphs, lists,
// tables, figures), written as cairo structure tags around what the boxes
// paint. One is active on the thread while the pages of a tagged PDF are
// painted; boxes ask for it with the scopes below, which cost a load and
// a test otherwise.
class PdfStructure {
 public:
  // Opens the document's tag on `cr`; tags go to `cr` until destruction.
  explicit PdfStructure(cairo_t* cr);
  ~PdfStructure();
  PdfStructure(const PdfStructure&) = delete;
  PdfStructure& operator=(const PdfStructure&) = delete;

  static PdfStructure* Current();

  // What is painted meanwhile (headers, footers) is no content.
  void set_paused(bool paused) { paused_ = paused; }
  // The alternative texts of the figures, in the order they were opened.
  const std::vector<std::string>& figure_alts() const { return alts_; }

  // The tag of `el` for the painting of its content (`box`: of its own
  // box, which is the content of replaced boxes); the depth of the stack to
  // close back to, or -1 when none was opened.
  int Open(const litehtml::element& el, bool box);
  void CloseTo(int depth);
  bool Meets(litehtml::element& el, int x, int y,
             const litehtml::position& clip) const;

 private:
  struct Open_ {
    const char* name;
    const litehtml::element* el;
  };
  void Push(const char* name, const litehtml::element* el);
  void Pop();

  cairo_t* const cr_;
  PdfStructure* const outer_;
  bool paused_ = false;
  std::vector<Open_> open_;
  std::vector<std::string> alts_;
};

// The tag of a box around the painting of its content (draw_inlines) or,
// for an image, of the box itself.
class PdfTagScope {
 public:
  // (x, y): the origin `el` is painted at; only a box that meets `clip`
  // (the page) has a tag there.
  PdfTagScope(litehtml::element& el, bool box, int x, int y,
              const litehtml::position* clip, bool enabled = true) {
    if (!enabled) return;
    if (PdfStructure* s = PdfStructure::Current()) {
      if (clip && !s->Meets(el, x, y, *clip)) return;
      depth_ = s->Open(el, box);
      if (depth_ >= 0) structure_ = s;
    }
  }
  ~PdfTagScope() {
    if (structure_) structure_->CloseTo(depth_);
  }
  PdfTagScope(const PdfTagScope&) = delete;
  PdfTagScope& operator=(const PdfTagScope&) = delete;

 private:
  PdfStructure* structure_ = nullptr;
  int depth_ = -1;
};

// `pdf` (as cairo writes it) with `alts` as the alternative texts (/Alt)
// of its Figure structure elements, in order. Unchanged when it is not
// laid out as expected.
std::string AddFigureAlts(const std::string& pdf,
                          const std::vector<std::string>& alts);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_PDF_STRUCTURE_H_
