/*
 * Produces the text of an element as it is rendered, and swaps an element for plain text.
 * RenderedTextOf walks the tree below the element, asks the document's layout for each element's
 * display and visibility, and feeds text, separators and break requests to a TextBuilder in
 * document order. The builder holds spaces and breaks back until later text shows whether they are
 * needed. setOuterText goes the other way: it cuts a string at its line breaks, builds a fragment
 * of text nodes and br elements, and puts that where the element was.
 */
#include "blink/renderer/core/html/inner_text.h"

#include <algorithm>
#include <vector>

#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/document_layout.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/html/html_element.h"

namespace blink {

namespace {

bool IsBlockLevel(const std::string& display) {
  return display == "block" || display == "flex" || display == "grid" ||
         display == "table" || display == "list-item" ||
         display == "table-caption" || display == "flow-root" ||
         display == "-webkit-box";
}

// The text a walk produces, with white space collapsed across text nodes
// and runs of required line breaks merged.
class TextBuilder {
 public:
  // Works across calls: a space that ends one text node stays pending and is written only when a
  // later visible character arrives. White space between two blocks therefore neither prints nor
  // releases the waiting breaks.
  void Text(const std::string& data, const std::string& white_space) {
    const bool keep_spaces = white_space == "pre" || white_space == "pre-wrap" ||
                             white_space == "break-spaces";
    const bool keep_breaks = keep_spaces || white_space == "pre-line";
    for (char c : data) {
      if (c == '\r')
        continue;
      // A kept line feed discards the collapsed space before it, and line_start_ makes spaces
      // after it vanish too: under pre-line "a \n b" gives "a\nb".
      if (c == '\n' && keep_breaks) {
        Flush();
        out_.push_back('\n');
        pending_space_ = false;
        line_start_ = true;
        continue;
      }
      if ((c == ' ' || c == '\t' || c == '\n' || c == '\f') && !keep_spaces) {
        pending_space_ = true;
        continue;
      }
      Flush();
      if (pending_space_ && !line_start_)
        out_.push_back(' ');
      pending_space_ = false;
      out_.push_back(c);
      line_start_ = false;
    }
  }
  // A <br> or a tab between cells: text that ends the line's spaces.
  void Literal(char c) {
    // Waiting breaks belong before this character: a block "a", then a br, then "b" gives
    // "a\n\nb", one line feed from the block's end and one from the br.
    Flush();
    out_.push_back(c);
    pending_space_ = false;
    line_start_ = true;
  }
  void RequiredBreaks(int count) {
    // The largest request wins instead of the sum: a div ending (1) followed by a p starting (2)
    // leaves two line feeds, not three.
    breaks_ = std::max(breaks_, count);
    pending_space_ = false;
    line_start_ = true;
  }
  // A space or breaks still pending are left out, but a line feed already written by Literal
  // stays, so text ending in a br keeps it.
  std::string Take() { return std::move(out_); }

 private:
  // Breaks wait for the text after them: those at the start and at the
  // end are dropped.
  void Flush() {
    if (breaks_ > 0 && !out_.empty())
      out_.append(static_cast<size_t>(breaks_), '\n');
    breaks_ = 0;
  }

  std::string out_;
  int breaks_ = 0;
  bool pending_space_ = false;
  // Starts true so that leading collapsible spaces are dropped.
  bool line_start_ = true;
};

// Whether a later sibling of `element` has the display `display`.
bool HasLaterSibling(DocumentLayout& layout, const Element& element,
                     const char* display) {
  for (Element* e = element.nextElementSibling(); e; e = e->nextElementSibling()) {
    if (layout.ComputedValue(*e, "display") == display)
      return true;
  }
  return false;
}

// A row is last only if no row follows it in its parent and, when that parent is a row group, no
// later sibling of the group has a child element. An empty group after it thus adds no line feed.
bool IsLastRow(DocumentLayout& layout, const Element& row) {
  if (HasLaterSibling(layout, row, "table-row"))
    return false;
  // Rows of a later row group of the same table.
  Element* group = row.parentElement();
  if (!group)
    return true;
  std::string d = layout.ComputedValue(*group, "display");
  if (d != "table-row-group" && d != "table-header-group" &&
      d != "table-footer-group")
    return true;
  for (Element* e = group->nextElementSibling(); e; e = e->nextElementSibling()) {
    if (e->firstElementChild())
      return false;
  }
  return true;
}

}  // namespace

std::string RenderedTextOf(const Element& element) {
  DocumentLayout* layout =
      element.isConnected() ? element.GetDocument().Layout() : nullptr;
  if (!layout || layout->ComputedValue(element, "display") == "none" ||
      layout->ComputedValue(element, "display").empty())
    return element.DescendantTextContent();
  TextBuilder text;
  struct Step {
    const Node* node;
    bool leaving;
    std::string display;
  };
  // The walk is iterative: trees may be deeper than any stack.
  std::vector<Step> stack;
  // Pushed last to first, so that the first child is popped first. The element itself is not
  // pushed, so its own display adds no breaks.
  for (Node* child = element.lastChild(); child; child = child->previousSibling())
    stack.push_back({child, false, {}});
  while (!stack.empty()) {
    // Moved out before the pop, because the pushes below may reallocate the stack.
    Step step = std::move(stack.back());
    stack.pop_back();
    const Node* node = step.node;
    if (node->getNodeType() == Node::kTextNode) {
      const Element* parent = node->parentElement();
      // Visibility is tested per text node, not used to prune the subtree, since a visible element
      // may sit inside a hidden one.
      if (parent && layout->ComputedValue(*parent, "visibility") == "visible")
        text.Text(static_cast<const CharacterData*>(node)->data(),
                  layout->ComputedValue(*parent, "white-space"));
      continue;
    }
    if (!node->IsElementNode())
      continue;
    const auto& e = static_cast<const Element&>(*node);
    if (step.leaving) {
      // The display found on entry is reused here, so the breaks before and after an element
      // agree.
      const std::string& d = step.display;
      if (e.IsHTMLElement() && e.HasTagName("p"))
        text.RequiredBreaks(2);
      else if (IsBlockLevel(d))
        text.RequiredBreaks(1);
      else if (d == "table-cell" && HasLaterSibling(*layout, e, "table-cell"))
        text.Literal('\t');
      else if (d == "table-row" && !IsLastRow(*layout, e))
        text.Literal('\n');
      continue;
    }
    std::string display = layout->ComputedValue(e, "display");
    if (display == "none")
      continue;
    if (e.IsHTMLElement() && e.HasTagName("br")) {
      if (layout->ComputedValue(e, "visibility") == "visible")
        text.Literal('\n');
      continue;
    }
    // Replaced and hidden-content elements give no text of their own.
    if (e.IsHTMLElement() &&
        (e.HasTagName("script") || e.HasTagName("style") ||
         e.HasTagName("template") || e.HasTagName("noscript") ||
         e.HasTagName("iframe") || e.HasTagName("canvas") ||
         e.HasTagName("img") || e.HasTagName("video") ||
         e.HasTagName("audio") || e.HasTagName("object")))
      continue;
    if (e.IsHTMLElement() && e.HasTagName("p"))
      text.RequiredBreaks(2);
    else if (IsBlockLevel(display))
      text.RequiredBreaks(1);
    // Goes below the children on the stack, so it is popped only after the whole subtree is done.
    stack.push_back({node, true, display});
    for (Node* child = node->lastChild(); child; child = child->previousSibling())
      stack.push_back({child, false, {}});
  }
  return text.Take();
}

std::string HTMLElement::outerText() const {
  return innerText();
}

void HTMLElement::setOuterText(const std::string& text, ExceptionState& es) {
  ContainerNode* parent = parentNode();
  if (!parent) {
    es.ThrowDOMException(DOMExceptionCode::kNoModificationAllowedError,
                         "The element has no parent.");
    return;
  }
  // The text (with <br> for its line breaks) in place of the element.
  Document& document = GetDocument();
  scoped_refptr<DocumentFragment> fragment = document.createDocumentFragment();
  size_t start = 0;
  // A text that ends in a line break gets one more round with start equal to the size; substr then
  // gives an empty part and the loop ends.
  while (start <= text.size()) {
    size_t nl = text.find_first_of("\r\n", start);
    std::string part = text.substr(
        start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!part.empty())
      fragment->InsertChildBefore(document.createTextNode(part), nullptr, true);
    if (nl == std::string::npos)
      break;
    fragment->InsertChildBefore(document.CreateHTMLElement("br"), nullptr, true);
    start = nl + 1;
    // "\r\n" counts as one break: for "a\r\nb" nl is 1, start moves to 2 and then to 3, giving
    // "a", one br and "b".
    if (text[nl] == '\r' && start < text.size() && text[start] == '\n')
      ++start;
  }
  // An empty text still leaves a text node behind.
  if (!fragment->firstChild())
    fragment->InsertChildBefore(document.createTextNode(""), nullptr, true);
  // Holds a reference during the replacement, as the parent may give up the last other one when it
  // removes the element.
  scoped_refptr<HTMLElement> protect(const_cast<HTMLElement*>(this));
  parent->replaceChild(fragment.get(), protect.get(), es);
}

}  // namespace blink
