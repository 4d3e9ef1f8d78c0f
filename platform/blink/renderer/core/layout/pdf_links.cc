#include "blink/renderer/core/layout/pdf_links.h"

#include <strings.h>

#include <cctype>
#include <cstdio>

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/layout/layout_document.h"
#include "blink/renderer/core/layout/layout_tag.h"
#include "blink/renderer/core/layout/page_container.h"

namespace blink {

namespace {

thread_local PdfLinks* g_current = nullptr;

// The href of a link element, or null.
const char* HrefOf(const litehtml::element& el) {
  const char* tag = el.get_tagName();
  if (!tag || strcasecmp(tag, "a") != 0) return nullptr;
  const char* href = el.get_attr("href");
  return href && *href ? href : nullptr;
}

// A string value of a cairo tag attribute: quoted, with its quotes and
// backslashes escaped.
std::string Quoted(const std::string& value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// `url` in the 7-bit text a PDF's URI actions hold: what is no URI
// character percent-encoded. (A backslash went into the file as the
// start of an escape, and the link lost it.)
std::string UriText(const std::string& url) {
  std::string out;
  for (unsigned char c : url) {
    if (c <= 0x20 || c >= 0x7f || c == '\\' || c == '"' || c == '<' ||
        c == '>' || c == '^' || c == '`' || c == '{' || c == '|' || c == '}') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The PDF's name of the destination of `id`: letters, digits and
// "-_." as they are, any other byte as "~XX". (Names went into the file
// unescaped: an id with a parenthesis broke the whole document.)
std::string DestinationName(const std::string& id) {
  std::string out;
  for (unsigned char c : id) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "~%02X", c);
      out += hex;
    }
  }
  return out;
}

// Whether `url` starts with a scheme (is absolute).
bool HasScheme(const char* url) {
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (const char* c = url + 1; *c; ++c) {
    if (*c == ':') return true;
    if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '+' && *c != '-' &&
        *c != '.')
      return false;
  }
  return false;
}

void CollectFragments(const litehtml::element::ptr& el, int depth,
                      std::set<std::string>* out) {
  if (!el || depth > LayoutDocument::kMaxDepth) return;
  if (const char* href = HrefOf(*el); href && href[0] == '#' && href[1])
    out->insert(href + 1);
  for (size_t i = 0; i < el->get_children_count(); ++i)
    CollectFragments(el->get_child(static_cast<int>(i)), depth + 1, out);
}

void CollectPlaces(const litehtml::element::ptr& el, int origin_x, int origin_y,
                   int depth, const std::set<std::string>& wanted,
                   std::set<std::string>* found,
                   std::vector<PdfLinks::Target>* out) {
  if (!el || el->get_display() == litehtml::display_none ||
      depth > LayoutDocument::kMaxDepth ||
      el->get_element_position() == litehtml::element_position_fixed)
    return;
  const litehtml::position& pos = el->get_position();
  if (const char* id = el->get_attr("id"); id && *id && wanted.count(id) &&
                                           found->insert(id).second) {
    out->push_back({id, origin_x + pos.x - el->padding_left() - el->border_left(),
                    origin_y + pos.y - el->padding_top() - el->border_top()});
  }
  for (size_t i = 0; i < el->get_children_count(); ++i) {
    CollectPlaces(el->get_child(static_cast<int>(i)), origin_x + pos.x,
                  origin_y + pos.y, depth + 1, wanted, found, out);
  }
}

}  // namespace

// static
std::vector<PdfLinks::Target> PdfLinks::CollectTargets(
    const litehtml::element::ptr& root) {
  std::set<std::string> wanted, found;
  CollectFragments(root, 0, &wanted);
  std::vector<Target> out;
  if (!wanted.empty()) CollectPlaces(root, 0, 0, 0, wanted, &found, &out);
  return out;
}

PdfLinks::PdfLinks(std::set<std::string> destinations)
    : outer_(g_current), destinations_(std::move(destinations)) {
  g_current = this;
}

PdfLinks::~PdfLinks() { g_current = outer_; }

// static
PdfLinks* PdfLinks::Current() { return g_current; }

bool PdfLinks::Begin(const litehtml::element& el, cairo_t* cr) {
  const char* href = HrefOf(el);
  if (!href) return false;
  std::string attributes;
  if (href[0] == '#' && destinations_.count(href + 1)) {
    attributes = "dest=" + Quoted(DestinationName(href + 1));
  } else {
    std::string url;
    LayoutBox* box = LayoutBox::From(&el);
    if (Element* element = box ? box->dom_element() : nullptr) {
      GURL resolved = element->GetDocument().CompleteURL(href);
      if (resolved.is_valid()) url = resolved.spec();
    } else if (HasScheme(href)) {
      url = href;
    } else if (auto* container =
                   dynamic_cast<PageContainer*>(el.get_document()->container())) {
      url = container->ResolveUrl(href);
    }
    // Script URLs do nothing outside the page.
    if (url.empty() || strncasecmp(url.c_str(), "javascript:", 11) == 0)
      return false;
    attributes = "uri=" + Quoted(UriText(url));
  }
  cairo_tag_begin(cr, CAIRO_TAG_LINK, attributes.c_str());
  return true;
}

// static
void PdfLinks::AddDestination(cairo_t* cr, const std::string& id, double x,
                              double y) {
  char place[64];
  std::snprintf(place, sizeof place, " x=%g y=%g", x, y);
  const std::string attributes = "name=" + Quoted(DestinationName(id)) + place;
  cairo_tag_begin(cr, CAIRO_TAG_DEST, attributes.c_str());
  cairo_tag_end(cr, CAIRO_TAG_DEST);
}

}  // namespace blink
