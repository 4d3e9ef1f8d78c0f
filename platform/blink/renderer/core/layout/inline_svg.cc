/*
 * Turns an SVG subtree of the DOM into standalone XML text, and sizes and paints the box that
 * subtree gets on the page. Painting runs from draw() through StyleForSubtree() and
 * SerializeInlineSvg() into a Writer, and SvgPicture parses the text that comes back. The Writer
 * emits the main subtree first, gathering referenced ids as it goes, and then resolves those ids
 * into a trailing defs element, so that order matters. Masks take the same route with a white
 * rectangle as the thing to be masked. Layout shares none of this: render() works from the CSS
 * sizes and the viewBox ratio.
 */
#include "blink/renderer/core/layout/inline_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/layout/layout_tag.h"
#include "blink/renderer/core/layout/page_container.h"
#include "blink/renderer/platform/graphics/svg_picture.h"

namespace blink {

namespace {

// Deeper elements are left out (libxml2 refuses deeper documents anyway).
constexpr int kMaxDepth = 200;
// Elements elsewhere in the document that references may bring in.
constexpr size_t kMaxReferenced = 256;

bool IsSvgElement(const Node& node) {
  return node.IsElementNode() &&
         static_cast<const Element&>(node).namespaceURI() == kSVGNamespace;
}

// XML names of the ASCII kind SVG uses; an HTML parser lets more through.
bool IsXmlName(const std::string& name) {
  if (name.empty())
    return false;
  // Digits, '-' and '.' may follow but not lead: "stroke-width" passes, "2x" fails. A colon fails
  // too, so a name like "inkscape:x" that the HTML parser kept whole is dropped instead of
  // becoming an undeclared prefix.
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!letter && (i == 0 || !other))
      return false;
  }
  return true;
}

void AppendEscaped(std::string* out, const std::string& text, bool attribute) {
  // The unsigned type matters: bytes of multi-byte UTF-8 characters are 0x80 and up, and as signed
  // values they would fall below 0x20 and be dropped as control characters.
  for (unsigned char c : text) {
    switch (c) {
      case '&':
        *out += "&amp;";
        break;
      case '<':
        *out += "&lt;";
        break;
      case '>':
        *out += "&gt;";
        break;
      case '"':
        // OpenTag() wraps values in double quotes, so a raw one would end the attribute early. In
        // text it is harmless and stays.
        if (attribute) {
          *out += "&quot;";
          break;
        }
        *out += '"';
        break;
      default:
        // Control characters make the whole document ill-formed XML.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
          break;
        *out += static_cast<char>(c);
    }
  }
}

// The name an attribute is written with, or empty to leave it out.
std::string AttributeName(const Attribute& a) {
  if (!IsXmlName(a.local_name))
    return std::string();
  // The prefix is rewritten whatever the page used, because xlink is the one the root tag
  // declares; xml needs no declaration.
  if (a.namespace_uri == kXLinkNamespace)
    return "xlink:" + a.local_name;
  if (a.namespace_uri == kXMLNamespace)
    return "xml:" + a.local_name;
  // Namespace declarations are the root's; other prefixes are undeclared.
  if (!a.namespace_uri.empty() || !a.prefix.empty() || a.local_name == "xmlns")
    return std::string();
  return a.local_name;
}

// The ids `value` names: "#id" (a href) or url(#id) (paint servers, clip
// paths, masks, filters, markers).
void CollectReferences(const std::string& name,
                       const std::string& value,
                       std::vector<std::string>* ids) {
  // An href that points into another file does not start with '#', so it adds no id. The size
  // check keeps a bare "#" from adding an empty one.
  if ((name == "href" || name == "xlink:href") && value.size() > 1 &&
      value[0] == '#') {
    ids->push_back(value.substr(1));
    return;
  }
  // One value can name several ids, as a style with both a fill and a mask does, so the search
  // resumes after each match. For "url(#g) red", at is 0 and end is 6, which leaves one character
  // from offset 5: "g".
  for (size_t at = value.find("url(#"); at != std::string::npos;
       at = value.find("url(#", at + 5)) {
    size_t end = value.find(')', at);
    if (end == std::string::npos)
      break;
    std::string id = value.substr(at + 5, end - at - 5);
    while (!id.empty() &&
           (id.back() == '"' || id.back() == '\'' || id.back() == ' '))
      id.pop_back();
    if (!id.empty())
      ids->push_back(id);
  }
}

// A node counts as inside itself, so a reference to the root is treated as already written.
bool IsInside(const Node& node, const Node& root) {
  for (const Node* n = &node; n; n = n->parentNode()) {
    if (n == &root)
      return true;
  }
  return false;
}

// Good for one document: both entry points move out_ away at the end. It keeps references to the
// element and the style, so both must outlive it.
class Writer {
 public:
  Writer(const Element& root, const InlineSvgStyle& style)
      : root_(root), style_(style) {}

  std::string Write() {
    WriteSubtree(root_, /*is_root=*/true);
    // Has to follow WriteSubtree(), which fills references_, and precede the closing tag, which
    // WriteSubtree() leaves off for the root so that the defs land inside it.
    AppendReferenced();
    out_ += "</svg>";
    return std::move(out_);
  }

  // A document of `width` x `height` whose white cover the mask `root_`
  // masks.
  std::string WriteMaskCover(double width, double height,
                             const std::string& mask_type) {
    // Set before the subtree is written, because OpenTag() reads it.
    mask_type_ = mask_type;
    char size[96];
    std::snprintf(size, sizeof(size), "width=\"%.3f\" height=\"%.3f\"", width,
                  height);
    out_ =
        "<svg xmlns=\"http://www.w3.org/2000/svg\""
        " xmlns:xlink=\"http://www.w3.org/1999/xlink\" ";
    out_ += size;
    out_ += "><defs>";
    // Written as a non-root, so the mask gets its own closing tag and the fixed id that the
    // rectangle below refers to.
    WriteSubtree(root_, /*is_root=*/false);
    out_ += "</defs>";
    AppendReferenced();
    out_ += "<rect ";
    out_ += size;
    out_ += " fill=\"#fff\" mask=\"url(#";
    out_ += kMaskCoverId;
    out_ += ")\"/></svg>";
    return std::move(out_);
  }

 private:
  static constexpr const char* kMaskCoverId = "kestrune-mask-cover";

  // What the subtree references elsewhere, and what that references in
  // turn; each element once, so references in a circle end.
  void AppendReferenced() {
    std::set<const Element*> included;
    std::string defs;
    // Loops by index because WriteSubtree() appends to references_ meanwhile, which would
    // invalidate iterators. If a use names a symbol that is filled by a gradient, the list grows
    // from the symbol's id to both, and the gradient is picked up on a later turn.
    for (size_t i = 0;
         i < references_.size() && included.size() < kMaxReferenced; ++i) {
      Element* target = root_.GetDocument().getElementById(references_[i]);
      // Skips ids that match nothing, targets outside SVG, and what the main subtree already
      // holds. The insert comes last so that rejected targets do not count towards kMaxReferenced.
      if (!target || !IsSvgElement(*target) || IsInside(*target, root_) ||
          !included.insert(target).second) {
        continue;
      }
      // The first swap parks the document in saved and leaves out_ empty for the target; the
      // second puts the document back and leaves the target's markup in saved.
      std::string saved;
      saved.swap(out_);
      WriteSubtree(*target, false);
      saved.swap(out_);
      defs += saved;
    }
    if (!defs.empty())
      out_ += "<defs>" + defs + "</defs>";
  }

  void OpenTag(const Element& element, bool is_root) {
    out_ += '<';
    out_ += element.localName();
    std::string own_style;
    const bool mask_cover = !is_root && &element == &root_;
    if (mask_cover) {
      // Its own id could be anything, and a page's ids may repeat.
      out_ += std::string(" id=\"") + kMaskCoverId + "\"";
    }
    for (const Attribute& a : element.attributes_vector()) {
      std::string name = AttributeName(a);
      if (name.empty())
        continue;
      // Done before any attribute is skipped, so a url(#id) in a style that is held back until
      // later still brings its target in.
      CollectReferences(name, a.value, &references_);
      // The id was already written above, and a repeated attribute would make the XML ill-formed.
      if (mask_cover && (name == "id" || (name == "mask-type" && !mask_type_.empty())))
        continue;
      if (mask_cover && name == "style" && !mask_type_.empty()) {
        own_style = a.value;
        continue;
      }
      // These are written once below with values of our own, so copying them here as well would
      // repeat an attribute.
      if (is_root) {
        // The root fills the box layout gave it.
        if (name == "width" || name == "height" || name == "x" || name == "y")
          continue;
        if (name == "style") {
          own_style = a.value;
          continue;
        }
        if (name == "color")
          has_color_ = true;
      }
      out_ += ' ' + name + "=\"";
      AppendEscaped(&out_, a.value, true);
      out_ += '"';
    }
    // The held-back style goes first, since the later of two declarations wins: "opacity:.5" with
    // type "alpha" becomes "opacity:.5;mask-type:alpha".
    if (mask_cover && !mask_type_.empty()) {
      // The page's mask-mode wins over what the element says.
      std::string css = own_style + ";mask-type:" + mask_type_;
      out_ += " style=\"";
      AppendEscaped(&out_, css, true);
      out_ += '"';
    }
    if (is_root) {
      out_ +=
          " xmlns=\"http://www.w3.org/2000/svg\""
          " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
          " width=\"100%\" height=\"100%\"";
      // A color attribute on the element was already copied by the loop, so the page's colour is
      // added just when there was none.
      if (!has_color_ && !style_.color.empty())
        out_ += " color=\"" + style_.color + "\"";
      // The page's declarations first: the element's own style wins.
      std::string css;
      // With a page fill of #f0a000 and an own style of "fill:red" the result is
      // "fill:#f0a000;fill:red", and red wins. A fill attribute loses to either, as presentation
      // attributes rank below style declarations.
      if (!style_.fill.empty())
        css += "fill:" + style_.fill + ";";
      if (!style_.stroke.empty())
        css += "stroke:" + style_.stroke + ";";
      if (!style_.stroke_width.empty())
        css += "stroke-width:" + style_.stroke_width + ";";
      css += own_style;
      if (!css.empty()) {
        out_ += " style=\"";
        AppendEscaped(&out_, css, true);
        out_ += '"';
      }
    }
    out_ += '>';
  }

  // Iterative: a page may nest elements deeper than the stack allows.
  void WriteSubtree(const Element& top, bool is_root) {
    OpenTag(top, is_root);
    struct Open {
      const Node* node;
      const Node* next_child;
    };
    // One entry per open element, with the child to visit next; a null child means the element is
    // finished and can be closed.
    std::vector<Open> stack{{&top, top.firstChild()}};
    while (!stack.empty()) {
      Open& open = stack.back();
      const Node* child = open.next_child;
      if (!child) {
        // The root is closed once its defs are written.
        if (stack.size() > 1 || !is_root) {
          out_ += "</";
          out_ += static_cast<const Element*>(open.node)->localName();
          out_ += '>';
        }
        stack.pop_back();
        continue;
      }
      // Advanced before the push_back() below, which may move the stack's storage and leave `open`
      // dangling.
      open.next_child = child->nextSibling();
      // Comments, elements of other namespaces and elements past the depth limit match neither
      // branch and are left out with everything under them, while their siblings are still
      // written.
      if (child->IsTextNode()) {
        AppendEscaped(&out_, static_cast<const Text*>(child)->data(), false);
      } else if (IsSvgElement(*child) &&
                 static_cast<int>(stack.size()) < kMaxDepth) {
        OpenTag(static_cast<const Element&>(*child), false);
        stack.push_back({child, child->firstChild()});
      }
    }
  }

  const Element& root_;
  const InlineSvgStyle& style_;
  std::string out_;
  // May hold the same id many times; AppendReferenced() filters repeats by element.
  std::vector<std::string> references_;
  bool has_color_ = false;
  // Empty leaves the mask's own mask-type in force.
  std::string mask_type_;
};

}  // namespace

bool IsSvgRoot(const Element& element) {
  return element.namespaceURI() == kSVGNamespace &&
         element.localName() == "svg";
}

std::string SerializeInlineSvg(const Element& svg,
                               const InlineSvgStyle& style) {
  return Writer(svg, style).Write();
}

std::string SerializeSvgMaskCover(const Element& mask, double width,
                                  double height, const std::string& mask_type) {
  InlineSvgStyle none;
  return Writer(mask, none).WriteMaskCover(width, height, mask_type);
}

InlineSvgElement::InlineSvgElement(
    const std::shared_ptr<litehtml::document>& doc)
    : litehtml::el_image(doc) {}

InlineSvgElement::~InlineSvgElement() = default;

// Returns width over height, or 0 for no usable ratio, which render() takes as the cue for its
// fixed defaults.
double InlineSvgElement::AspectRatio() const {
  const char* viewbox = get_attr("viewBox");
  if (!viewbox)
    viewbox = get_attr("viewbox");
  if (!viewbox)
    return 0;
  std::string text = viewbox;
  // Both separators are allowed in a viewBox: "0,0,4,2" becomes "0 0 4 2" and gives a ratio of 2.
  std::replace(text.begin(), text.end(), ',', ' ');
  double x, y, w, h;
  // Written as !(w > 0) so that NaN, which sscanf can read, is refused as well as zero and
  // negatives. The quotient is checked because two finite numbers can still overflow.
  if (std::sscanf(text.c_str(), "%lf %lf %lf %lf", &x, &y, &w, &h) != 4 ||
      !(w > 0) || !(h > 0) || !std::isfinite(w / h)) {
    return 0;
  }
  return w / h;
}

int InlineSvgElement::render(int x, int y, int max_width, bool second_pass) {
  calc_outlines(max_width);
  m_pos.move_to(x, y);
  const double ratio = AspectRatio();
  bool has_width = !m_css_width.is_predefined();
  bool has_height = !m_css_height.is_predefined();
  int width = has_width ? m_css_width.calc_percent(max_width) : 0;
  int height = 0;
  // A height that cannot be resolved here is treated as auto, so the ratio decides.
  if (has_height && !get_predefined_height(height))
    has_height = false;
  // Derives one side from the other: with a ratio of 2, a width of 80 gives a height of 40. The
  // cap of 1e6 keeps the rounded value within int.
  auto by_ratio = [ratio](double length, bool to_height, int fallback) {
    if (ratio <= 0)
      return fallback;
    double v = to_height ? length / ratio : length * ratio;
    return static_cast<int>(std::lround(std::min(v, 1e6)));
  };
  if (!has_width && !has_height) {
    // Browsers fill the line with an SVG that has only a ratio.
    width = ratio > 0 ? std::max(0, max_width) : 300;
    height = by_ratio(width, true, 150);
  } else if (!has_height) {
    height = by_ratio(width, true, 150);
  } else if (!has_width) {
    width = by_ratio(height, false, 300);
  }
  // A height that was derived shrinks along with the width: 300x100 limited to 150 becomes 150x50.
  // A height the page set stays, as does the default when there is no ratio.
  if (!m_css_max_width.is_predefined()) {
    int max = m_css_max_width.calc_percent(max_width);
    if (width > max) {
      width = max;
      if (!has_height)
        height = by_ratio(width, true, height);
    }
  }
  m_pos.width = std::max(0, width);
  m_pos.height = std::max(0, height);
  // Needs the final width, and has to run before the margins are read to move m_pos from the outer
  // corner to the content box.
  calc_auto_margins(max_width);
  m_pos.x += content_margins_left();
  m_pos.y += content_margins_top();
  return m_pos.width + content_margins_left() + content_margins_right();
}

void InlineSvgElement::get_content_size(litehtml::size& sz, int max_width) {
  // A measure, not a layout: the box keeps its place.
  litehtml::position saved = m_pos;
  render(0, 0, max_width);
  sz.width = m_pos.width;
  sz.height = m_pos.height;
  m_pos = saved;
}

InlineSvgStyle InlineSvgElement::StyleForSubtree() {
  InlineSvgStyle style;
  litehtml::web_color c =
      get_color("color", true, litehtml::web_color(0, 0, 0));
  char color[64];
  // Alpha goes from 0..255 to 0..1, so 128 is written as 0.502.
  std::snprintf(color, sizeof(color), "rgba(%d,%d,%d,%.3f)", c.red, c.green,
                c.blue, c.alpha / 255.0);
  style.color = color;
  // Looked up with inheritance, so a fill set on an ancestor counts. Null becomes an empty string,
  // which the Writer takes as not set.
  auto property = [this](const char* name) {
    const char* value = get_style_property(name, true, nullptr);
    return std::string(value ? value : "");
  };
  style.fill = property("fill");
  style.stroke = property("stroke");
  style.stroke_width = property("stroke-width");
  return style;
}

void InlineSvgElement::draw(litehtml::uint_ptr hdc,
                            int x,
                            int y,
                            const litehtml::position* clip) {
  // Background and borders; the image behaviour is ours.
  litehtml::html_tag::draw(hdc, x, y, clip);
  auto* cr = reinterpret_cast<cairo_t*>(hdc);
  LayoutBox* box = LayoutBox::From(this);
  Element* element = box ? box->dom_element() : nullptr;
  if (!cr || !element || !IsSvgRoot(*element) || !is_visible())
    return;
  litehtml::position pos = m_pos;
  pos.x += x;
  pos.y += y;
  // Tested before serializing, which walks the whole subtree.
  if (pos.width <= 0 || pos.height <= 0 || (clip && !pos.does_intersect(clip)))
    return;
  std::string markup = SerializeInlineSvg(*element, StyleForSubtree());
  // Parsed again only when the markup changed (a broken one is not
  // retried at every frame).
  if (markup != markup_) {
    markup_ = std::move(markup);
    std::string error;
    picture_ = SvgPicture::Parse(markup_, &error);
  }
  if (!picture_)
    return;
  auto* container = static_cast<PageContainer*>(get_document()->container());
  // The clips below hold until the matching restore, so nothing between the two may return early.
  cairo_save(cr);
  container->ApplyClips(cr);
  // Shapes that reach beyond the viewport are cut at the content box.
  cairo_rectangle(cr, pos.x, pos.y, pos.width, pos.height);
  cairo_clip(cr);
  picture_->Draw(cr, pos.x, pos.y, pos.width, pos.height);
  cairo_restore(cr);
}

}  // namespace blink
