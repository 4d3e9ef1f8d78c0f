#ifndef BLINK_RENDERER_CORE_LAYOUT_PDF_LINKS_H_
#define BLINK_RENDERER_CORE_LAYOUT_PDF_LINKS_H_

#include <cairo.h>

#include <set>
#include <string>
#include <vector>

#include <litehtml/litehtml.h>

namespace blink {

// The links of a PDF being printed: what an <a href> paints becomes a
// link to its URL, or, for "#id" of an element on a printed page, to
// that place in the document. One is active on the thread while the
// pages are painted; boxes ask for it with PdfLinkScope, which costs a
// load and a test otherwise.
class PdfLinks {
 public:
  // Where a link of the document points inside it.
  struct Target {
    std::string id;
    int left = 0;
    int top = 0;  // the border box's, in document coordinates
  };

  // The elements of the document under `root` that its "#id" links
  // name, in document order (fixed boxes and hidden ones have no place).
  static std::vector<Target> CollectTargets(const litehtml::element::ptr& root);

  // `destinations`: the names the PDF will have destinations for (the
  // targets on printed pages); a link to any other stays a URL.
  explicit PdfLinks(std::set<std::string> destinations);
  ~PdfLinks();
  PdfLinks(const PdfLinks&) = delete;
  PdfLinks& operator=(const PdfLinks&) = delete;

  static PdfLinks* Current();

  // Opens the link of `el` on `cr` when it is one; false otherwise.
  bool Begin(const litehtml::element& el, cairo_t* cr);

  // A destination named `id` at (x, y) in points of the current page.
  static void AddDestination(cairo_t* cr, const std::string& id, double x,
                             double y);

 private:
  PdfLinks* const outer_;
  const std::set<std::string> destinations_;
  // Links do not nest: the outermost is the one followed.
  int open_ = 0;
  friend class PdfLinkScope;
};

// The link of an <a href> around the painting of its content.
class PdfLinkScope {
 public:
  PdfLinkScope(const litehtml::element& el, litehtml::uint_ptr hdc,
               bool enabled) {
    if (!enabled) return;
    PdfLinks* links = PdfLinks::Current();
    if (!links || links->open_ > 0) return;
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    if (cr && links->Begin(el, cr)) {
      links_ = links;
      cr_ = cr;
      ++links->open_;
    }
  }
  ~PdfLinkScope() {
    if (!links_) return;
    cairo_tag_end(cr_, CAIRO_TAG_LINK);
    --links_->open_;
  }
  PdfLinkScope(const PdfLinkScope&) = delete;
  PdfLinkScope& operator=(const PdfLinkScope&) = delete;

 private:
  PdfLinks* links_ = nullptr;
  cairo_t* cr_ = nullptr;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_PDF_LINKS_H_
