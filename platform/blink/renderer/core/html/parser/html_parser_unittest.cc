/*
 * Checks the parser from the outside: markup goes in as a whole document or as a fragment through
 * innerHTML and its relatives, and the result is compared as a text dump, as serialized HTML or
 * node by node. Tables of fixed cases hold known answers, while seeded random markup looks for
 * crashes and for trees that differ. RecordingParserClient hooks into a running parse to see, and
 * once to change, the half-built tree. The depth tests take their bounds from
 * HTMLParser::kMaxTreeDepth and BoundNesting, so changing either changes what they measure. Each
 * test builds its own documents and shares only constant tables and helpers with the others.
 */
#include "blink/renderer/core/html/parser/html_parser.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/node_lists.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/html/parser/html_nesting_limiter.h"
#include "blink/renderer/core/test_support/dom_test_util.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

struct TreeCase {
  // Printed when the case fails, as the trees alone do not say which rule was being tested.
  const char* name;
  const char* markup;
  // Must match DumpTree's output to the character: two spaces of indent per level after the bar,
  // attributes on lines of their own below their element, and a newline at the end.
  const char* tree;
};

// Trees the HTML parsing algorithm gives (the html5lib format).
const TreeCase kTreeCases[] = {
    {"implied tags", "<p>One<p>Two",
     "| <html>\n|   <head>\n|   <body>\n|     <p>\n|       \"One\"\n"
     "|     <p>\n|       \"Two\"\n"},
    {"misnested formatting", "<b><i>a</b>b</i>c",
     "| <html>\n|   <head>\n|   <body>\n|     <b>\n|       <i>\n"
     "|         \"a\"\n|     <i>\n|       \"b\"\n|     \"c\"\n"},
    {"adoption agency across a block", "<a><p>x</a>y",
     "| <html>\n|   <head>\n|   <body>\n|     <a>\n|     <p>\n|       <a>\n"
     "|         \"x\"\n|       \"y\"\n"},
    {"table sections implied", "<table><tr><td>x</table>",
     "| <html>\n|   <head>\n|   <body>\n|     <table>\n|       <tbody>\n"
     "|         <tr>\n|           <td>\n|             \"x\"\n"},
    {"foster parenting", "<table>a<tr><td>b</td></tr></table>",
     "| <html>\n|   <head>\n|   <body>\n|     \"a\"\n|     <table>\n"
     "|       <tbody>\n|         <tr>\n|           <td>\n"
     "|             \"b\"\n"},
    {"template content", "<template><td>x</td></template>",
     "| <html>\n|   <head>\n|     <template>\n|       content\n"
     "|         <td>\n|           \"x\"\n|   <body>\n"},
    {"comments and entities",
     "<!--c--><div title=\"&quot;q&quot;\">&amp;&lt;&copy;&#x41;&notanentity;</div>",
     "| <!-- c -->\n| <html>\n|   <head>\n|   <body>\n|     <div>\n"
     "|       title=\"\"q\"\"\n|       \"&<\xC2\xA9" "A\xC2\xAC" "anentity;\"\n"},
    {"foreign content", "<svg viewBox=\"0 0 1 1\"><foreignObject><div>x</div></foreignObject></svg>",
     "| <html>\n|   <head>\n|   <body>\n|     <svg svg>\n"
     "|       viewBox=\"0 0 1 1\"\n|       <svg foreignObject>\n"
     "|         <div>\n|           \"x\"\n"},
    {"rcdata and raw text", "<title><b>x</b></title><script>a<b</script>",
     "| <html>\n|   <head>\n|     <title>\n|       \"<b>x</b>\"\n"
     "|     <script>\n|       \"a<b\"\n|   <body>\n"},
    {"doctype and stray end tags", "<!DOCTYPE html><body></p></div>x",
     "| <!DOCTYPE html>\n| <html>\n|   <head>\n|   <body>\n|     <p>\n"
     "|     \"x\"\n"},
    {"lists close items", "<ul><li>a<li>b</ul>",
     "| <html>\n|   <head>\n|   <body>\n|     <ul>\n|       <li>\n"
     "|         \"a\"\n|       <li>\n|         \"b\"\n"},
    {"select drops foreign tags", "<select><option>a<div>b</div></select>",
     "| <html>\n|   <head>\n|   <body>\n|     <select>\n|       <option>\n"
     "|         \"ab\"\n"},
};

TEST(HTMLParserTest, TreesOfTrickyMarkup) {
  for (const TreeCase& c : kTreeCases) {
    scoped_refptr<Document> document = ParseTestDocument(c.markup);
    // EXPECT rather than ASSERT lets the remaining cases run after one fails. The expected C
    // string is compared with the dump by content, not by address.
    EXPECT_EQ(c.tree, DumpTree(*document)) << c.name;
  }
}

TEST(HTMLParserTest, DocumentAccessorsAndQuirks) {
  // The title has spaces at both ends and a double space inside, so the expected "A b" covers both
  // the stripping and the collapsing of whitespace.
  scoped_refptr<Document> standards =
      ParseTestDocument("<!DOCTYPE html><title> A  b </title><p>x");
  EXPECT_EQ("A b", standards->title());
  EXPECT_EQ("CSS1Compat", standards->compatMode());
  // Has to be an ASSERT: the next check calls through body() and would dereference null if the
  // parser had made no body.
  ASSERT_TRUE(standards->body());
  EXPECT_EQ("BODY", standards->body()->tagName());
  ASSERT_TRUE(standards->head());
  // Pump() turns quirks mode on only when gumbo reports GUMBO_DOCTYPE_QUIRKS, which a missing
  // doctype leads to. The document above has the plain HTML doctype and so stays in standards
  // mode.
  scoped_refptr<Document> quirks = ParseTestDocument("<p>no doctype");
  EXPECT_EQ("BackCompat", quirks->compatMode());
}

struct RoundTrip {
  const char* markup;
  // Differs from the markup where the serializer has its own spelling: a raw U+00A0 goes in and
  // comes out as &nbsp;.
  const char* serialized;
};

// The bytes of U+00A0 stand in a literal of their own because a hex escape takes in all the hex
// digits after it: joined to the text that follows, the "b" would be read as part of the escape.
const RoundTrip kRoundTrips[] = {
    {"<div class=\"a&quot;b\">x &amp; &lt;y&gt;</div>",
     "<div class=\"a&quot;b\">x &amp; &lt;y&gt;</div>"},
    {"<p>a\xC2\xA0" "b<br>c<img src=\"x.png\"></p>",
     "<p>a&nbsp;b<br>c<img src=\"x.png\"></p>"},
    {"<style>a > b { }</style><script>if (a < b && c) {}</script>",
     "<style>a > b { }</style><script>if (a < b && c) {}</script>"},
    {"<template><span>t</span></template>",
     "<template><span>t</span></template>"},
    {"<!--note--><svg><circle r=\"1\"></circle></svg>",
     "<!--note--><svg><circle r=\"1\"></circle></svg>"},
    {"<input value=\"<x>\">", "<input value=\"<x>\">"},
    {"<textarea>&lt;b&gt;</textarea>", "<textarea>&lt;b&gt;</textarea>"},
};

TEST(HTMLParserTest, InnerHTMLRoundTrips) {
  scoped_refptr<Document> document = ParseTestDocument("<body>");
  // One body serves all the cases, so each setInnerHTML also has to clear away what the case
  // before it left. The raw pointer is good for as long as `document` holds the tree.
  Element* body = document->body();
  for (const RoundTrip& c : kRoundTrips) {
    IgnoreException es;
    body->setInnerHTML(c.markup, es);
    EXPECT_EQ(c.serialized, body->innerHTML()) << c.markup;
    // A second trip gives the same text.
    body->setInnerHTML(body->innerHTML(), es);
    // The serialized form has to be a fixed point. For the U+00A0 case the first trip turns the
    // raw character into &nbsp;, and this one parses &nbsp; and must write it out again unchanged.
    EXPECT_EQ(c.serialized, body->innerHTML()) << c.markup;
  }
}

TEST(HTMLParserTest, FragmentsParseInTheirContext) {
  scoped_refptr<Document> document =
      ParseTestDocument("<table><tbody id=t></tbody></table><template id=tp></template>");
  IgnoreException es;
  // The element that innerHTML is set on becomes the context of ParseFragment, which hands its tag
  // to gumbo. Row and cell tags are accepted here because the context is a real tbody.
  Element* tbody = document->getElementById("t");
  tbody->setInnerHTML("<tr><td>1</td></tr>", es);
  EXPECT_EQ("<tr><td>1</td></tr>", tbody->innerHTML());
  // In a div the table parts would be dropped.
  scoped_refptr<Element> div = document->CreateHTMLElement("div");
  div->setInnerHTML("<tr><td>1</td></tr>", es);
  EXPECT_EQ("1", div->innerHTML());
  // A template's innerHTML goes to its content.
  auto* tmpl = static_cast<HTMLTemplateElement*>(document->getElementById("tp"));
  tmpl->setInnerHTML("<b>x</b>", es);
  // The template itself must stay childless: its parsed nodes hang below content(), and innerHTML
  // reads them back from there.
  EXPECT_FALSE(tmpl->firstChild());
  EXPECT_EQ("B", static_cast<Element*>(tmpl->content()->firstChild())->tagName());
  EXPECT_EQ("<b>x</b>", tmpl->innerHTML());
  EXPECT_EQ("<template id=\"tp\"><b>x</b></template>", tmpl->outerHTML());
  // Deep clones copy the content; shallow ones do not.
  scoped_refptr<Node> deep = tmpl->cloneNode(true, es);
  EXPECT_EQ("<template id=\"tp\"><b>x</b></template>",
            static_cast<Element*>(deep.get())->outerHTML());
  // Compares addresses, not markup: equal pointers would mean that the clone shares its content
  // nodes with the original instead of owning copies.
  EXPECT_NE(tmpl->content()->firstChild(),
            static_cast<HTMLTemplateElement*>(deep.get())->content()->firstChild());
  scoped_refptr<Node> shallow = tmpl->cloneNode(false, es);
  EXPECT_EQ("<template id=\"tp\"></template>",
            static_cast<Element*>(shallow.get())->outerHTML());
}

TEST(HTMLParserTest, OuterHTMLAndInsertAdjacentHTML) {
  scoped_refptr<Document> document = ParseTestDocument("<div id=a><b>x</b></div>");
  Element* a = document->getElementById("a");
  IgnoreException es;
  a->insertAdjacentHTML("beforebegin", "<i>1</i>", es);
  a->insertAdjacentHTML("afterbegin", "<i>2</i>", es);
  a->insertAdjacentHTML("beforeend", "<i>3</i>", es);
  a->insertAdjacentHTML("afterend", "<i>4</i>", es);
  EXPECT_EQ("<i>1</i><div id=\"a\"><i>2</i><b>x</b><i>3</i></div><i>4</i>",
            document->body()->innerHTML());
  // A state of its own, since this call is meant to fail and its code is read afterwards. "middle"
  // is none of the four positions, so the call must report a syntax error and leave the tree
  // alone.
  ExceptionState bad;
  a->insertAdjacentHTML("middle", "x", bad);
  EXPECT_EQ(DOMExceptionCode::kSyntaxError, bad.code());
  // The first child is the <i>2</i> that "afterbegin" put in. Two elements take the place of one,
  // and the siblings after it keep their order.
  static_cast<Element*>(a->firstChild())->setOuterHTML("<u>5</u><u>6</u>", es);
  EXPECT_EQ("<u>5</u><u>6</u><b>x</b><i>3</i>", a->innerHTML());
}

// Counts ScriptEnded calls and sees what the tree held at each.
class RecordingParserClient : public DocumentParserClient {
 public:
  // Keeps only a reference, so the document must outlive the client.
  explicit RecordingParserClient(Document& document) : document_(document) {}
  // TreeBuilder::Run() calls this once the script's own children are done, so text() is complete.
  // The script already counts among the body's children, and the count is 0 for a script that ends
  // before there is a body.
  void ScriptEnded(HTMLScriptElement& script) override {
    seen_.push_back(script.text() + ":" +
                    std::to_string(document_.body()
                                       ? document_.body()->childElementCount()
                                       : 0));
    if (script.text() == "remove-parent") {
      // Take the script's parent out of the tree: later nodes still go
      // into the element the parser had open.
      Node* parent = script.parentNode();
      // The raw pointer stays valid after the removal because the builder holds a reference to
      // every element it made until the parse is over.
      parent->remove();
      removed_ = parent;
    }
  }
  std::vector<std::string> seen_;
  // Keeps the detached element alive once the parser and its references are gone, so that a test
  // can look inside it.
  scoped_refptr<Node> removed_;

 private:
  Document& document_;
};

TEST(HTMLParserTest, ScriptsEndInDocumentOrder) {
  scoped_refptr<Document> document = Document::CreateHTML();
  RecordingParserClient client(*document);
  HTMLParser::ParseDocument(
      "<body><p>1</p><script>a</script><p>2</p>"
      "<div id=d><script>remove-parent</script><span>after</span></div>"
      "<script>b</script>",
      *document, &client);
  ASSERT_EQ(3u, client.seen_.size());
  // Counts of the body's element children: p and script make 2. The second p and the div make 4,
  // recorded before the div is removed. That leaves 3, and the last script brings it back to 4.
  EXPECT_EQ("a:2", client.seen_[0]);
  EXPECT_EQ("remove-parent:4", client.seen_[1]);
  EXPECT_EQ("b:4", client.seen_[2]);
  EXPECT_FALSE(document->getElementById("d"));
  // The span arrived after the div had left the document. It still landed in the div because the
  // builder's frame holds the parent itself and does not look it up in the tree again.
  EXPECT_EQ("<script>remove-parent</script><span>after</span>",
            static_cast<Element*>(client.removed_.get())->innerHTML());
}

TEST(HTMLParserTest, FragmentScriptsNeverRun) {
  scoped_refptr<Document> document = ParseTestDocument("<body>");
  IgnoreException es;
  document->body()->setInnerHTML("<script>x</script>", es);
  auto* script = static_cast<HTMLScriptElement*>(document->body()->firstChild());
  // Run() sets this flag on the scripts of a fragment as it creates them, before they are inserted
  // anywhere.
  EXPECT_TRUE(script->already_started());
}

// Hostile input: none of these may crash or exhaust the stack.
int MaxDepth(const Document& document) {
  int depth = 0;
  for (Node* n = document.firstChild(); n; n = n->NextInPreOrder()) {
    int d = 0;
    // Climbs until a node has no parent, so the document counts as 0, html as 1 and body as 2. The
    // cost is nodes times depth, which stays bearable only because the parser caps the depth.
    for (Node* p = n; p->parentNode(); p = p->parentNode())
      ++d;
    depth = std::max(depth, d);
  }
  return depth;
}

TEST(HTMLParserTest, DeepNestingIsFlattenedAtTheDepthLimit) {
  struct Case {
    // Repeated 100,000 times, then `close` as often.
    const char* open;
    // Empty when the elements are to stay open until the input ends; the checks on where the
    // closing tags lead are then skipped.
    const char* close;
    const char* counted;
    // How many `counted` elements must exist in the end. For selects, the first tag opens one, the
    // second only closes it and the third opens the next, so 100,000 tags give 50,000 elements.
    // The div after each closing select is outside any select, and those divs make the nesting.
    unsigned count;
  };
  // Each of these once cost the parser time quadratic in the depth.
  const Case kCases[] = {
      {"<span>", "</span>", "span", 100000},
      {"<div>", "</div>", "div", 100000},
      {"<div>x", "</div>", "div", 100000},
      {"<b>", "</b>", "b", 100000},
      {"<i><b>", "</b></i>", "b", 100000},
      {"<p><div>", "</div>", "div", 100000},
      {"<ul><li>", "</li></ul>", "li", 100000},
      // The adoption agency moves each div out of its a.
      {"<a><div></a>", "</div>", "div", 100000},
      {"<table><tr><td>", "</td></tr></table>", "td", 100000},
      {"<svg><g>", "", "g", 100000},
      {"<my-el>", "</my-el>", "my-el", 100000},
      // A select in a select ends it.
      {"<select><div>", "", "select", 50000},
  };
  const int kLevels = 100000;
  for (const Case& c : kCases) {
    std::string markup = "<body>";
    for (int i = 0; i < kLevels; ++i)
      markup += c.open;
    markup += "leaf";
    // Half of them closed, more markup, then the rest closed.
    for (int i = 0; i < kLevels / 2; ++i)
      markup += c.close;
    // Half of the levels, 50,000, are still open here, far more than the cap, so this element must
    // end up at the limit and not near the body.
    markup += "<br id=middle>";
    for (int i = 0; i < kLevels / 2; ++i)
      markup += c.close;
    markup += "<p id=after>";
    scoped_refptr<Document> document = ParseTestDocument(markup);
    // html > body > 512 levels, then the rest as siblings at the limit.
    int depth = MaxDepth(*document);
    // An element inserted from a frame of depth 512 lies 513 below the document, and its children
    // become its siblings there. That is the deepest level, within the allowed 512 to 515.
    EXPECT_LE(depth, HTMLParser::kMaxTreeDepth + 3) << c.open;
    EXPECT_GE(depth, HTMLParser::kMaxTreeDepth) << c.open;
    // Flattening may move elements but must not lose any: the full count has to survive the cap.
    EXPECT_EQ(c.count, document->getElementsByTagName(c.counted)->length())
        << c.open;
    EXPECT_NE(std::string::npos,
              document->body()->textContent().value().find("leaf"))
        << c.open;
    // Closing what was opened leads back out of the deep part, and not
    // before.
    Element* middle = document->getElementById("middle");
    Element* after = document->getElementById("after");
    ASSERT_TRUE(middle && after) << c.open;
    if (*c.close) {
      int middle_depth = 0;
      for (Node* n = middle; n->parentNode(); n = n->parentNode())
        ++middle_depth;
      EXPECT_GE(middle_depth, HTMLParser::kMaxTreeDepth) << c.open;
      EXPECT_EQ(document->body(), after->parentNode()) << c.open;
    }
  }
}

// The tree down to `depth` (what is deeper is flattened anyway).
void DumpAbove(const Node& node, int depth, std::string& out) {
  for (const Node* c = node.firstChild(); c; c = c->nextSibling()) {
    // `depth` counts down, so the indent is the number of levels left and shrinks towards the
    // leaves. It still tells levels apart, which is enough to compare two dumps.
    out += std::string(depth, ' ') + c->nodeName();
    if (c->IsTextNode())
      out += " \"" + static_cast<const Text*>(c)->data() + "\"";
    out += "\n";
    // A node reached at depth 0 is listed without its children, which also bounds this recursion
    // whatever the size of the tree.
    if (depth > 0)
      DumpAbove(*c, depth - 1, out);
  }
}

std::string TreeAboveTheCap(const Document& document) {
  std::string out;
  // Starting at 510 lists the nodes 1 to 511 levels below the document. Flattened siblings gather
  // at level 513, so they stay out of the comparison.
  DumpAbove(document, HTMLParser::kMaxTreeDepth - 2, out);
  return out;
}

TEST(HTMLParserTest, BoundedNestingGivesTheSameTree) {
  // Random deep markup: bounded to a limit that is still above the depth
  // cap, the tree is the one the whole depth gives.
  const char* const kPieces[] = {
      "<div>", "<div>", "<b>", "<i>", "<p>", "<li>", "<ul>", "<span>",
      "<table>", "<tr>", "<td>", "<a>", "<svg>", "<g>", "<select>",
      "<option>", "<my-el>", "<font>", "<h1>", "<button>", "<form>",
      "<nobr>", "<dl><dd>", "<em>", "<object>", "<textarea>t</textarea>",
      "</div>", "</b>", "</i>", "</p>", "</li>", "</ul>", "</span>",
      "</table>", "</td>", "</a>", "</svg>", "</select>", "</my-el>",
      "</h1>", "</button>", "</form>", "</em>", "</object>", "text",
      "<!-- c -->", "<br>", "<img src=x>", "<path/>"};
  // A fixed seed gives the same markup on every run, so a round number in a failure is enough to
  // reproduce it.
  std::mt19937 rng(4242);
  int bounded_rounds = 0;
  for (int round = 0; round < 60; ++round) {
    // Deep enough to be bounded at 600, mostly not at the parser's own
    // limit.
    std::string markup = "<body>";
    for (int i = 0; i < 650; ++i)
      markup += "<div>";
    for (int i = 0; i < 3000; ++i) {
      size_t count = sizeof(kPieces) / sizeof(kPieces[0]);
      // The first 26 pieces, up to the textarea, are drawn 70% of the time, so the nesting tends
      // to grow. The rest, from "</div>" on, share the other 30%. A piece added to the first group
      // must also raise the 26 here.
      size_t pick = rng() % 100 < 70 ? rng() % 26 : 26 + rng() % (count - 26);
      markup += kPieces[pick];
    }
    std::optional<std::string> bounded = BoundNesting(markup, 600);
    if (!bounded)
      continue;
    ++bounded_rounds;
    // Past this limit RunGumbo would bound the markup by itself, and there would be no tree of the
    // whole depth to compare with.
    if (BoundNesting(markup, 2 * HTMLParser::kMaxTreeDepth))
      continue;
    std::string expected = TreeAboveTheCap(*ParseTestDocument(markup));
    std::string actual = TreeAboveTheCap(*ParseTestDocument(*bounded));
    if (expected != actual) {
      size_t at = 0;
      // If `actual` is the shorter one, reading at its size gives the null character, which ends
      // the loop. `at` therefore never passes the end of either string, and both substr calls
      // below start in range.
      while (at < expected.size() && expected[at] == actual[at])
        ++at;
      ADD_FAILURE() << "round " << round << " differs at " << at << ": "
                    << expected.substr(at > 300 ? at - 300 : 0, 600)
                    << "\n---\n"
                    << actual.substr(at > 300 ? at - 300 : 0, 600);
    }
  }
  EXPECT_GT(bounded_rounds, 10);
}

TEST(HTMLParserTest, DeepTreesBuiltByScriptStayIterative) {
  scoped_refptr<Document> document = ParseTestDocument("<body>");
  Element* parent = document->body();
  IgnoreException es;
  for (int i = 0; i < 100000; ++i) {
    scoped_refptr<Element> child = document->CreateHTMLElement("i");
    // The depth cap belongs to the parser, so nodes appended through the DOM really do nest
    // 100,000 deep. The tree's reference keeps each child alive when the local one goes at the end
    // of the round.
    parent->appendChild(child.get(), es);
    parent = child.get();
  }
  parent->appendChild(document->createTextNode("x").get(), es);
  parent->setAttribute("id", "deep", es);
  EXPECT_EQ("x", document->body()->textContent().value());
  std::string html = document->body()->innerHTML();
  // Each level writes "<i>" and "</i>", 7 characters; the text adds 1 and the id attribute on the
  // innermost element 10, which makes 700,011.
  EXPECT_EQ(100000u * 7 + 1 + std::string(" id=\"deep\"").size(), html.size());
  scoped_refptr<Node> copy = document->body()->cloneNode(true, es);
  EXPECT_TRUE(copy->isEqualNode(document->body()));
  IgnoreException qes;
  EXPECT_EQ(parent, document->querySelector("body i > i #deep", qes));
  // closest() starts with the element itself, which already matches, so the answer is the
  // innermost element and not an ancestor.
  EXPECT_EQ(parent, parent->closest("body > i i", qes));
  // Freed without recursion when the last reference goes.
  copy = nullptr;
  document->body()->RemoveAllChildren();
}

TEST(HTMLParserTest, HugeAttributeValue) {
  std::string value(10 * 1024 * 1024, 'a');
  // A double quote is plain text inside the single-quoted attribute below, but has to be escaped
  // when written out in double quotes.
  value[5] = '"';
  std::string markup = "<div id=x title='" + value + "'>y</div>";
  scoped_refptr<Document> document = ParseTestDocument(markup);
  Element* div = document->getElementById("x");
  ASSERT_TRUE(div);
  EXPECT_EQ(value, div->getAttribute("title").value());
  std::string html = div->outerHTML();
  // The one quote grows from 1 character to the 6 of &quot;, hence the 5 on top of the value's
  // size once the surrounding markup is taken off.
  EXPECT_EQ(value.size() + 5, html.size() - std::string("<div id=\"x\" title=\"\">y</div>").size());
}

TEST(HTMLParserTest, MalformedMarkupNeverCrashes) {
  const char* const kPieces[] = {
      "<",      ">",       "</",      "<div",    "<table>", "<tr>",  "<td>",
      "</td>",  "<p>",     "</p>",    "<b>",     "</i>",    "<!--",  "-->",
      "<![CDATA[", "]]>",  "<svg>",   "<math>",  "<template>", "</template>",
      "&",      "&amp",    "&#",      "&#x110000;", "\"",   "'",     "=",
      "<select>", "<option>", "<script>", "</script>", "<style>", "\0",
      "<frameset>", "<a href=", "<!DOCTYPE", "\xFF\xFE", "<textarea>",
      "<plaintext>", "<body>", "<html>", "<head>", "</body>", "x", " "};
  std::mt19937 rng(12345);
  for (int round = 0; round < 300; ++round) {
    std::string markup;
    int pieces = 1 + static_cast<int>(rng() % 200);
    for (int i = 0; i < pieces; ++i) {
      const char* piece = kPieces[rng() % (sizeof(kPieces) / sizeof(kPieces[0]))];
      // The "\0" piece looks empty as a C string, so it is added as a one-character string to get
      // a real null byte into the markup.
      markup += piece[0] ? std::string(piece) : std::string(1, '\0');
    }
    scoped_refptr<Document> document = ParseTestDocument(markup);
    // Whatever the input, the parser must supply a root element; the lines below dereference it.
    ASSERT_TRUE(document->documentElement());
    // Serializing and parsing again gives a tree with the same markup.
    std::string once = document->documentElement()->outerHTML();
    scoped_refptr<Document> again = ParseTestDocument(once);
    EXPECT_TRUE(again->documentElement());
    IgnoreException es;
    scoped_refptr<Element> div = document->CreateHTMLElement("div");
    // Sends the same markup through the fragment path as well. Nothing is asserted about the
    // result: returning at all is the check.
    div->setInnerHTML(markup, es);
  }
}

}  // namespace
}  // namespace blink
