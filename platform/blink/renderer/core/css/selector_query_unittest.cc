/*
 * Runs selectors through querySelectorAll, querySelector, matches and closest on small parsed
 * documents and compares what they find by element id. The table test sends each row through both
 * querySelectorAll and matches, so the search over a tree and the test of a single element are
 * held to the same answer. Each test parses its own document, so hover, focus and active state set
 * in one cannot leak into another.
 */
#include "blink/renderer/core/css/selector_query.h"

#include <string>
#include <vector>

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/node_lists.h"
#include "blink/renderer/core/test_support/dom_test_util.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Every element carries an id; a case lists the ids querySelectorAll finds
// from the document, in tree order.
const char kFixture[] =
    "<!DOCTYPE html><body id=body>"
    "<div id=d1 class='box main' lang=en-US data-x='Hello World'>"
    "  <p id=p1 class=first>one</p>"
    "  <p id=p2 title=a></p>"
    "  <span id=s1></span>"
    "  <p id=p3 class='first last'>three</p>"
    "</div>"
    "<ul id=u1><li id=l1></li><li id=l2 class=x></li><li id=l3></li>"
    "<li id=l4 class=x></li><li id=l5></li></ul>"
    "<form id=f1><input id=i1 type=checkbox checked><input id=i2 disabled>"
    "<button id=b1></button><select id=sel><option id=o1>a</option>"
    "<option id=o2 selected>b</option></select></form>"
    "<a id=a1 href=x></a><a id=a2></a>"
    "<section id=e1></section><section id=e2><!--c--></section>";

// The found ids are compared as one string, so order and single spaces matter. An empty `ids`
// means that nothing carrying an id was found.
struct SelectorCase {
  const char* selector;
  const char* ids;  // space separated, tree order
};

// Some rows turn on a detail. For -n+2, n=0 gives 2, n=1 gives 1 and later values fall below 1,
// leaving l1 and l2. "2 of .x" counts only the .x items, l2 then l4, so it picks l4. e2 is :empty
// because a comment is not content. p::before is valid but selects no element. :root does find
// html, which has no id in the fixture, so its row expects an empty string.
const SelectorCase kCases[] = {
    {"p", "p1 p2 p3"},
    {"*.first", "p1 p3"},
    {"#p2", "p2"},
    {".first.last", "p3"},
    {"div p", "p1 p2 p3"},
    {"div > span", "s1"},
    {"body > p", ""},
    {"p + span", "s1"},
    {"p ~ p", "p2 p3"},
    {"span ~ *", "p3"},
    {"li:first-child, li:last-child", "l1 l5"},
    {"li:nth-child(2n+1)", "l1 l3 l5"},
    {"li:nth-child(odd)", "l1 l3 l5"},
    {"li:nth-child(even)", "l2 l4"},
    {"li:nth-child(-n+2)", "l1 l2"},
    {"li:nth-child(3)", "l3"},
    {"li:nth-last-child(2)", "l4"},
    {"li:nth-child(2 of .x)", "l4"},
    {"div :nth-of-type(2)", "p2"},
    {"div p:first-of-type", "p1"},
    {"div p:last-of-type", "p3"},
    {"div :only-of-type", "s1"},
    {"ul :only-child", ""},
    {"section:empty", "e1 e2"},
    {":root", ""},
    {"html:root", ""},
    {"[title]", "p2"},
    {"[title=a]", "p2"},
    {"[class~=last]", "p3"},
    {"[lang|=en]", "d1"},
    {"[data-x^=Hello]", "d1"},
    {"[data-x$=World]", "d1"},
    {"[data-x*='o W']", "d1"},
    {"[data-x='hello world' i]", "d1"},
    {"[data-x='hello world']", ""},
    {"[DATA-X]", "d1"},
    {"p:not(.first)", "p2"},
    {"p:not(.first, [title])", ""},
    {":is(span, #p1)", "p1 s1"},
    {":where(ul) > .x", "l2 l4"},
    {"input:checked", "i1"},
    {"option:checked", "o2"},
    {":disabled", "i2"},
    {"input:enabled", "i1"},
    {"form :enabled", "i1 b1 sel o1 o2"},
    {"a:link", "a1"},
    {"div:has(span)", "d1"},
    {"p::before", ""},
    {"#d1 > #p1 + #p2 ~ #p3", "p3"},
    {"ul li.x:nth-child(4)", "l4"},
};

std::string Ids(const NodeList& list) {
  std::string out;
  for (unsigned i = 0; i < list.length(); ++i) {
    // The cast is unchecked, so pass only lists of elements, as querySelectorAll returns.
    auto* e = static_cast<Element*>(list.item(i));
    // Tests the text so far, not the index: an element without an id at the front leaves no
    // leading space.
    if (!out.empty())
      out += " ";
    out += e->id();
  }
  return out;
}

TEST(SelectorQueryTest, MatchingTable) {
  scoped_refptr<Document> document = ParseTestDocument(kFixture);
  for (const SelectorCase& c : kCases) {
    // Fresh for each row, so an exception seen below belongs to this selector.
    ExceptionState es;
    scoped_refptr<NodeList> found = document->querySelectorAll(c.selector, es);
    // Fatal, unlike the checks below: `found` is dereferenced next and means nothing if the
    // selector threw.
    ASSERT_FALSE(es.HadException()) << c.selector << ": " << es.message();
    EXPECT_EQ(c.ids, Ids(*found)) << c.selector;
    // matches() agrees with querySelectorAll for every element.
    for (Node* n = document.get(); n; n = n->NextInPreOrder()) {
      // The walk starts at the document itself and also passes text and comments, which have no
      // matches().
      if (!n->IsElementNode())
        continue;
      auto* e = static_cast<Element*>(n);
      // Membership is by pointer rather than id, so html is checked too although it has no id.
      bool listed = false;
      for (unsigned i = 0; i < found->length(); ++i)
        listed = listed || found->item(i) == e;
      IgnoreException ignore;
      EXPECT_EQ(listed, e->matches(c.selector, ignore))
          << c.selector << " on #" << e->id();
    }
  }
}

TEST(SelectorQueryTest, RootScopeAndClosest) {
  scoped_refptr<Document> document = ParseTestDocument(kFixture);
  IgnoreException es;
  Element* html = document->documentElement();
  EXPECT_TRUE(html->matches(":root", es));
  Element* d1 = document->getElementById("d1");
  // :scope is the element queried from.
  scoped_refptr<NodeList> direct = d1->querySelectorAll(":scope > p", es);
  EXPECT_EQ("p1 p2 p3", Ids(*direct));
  // Only descendants are candidates, so d1 does not find itself although it is a div.
  EXPECT_EQ(nullptr, d1->querySelector("div", es));
  Element* p1 = document->getElementById("p1");
  EXPECT_EQ(d1, p1->closest("div", es));
  // closest() starts with the element itself, before its ancestors.
  EXPECT_EQ(p1, p1->closest("p", es));
  // u1 is a sibling of d1, not an ancestor of p1.
  EXPECT_EQ(nullptr, p1->closest("ul", es));
  EXPECT_TRUE(p1->matches(":scope", es));
}

TEST(SelectorQueryTest, InteractionStateSetByInput) {
  scoped_refptr<Document> document = ParseTestDocument(kFixture);
  IgnoreException es;
  Element* p1 = document->getElementById("p1");
  document->SetHoverElement(p1);
  // Hovering p1 also puts its ancestors in :hover, hence d1. The body is left out only because the
  // selector asks for div and p.
  EXPECT_EQ("d1 p1", Ids(*document->querySelectorAll("div:hover, p:hover", es)));
  document->SetHoverElement(nullptr);
  EXPECT_EQ("", Ids(*document->querySelectorAll(":hover", es)));
  Element* input = document->getElementById("i1");
  input->focus();
  EXPECT_EQ("i1", Ids(*document->querySelectorAll(":focus", es)));
  // The form matches because the focused input is inside it, though the form itself has no focus.
  EXPECT_EQ("f1", Ids(*document->querySelectorAll("form:focus-within", es)));
  document->SetActiveElement(input);
  EXPECT_TRUE(input->matches(":active", es));
}

TEST(SelectorQueryTest, InvalidSelectorsAreSyntaxErrors) {
  const char* const kInvalid[] = {
      "",        " ",        "a[",       "a]",     "[=a]",   "a:nope",
      "::nope",  "a >",      "> a",      "a,",     ",a",     ":not()",
      "a:nth-child(x)", "a:nth-child(2n+)", "#",  ".",      "a..b",
      "[a~]",    "a|b",      "a::before::after x y ~~ z", "!"};
  scoped_refptr<Document> document = ParseTestDocument("<p>");
  for (const char* selector : kInvalid) {
    ExceptionState es;
    document->querySelector(selector, es);
    EXPECT_EQ(DOMExceptionCode::kSyntaxError, es.code()) << "'" << selector << "'";
  }
  // :is() forgives what it cannot parse.
  ExceptionState es;
  // The bad a:nope is dropped and p still matches, whereas a:nope in a top-level list makes the
  // whole selector an error.
  EXPECT_TRUE(document->querySelector(":is(p, a:nope)", es));
  EXPECT_FALSE(es.HadException());
  // Selector nesting is bounded.
  std::string deep;
  // 10000 levels against a limit of 32: the parser has to give up early instead of recursing to
  // the end.
  for (int i = 0; i < 10000; ++i)
    deep += ":not(";
  deep += "a";
  for (int i = 0; i < 10000; ++i)
    deep += ")";
  ExceptionState deep_es;
  document->querySelector(deep, deep_es);
  EXPECT_EQ(DOMExceptionCode::kSyntaxError, deep_es.code());
  // So is a chain of combinators long enough to exhaust matching's stack;
  // a long one within the limit still matches.
  std::string chain;
  for (int i = 0; i < 100000; ++i)
    chain += "p ";
  ExceptionState chain_es;
  document->querySelector(chain, chain_es);
  EXPECT_EQ(DOMExceptionCode::kSyntaxError, chain_es.code());
  std::string within = "html";
  // Runs i from 1 to 254, so with html the chain has 255 compounds, one below the limit of 256.
  // The document is far shallower than that, so the query returns null; what counts is that it
  // does so without an exception.
  for (size_t i = 1; i + 1 < SelectorQuery::kMaxCompounds; ++i)
    within += " *";
  ExceptionState within_es;
  EXPECT_FALSE(document->querySelector(within, within_es));
  EXPECT_FALSE(within_es.HadException());
}

TEST(SelectorQueryTest, EscapesAndStrings) {
  scoped_refptr<Document> document = ParseTestDocument(
      "<p id='a:b' class='1x'></p><p id=q title='say \"hi\"'></p>");
  IgnoreException es;
  // The C++ literal yields #a\:b; unescaped, the colon would start a pseudo-class.
  EXPECT_TRUE(document->querySelector("#a\\:b", es));
  // \31 is the code point of "1", needed because a class name cannot start with a bare digit. The
  // space ends the escape and is consumed, so this is the one class 1x, not a descendant
  // combinator.
  EXPECT_TRUE(document->querySelector(".\\31 x", es));
  EXPECT_TRUE(document->querySelector("[title='say \"hi\"']", es));
  // Same value as above, but the selector's string is double quoted, so its inner quotes need
  // backslashes.
  EXPECT_TRUE(document->querySelector("[title=\"say \\\"hi\\\"\"]", es));
}

}  // namespace
}  // namespace blink
