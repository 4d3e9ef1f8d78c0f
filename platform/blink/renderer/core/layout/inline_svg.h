#ifndef BLINK_RENDERER_CORE_LAYOUT_INLINE_SVG_H_
#define BLINK_RENDERER_CORE_LAYOUT_INLINE_SVG_H_

// An <svg> element of the page: laid out as a replaced element and drawn
// by librsvg from markup written out of the document model at each paint,
// so what scripts change inside it shows at the next frame. Its children
// get no boxes of their own.

#include <memory>
#include <string>

// litehtml.h first: the engine's other headers need what it declares.
#include <litehtml/litehtml.h>

#include <litehtml/el_image.h>

namespace blink {

class Element;
class SvgPicture;

// What the page's style gives the outermost <svg> element, for its
// subtree: the colour `currentColor` stands for, and the fill and stroke
// the page's style sheets set (they win over the SVG's own attributes,
// as in browsers). Empty strings are not set.
struct InlineSvgStyle {
  std::string color;
  std::string fill;
  std::string stroke;
  std::string stroke_width;
};

// Whether `element` is an <svg> in the SVG namespace.
bool IsSvgRoot(const Element& element);

// A standalone SVG document of the <svg> element `svg` and its subtree,
// with the elements elsewhere in the document its references (`<use
// href="#id">`, `url(#id)`) name appended in a <defs>, so icon sprites
// work. Nesting beyond a limit, elements of other namespaces and
// attributes XML cannot carry are left out.
std::string SerializeInlineSvg(const Element& svg, const InlineSvgStyle& style);

// A standalone SVG document of `width` x `height` px whose white cover
// is masked by the <mask> element `mask` (and what it references): the
// picture's alpha is the mask over a box of that size. `mask_type`
// ("alpha" or "luminance") overrides the element's own when not empty.
std::string SerializeSvgMaskCover(const Element& mask, double width,
                                  double height, const std::string& mask_type);

// The engine's element for <svg>, with our element behaviour layered on
// top by the layout tag.
class InlineSvgElement : public litehtml::el_image {
 public:
  explicit InlineSvgElement(const std::shared_ptr<litehtml::document>& doc);
  ~InlineSvgElement() override;

  int render(int x, int y, int max_width, bool second_pass = false) override;
  void draw(litehtml::uint_ptr hdc,
            int x,
            int y,
            const litehtml::position* clip) override;
  void get_content_size(litehtml::size& sz, int max_width) override;

 private:
  // The size the element has when the page gives it none (from its
  // viewBox's ratio, filling `max_width`; else 300x150), and its ratio.
  double AspectRatio() const;
  InlineSvgStyle StyleForSubtree();

  std::string markup_;
  std::unique_ptr<SvgPicture> picture_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_INLINE_SVG_H_
