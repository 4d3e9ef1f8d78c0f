/*
 * Exercises the DOM tree from C++: insertion checks, tree mutation, attributes, live collections,
 * UTF-16 text offsets, form controls, mutation observers and shadow trees. The fixture parses a
 * fresh document for a test, which then builds nodes through Make() or setInnerHTML() and compares
 * markup, lengths or node pointers. Calls expected to succeed share one IgnoreException, while
 * calls expected to fail get an ExceptionState of their own that is read afterwards. The observer
 * test calls DeliverMutations() itself to fix which records make up a batch.
 */
#include "blink/renderer/core/dom/node.h"

#include <string>
#include <vector>

#include "blink/renderer/core/css/css_style_declaration.h"
#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/dom_token_list.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/mutation_observer.h"
#include "blink/renderer/core/dom/node_lists.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/test_support/dom_test_util.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

class DOMTest : public testing::Test {
 protected:
  void SetUp() override {
    // The parser supplies the html element around this markup, so the document already has its one
    // element child. The insertion test relies on that when it tries to add a second.
    document_ = ParseTestDocument("<!DOCTYPE html><body>");
  }
  Element* body() { return document_->body(); }
  // The new element has no parent. The caller's reference keeps it alive until a tree takes it.
  scoped_refptr<Element> Make(const char* tag) {
    return document_->CreateHTMLElement(tag);
  }
  scoped_refptr<Document> document_;
};

struct MutationError {
  const char* name;
  DOMExceptionCode code;
};

TEST_F(DOMTest, InsertionValidityErrors) {
  IgnoreException ok;
  scoped_refptr<Element> div = Make("div");
  scoped_refptr<Element> child = Make("span");
  div->appendChild(child.get(), ok);
  scoped_refptr<Text> text = document_->createTextNode("t");
  scoped_refptr<Element> other = Make("p");
  scoped_refptr<DocumentFragment> two_elements = document_->createDocumentFragment();
  // Make()'s temporary reference lasts until the end of the statement, by when the fragment holds
  // the element.
  two_elements->appendChild(Make("a").get(), ok);
  two_elements->appendChild(Make("b").get(), ok);

  struct Case {
    const char* what;
    std::function<void(ExceptionState&)> run;
    DOMExceptionCode code;
  };
  // The lambdas capture the nodes above by reference and run in order on the same tree, so a case
  // that wrongly moved a node could disturb those after it.
  const Case cases[] = {
      {"ancestor into descendant",
       [&](ExceptionState& es) { child->appendChild(div.get(), es); },
       DOMExceptionCode::kHierarchyRequestError},
      {"into itself", [&](ExceptionState& es) { div->appendChild(div.get(), es); },
       DOMExceptionCode::kHierarchyRequestError},
      {"into a text node",
       [&](ExceptionState& es) { text->appendChild(other.get(), es); },
       DOMExceptionCode::kHierarchyRequestError},
      {"reference not a child",
       [&](ExceptionState& es) { div->insertBefore(other.get(), text.get(), es); },
       DOMExceptionCode::kNotFoundError},
      {"remove a non-child",
       [&](ExceptionState& es) { div->removeChild(other.get(), es); },
       DOMExceptionCode::kNotFoundError},
      {"second document element",
       [&](ExceptionState& es) { document_->appendChild(other.get(), es); },
       DOMExceptionCode::kHierarchyRequestError},
      {"text under the document",
       [&](ExceptionState& es) { document_->appendChild(text.get(), es); },
       DOMExceptionCode::kHierarchyRequestError},
      {"fragment of two elements under the document",
       [&](ExceptionState& es) {
         // A document may hold one element child. The old one would leave, but the fragment brings
         // two, so the replacement is refused as a whole.
         document_->replaceChild(two_elements.get(),
                                 document_->documentElement(), es);
       },
       DOMExceptionCode::kHierarchyRequestError},
      {"a document into an element",
       [&](ExceptionState& es) { div->appendChild(document_.get(), es); },
       DOMExceptionCode::kHierarchyRequestError},
      {"bad element name",
       [&](ExceptionState& es) { document_->createElement("1div", es); },
       DOMExceptionCode::kInvalidCharacterError},
      {"bad attribute name",
       [&](ExceptionState& es) { div->setAttribute("a b", "x", es); },
       DOMExceptionCode::kInvalidCharacterError},
      {"namespace mismatch",
       [&](ExceptionState& es) {
         // A prefix needs a namespace: "p:x" is well formed as a name, so with no namespace given
         // this is a namespace error and not an invalid character.
         document_->createElementNS(std::nullopt, "p:x", es);
       },
       DOMExceptionCode::kNamespaceError},
      {"splitText past the end",
       [&](ExceptionState& es) { text->splitText(5, es); },
       DOMExceptionCode::kIndexSizeError},
      {"empty token", [&](ExceptionState& es) { div->classList()->add({""}, es); },
       DOMExceptionCode::kSyntaxError},
      {"token with a space",
       [&](ExceptionState& es) { div->classList()->add({"a b"}, es); },
       DOMExceptionCode::kInvalidCharacterError},
      {"invalid selector",
       [&](ExceptionState& es) { div->querySelector("a[", es); },
       DOMExceptionCode::kSyntaxError},
  };
  for (const Case& c : cases) {
    // A new state for the case, so that an exception left by the one before cannot satisfy these
    // checks.
    ExceptionState es;
    c.run(es);
    EXPECT_EQ(ExceptionState::Kind::kDOMException, es.kind()) << c.what;
    EXPECT_STREQ(DOMExceptionName(c.code), DOMExceptionName(es.code()))
        << c.what << ": " << es.message();
  }
  // Nothing moved on failure.
  EXPECT_EQ(div.get(), child->parentNode());
  EXPECT_FALSE(other->parentNode());
}

TEST_F(DOMTest, TreeMutationAndChildNodeMethods) {
  IgnoreException es;
  scoped_refptr<Element> list = Make("ul");
  body()->appendChild(list.get(), es);
  // Both lists are taken while the element is empty and are not fetched again, so the lengths
  // below show that they follow the tree. Text counts in childNodes but not in children: 3 and 2
  // after the append.
  scoped_refptr<NodeList> child_nodes = list->childNodes();
  scoped_refptr<HTMLCollection> children = list->children();
  EXPECT_EQ(0u, child_nodes->length());
  scoped_refptr<Element> a = Make("li"), b = Make("li"), c = Make("li");
  list->append({a, std::string("t1"), b}, es);
  EXPECT_EQ(3u, child_nodes->length());
  EXPECT_EQ(2u, children->length());
  // From a, t1, b this makes a, t1, c, b, and the next call puts t0 straight after a: a, t0, t1,
  // c, b.
  b->before({c}, es);
  a->after({std::string("t0")}, es);
  EXPECT_EQ("<li></li>t0t1<li></li><li></li>", list->innerHTML());
  // c gives way to the text r, then comes back at the front: c, a, t0, t1, r, b. These are the
  // indices 0 to 5 used below.
  c->replaceWith({std::string("r")}, es);
  list->prepend({c}, es);
  EXPECT_EQ("<li></li><li></li>t0t1r<li></li>", list->innerHTML());
  EXPECT_EQ(c.get(), list->firstChild());
  EXPECT_EQ(c.get(), child_nodes->item(0));
  EXPECT_EQ(b.get(), child_nodes->item(5));
  EXPECT_EQ(a.get(), child_nodes->item(1));
  b->remove();
  EXPECT_EQ(2u, children->length());
  EXPECT_FALSE(b->parentNode());
  EXPECT_TRUE(list->contains(a.get()));
  EXPECT_FALSE(a->contains(list.get()));
  EXPECT_TRUE(a->isConnected());
  EXPECT_FALSE(b->isConnected());
  // With b gone, t0, t1 and r are neighbours and merge into one text node. The markup reads the
  // same; the node count, down from 5 to 3, shows the merge.
  list->normalize();
  EXPECT_EQ("<li></li><li></li>t0t1r", list->innerHTML());
  EXPECT_EQ(3u, child_nodes->length());
  // Moving a node between parents removes it from the first.
  scoped_refptr<Element> other = Make("ol");
  other->appendChild(a.get(), es);
  EXPECT_EQ(other.get(), a->parentNode());
  EXPECT_EQ(1u, children->length());
  list->setTextContent("plain");
  EXPECT_EQ("plain", list->innerHTML());
  EXPECT_EQ(0u, children->length());
}

TEST_F(DOMTest, CompareDocumentPositionAndCloning) {
  IgnoreException es;
  body()->setInnerHTML("<div id=a title=t><span id=b>x</span></div><p id=c></p>", es);
  Element* a = document_->getElementById("a");
  Element* b = document_->getElementById("b");
  Element* c = document_->getElementById("c");
  // The flags describe the argument as seen from the receiver. A descendant also comes later in
  // tree order, so both bits are set, and the reverse call gives the opposite pair.
  EXPECT_EQ(Node::kDocumentPositionContainedBy | Node::kDocumentPositionFollowing,
            a->compareDocumentPosition(b));
  EXPECT_EQ(Node::kDocumentPositionContains | Node::kDocumentPositionPreceding,
            b->compareDocumentPosition(a));
  EXPECT_EQ(Node::kDocumentPositionFollowing, b->compareDocumentPosition(c));
  EXPECT_EQ(Node::kDocumentPositionPreceding, c->compareDocumentPosition(b));
  scoped_refptr<Element> detached = Make("i");
  // Masked rather than compared whole, because a disconnected result carries further bits whose
  // order is up to the implementation.
  EXPECT_TRUE(a->compareDocumentPosition(detached.get()) &
              Node::kDocumentPositionDisconnected);

  scoped_refptr<Node> shallow = a->cloneNode(false, es);
  EXPECT_EQ("<div id=\"a\" title=\"t\"></div>",
            static_cast<Element*>(shallow.get())->outerHTML());
  scoped_refptr<Node> deep = a->cloneNode(true, es);
  EXPECT_TRUE(deep->isEqualNode(a));
  EXPECT_FALSE(deep->isSameNode(a));
  // The change is one level down, so the next check passes only if equality looks at descendants.
  static_cast<Element*>(deep->firstChild())->setAttribute("id", "z", es);
  EXPECT_FALSE(deep->isEqualNode(a));
}

TEST_F(DOMTest, AttributesClassListDatasetAndStyle) {
  IgnoreException es;
  scoped_refptr<Element> div = Make("div");
  // Names are lowercased on an HTML element, giving data-foo-bar. The dataset maps that to fooBar:
  // the prefix goes and a hyphen before a letter becomes a capital. Set() below goes the other
  // way.
  div->setAttribute("DATA-Foo-Bar", "1", es);
  EXPECT_EQ("1", div->getAttribute("data-foo-bar").value());
  EXPECT_EQ("1", div->dataset()->Get("fooBar").value());
  div->dataset()->Set("someValue", "2", es);
  EXPECT_EQ("2", div->getAttribute("data-some-value").value());
  ExceptionState bad;
  // A hyphen before a lowercase letter would not map back to the same key, so the name is refused.
  div->dataset()->Set("a-b", "x", bad);
  EXPECT_EQ(DOMExceptionCode::kSyntaxError, bad.code());
  // Without a force value the call flips the attribute and returns whether it is there afterwards.
  // With force true it stays present, so the repeated call returns true again.
  EXPECT_TRUE(div->toggleAttribute("hidden", std::nullopt, es));
  EXPECT_TRUE(div->hasAttribute("hidden"));
  EXPECT_FALSE(div->toggleAttribute("hidden", std::nullopt, es));
  EXPECT_TRUE(div->toggleAttribute("hidden", true, es));
  EXPECT_TRUE(div->toggleAttribute("hidden", true, es));

  scoped_refptr<DOMTokenList> classes = div->classList();
  // The duplicate is dropped, giving "a b". The next steps go to "a b c", "b c" and "d c", since
  // replace keeps the old token's position.
  classes->add({"a", "b", "a"}, es);
  EXPECT_EQ("a b", div->className());
  EXPECT_TRUE(classes->toggle("c", std::nullopt, es));
  EXPECT_FALSE(classes->toggle("a", std::nullopt, es));
  EXPECT_TRUE(classes->replace("b", "d", es));
  EXPECT_EQ("d c", div->getAttribute("class").value());
  div->setAttribute("class", "  x  y x ", es);
  EXPECT_EQ(2u, classes->length());
  EXPECT_TRUE(div->HasClass("y"));

  scoped_refptr<NamedNodeMap> attrs = div->attributes();
  // data-foo-bar, data-some-value, hidden and class make 4 here, and 3 once hidden is gone.
  unsigned before = attrs->length();
  div->removeAttribute("hidden");
  EXPECT_EQ(before - 1, attrs->length());
  scoped_refptr<Attr> attr = attrs->getNamedItem("class");
  ASSERT_TRUE(attr);
  EXPECT_EQ(attr.get(), attrs->getNamedItem("class").get());
  attr->setValue("q");
  EXPECT_EQ("q", div->className());
  // Removal detaches the Attr, which keeps its last value but has no owner any more.
  div->removeAttribute("class");
  EXPECT_EQ("q", attr->value());
  EXPECT_FALSE(attr->ownerElement());

  scoped_refptr<CSSStyleDeclaration> style = div->style();
  // "bad" has no colon and is dropped without spoiling its neighbours, which leaves color and
  // margin. The style object was fetched first, so it has to pick up the attribute change.
  div->setAttribute("style", "color: red; margin:0 !important;bad; ", es);
  EXPECT_EQ(2u, style->length());
  EXPECT_EQ("red", style->getPropertyValue("color"));
  EXPECT_EQ("important", style->getPropertyPriority("margin"));
  style->setProperty("background-color", "rgb(1, 2, 3)", "", es);
  EXPECT_EQ("color: red; margin: 0 !important; background-color: rgb(1, 2, 3);",
            div->getAttribute("style").value());
  EXPECT_EQ("red", style->removeProperty("color", es));
  // The semicolon would end the value and begin a second declaration, so the call is dropped and
  // width stays unset.
  style->setProperty("width", "1px; height: 2px", "", es);
  EXPECT_EQ("", style->getPropertyValue("width"));
  EXPECT_EQ("background-color", CSSStyleDeclaration::CSSPropertyName("backgroundColor").value());
  EXPECT_EQ("float", CSSStyleDeclaration::CSSPropertyName("cssFloat").value());
}

TEST_F(DOMTest, LiveCollectionsFollowTheTree) {
  IgnoreException es;
  body()->setInnerHTML("<p class='a b'>1</p><div><p class=a>2</p></div>", es);
  scoped_refptr<HTMLCollection> ps = document_->getElementsByTagName("P");
  scoped_refptr<HTMLCollection> as = document_->getElementsByClassName("a");
  // The names are split at spaces and must both be present, in either order. The first p alone has
  // both, hence 1 here against 2 for "a".
  scoped_refptr<HTMLCollection> abs = document_->getElementsByClassName(" b a ");
  EXPECT_EQ(ps.get(), document_->getElementsByTagName("P").get());
  EXPECT_EQ(2u, ps->length());
  EXPECT_EQ(2u, as->length());
  EXPECT_EQ(1u, abs->length());
  body()->appendChild(Make("p").get(), es);
  EXPECT_EQ(3u, ps->length());
  // The first p had the classes a and b, so one write takes it out of both collections: 2 to 1 and
  // 1 to 0.
  static_cast<Element*>(body()->firstChild())->setAttribute("class", "c", es);
  EXPECT_EQ(1u, as->length());
  EXPECT_EQ(0u, abs->length());
  // A static list, taken while there are three p elements. It keeps them after the tree is
  // emptied, whereas the live ps drops to 0.
  scoped_refptr<NodeList> snapshot = document_->querySelectorAll("p", es);
  body()->setInnerHTML("", es);
  EXPECT_EQ(0u, ps->length());
  EXPECT_EQ(3u, snapshot->length());
}

TEST_F(DOMTest, CharacterDataCountsUtf16Units) {
  IgnoreException es;
  // The four escaped bytes are one character in UTF-8 and a surrogate pair in UTF-16, so the
  // length is 1 + 2 + 1 + 1 = 5. The literal is split because b and c are hex digits and would run
  // on into the escape before them.
  scoped_refptr<Text> text = document_->createTextNode("a\xF0\x9F\x98\x80" "bc");
  EXPECT_EQ(5u, text->length());
  EXPECT_EQ("\xF0\x9F\x98\x80", text->substringData(1, 2, es));
  body()->appendChild(text.get(), es);
  scoped_refptr<Text> tail = text->splitText(3, es);
  EXPECT_EQ("a\xF0\x9F\x98\x80", text->data());
  EXPECT_EQ("bc", tail->data());
  EXPECT_EQ(tail.get(), text->nextSibling());
  EXPECT_EQ("a\xF0\x9F\x98\x80" "bc", tail->wholeText());
  text->replaceData(0, 1, "xy", es);
  EXPECT_EQ("xy\xF0\x9F\x98\x80", text->data());
}

TEST_F(DOMTest, FormControlValues) {
  IgnoreException es;
  body()->setInnerHTML(
      "<form id=f><input id=t value=start><input id=c type=checkbox checked>"
      "<input type=radio name=r id=r1 checked><input type=radio name=r id=r2>"
      "<select id=s><option>a<option selected value=B>b</select>"
      "<textarea id=ta>init</textarea></form><input form=f id=outside>",
      es);
  auto* t = static_cast<HTMLInputElement*>(document_->getElementById("t"));
  EXPECT_EQ("start", t->value());
  t->setDefaultValue("def");
  EXPECT_EQ("def", t->value());  // not dirty yet
  // A text field strips line breaks from its value. Setting the value also makes it independent of
  // the default.
  t->setValue("typed\nline", es);
  EXPECT_EQ("typedline", t->value());
  t->setDefaultValue("other");
  EXPECT_EQ("typedline", t->value());  // dirty now
  auto* c = static_cast<HTMLInputElement*>(document_->getElementById("c"));
  EXPECT_TRUE(c->checked());
  c->setChecked(false);
  c->setAttribute("checked", "", es);
  EXPECT_FALSE(c->checked());  // dirty checkedness
  auto* r2 = static_cast<HTMLInputElement*>(document_->getElementById("r2"));
  auto* r1 = static_cast<HTMLInputElement*>(document_->getElementById("r1"));
  // r1 and r2 share a name within one form, so checking one clears the other.
  r2->setChecked(true);
  EXPECT_FALSE(r1->checked());
  auto* s = static_cast<HTMLSelectElement*>(document_->getElementById("s"));
  EXPECT_EQ(1, s->selectedIndex());
  EXPECT_EQ("B", s->value());
  // The first option has no value attribute, so its text serves as its value.
  s->setValue("a");
  EXPECT_EQ(0, s->selectedIndex());
  auto* ta = static_cast<HTMLTextAreaElement*>(document_->getElementById("ta"));
  EXPECT_EQ("init", ta->value());
  ta->setValue("a\r\nb");
  EXPECT_EQ("a\nb", ta->value());
  // The seven elements counted below are t, c, r1, r2, s, ta and outside.
  auto* form = static_cast<HTMLFormElement*>(document_->getElementById("f"));
  // Listed controls, the one outside the form through form="f" included.
  EXPECT_EQ(7u, form->elements()->length());
  // Reset goes back to the defaults as they are now, not as parsed: t gives "other", set through
  // setDefaultValue() above.
  form->reset();
  EXPECT_EQ("other", t->value());
  EXPECT_TRUE(c->checked());
  EXPECT_TRUE(r1->checked());
  EXPECT_FALSE(r2->checked());
  EXPECT_EQ(1, s->selectedIndex());
  EXPECT_EQ("init", ta->value());
}

// A C++ mutation callback that keeps what it got.
class RecordingCallback : public MutationCallback {
 public:
  // The log is borrowed and has to outlive the observer that owns this callback, which the test
  // ensures by declaring it first.
  explicit RecordingCallback(std::vector<std::string>* log) : log_(log) {}
  void Call(const std::vector<scoped_refptr<MutationRecord>>& records,
            MutationObserver&) override {
    for (const auto& r : records) {
      // Builds one line for a record, such as "attributes title old=one +0 -0". The name and the
      // old value are left out when the record has none.
      std::string line = r->type();
      if (r->attributeName())
        line += " " + *r->attributeName();
      if (r->oldValue())
        line += " old=" + *r->oldValue();
      line += " +" + std::to_string(r->addedNodes()->length());
      line += " -" + std::to_string(r->removedNodes()->length());
      log_->push_back(line);
    }
  }

 private:
  std::vector<std::string>* log_;
};

TEST_F(DOMTest, MutationObserverRecords) {
  IgnoreException es;
  std::vector<std::string> log;
  scoped_refptr<MutationObserver> observer =
      MutationObserver::Create(std::make_unique<RecordingCallback>(&log));
  scoped_refptr<Element> root = Make("div");
  body()->appendChild(root.get(), es);
  MutationObserverInit init;
  init.child_list = true;
  init.subtree = true;
  // Asking for old values or giving a filter turns on attribute observation by itself, and
  // likewise for character data, so the plain flags are not set here.
  init.attribute_old_value = true;
  init.attribute_filter = std::vector<std::string>{"title"};
  init.character_data_old_value = true;
  observer->observe(root.get(), init, es);
  ASSERT_FALSE(es.HadException());
  scoped_refptr<Element> child = Make("span");
  root->appendChild(child.get(), es);
  // title was not there before, so this record has no old value; the second write reports old=one.
  // The id write is outside the filter and leaves no record.
  child->setAttribute("title", "one", es);
  child->setAttribute("title", "two", es);
  child->setAttribute("id", "ignored", es);
  scoped_refptr<Text> text = document_->createTextNode("a");
  child->appendChild(text.get(), es);
  text->setData("b");
  // A removed node is still followed until the next delivery.
  root->removeChild(child.get(), es);
  child->setAttribute("title", "three", es);
  MutationObserver::DeliverMutations();
  std::vector<std::string> expected = {
      "childList +1 -0",        "attributes title +0 -0",
      "attributes title old=one +0 -0", "childList +1 -0",
      "characterData old=a +0 -0", "childList +0 -1",
      "attributes title old=two +0 -0"};
  EXPECT_EQ(expected, log);
  log.clear();
  // The delivery ended the temporary following of the removed child, so this write goes unseen.
  child->setAttribute("title", "four", es);
  MutationObserver::DeliverMutations();
  EXPECT_TRUE(log.empty());

  ExceptionState invalid;
  // An init that asks for no kind of change is refused with a TypeError, not a DOMException.
  MutationObserverInit none;
  observer->observe(root.get(), none, invalid);
  EXPECT_EQ(ExceptionState::Kind::kTypeError, invalid.kind());
  observer->disconnect();
  root->appendChild(Make("b").get(), es);
  MutationObserver::DeliverMutations();
  EXPECT_TRUE(log.empty());
}

TEST_F(DOMTest, DetachedSubtreesAreFreedWithTheirLastReference) {
  // Every node's reference count drops to zero only once, and freeing a
  // subtree frees its template contents and shadow trees too (ASan checks
  // the rest).
  IgnoreException es;
  scoped_refptr<Element> root = Make("div");
  root->setInnerHTML("<template><p>t<template><i></i></template></p></template><span>s</span>", es);
  // A plain pointer that holds no reference, so it must not be used once root is released below.
  ShadowRoot* shadow = static_cast<Element*>(root->lastChild())->attachShadow("open", es);
  ASSERT_TRUE(shadow);
  shadow->setInnerHTML("<b>in shadow</b>", es);
  scoped_refptr<Node> held = shadow->firstChild();
  root = nullptr;
  // The shadow content lives on while referenced, its host gone.
  EXPECT_EQ("in shadow", held->textContent().value());
}

TEST_F(DOMTest, ShadowTreesAreConnectedWithTheirHost) {
  IgnoreException es;
  scoped_refptr<Element> host = Make("div");
  body()->appendChild(host.get(), es);
  // Attached to a host already in the document.
  ShadowRoot* shadow = host->attachShadow("open", es);
  ASSERT_TRUE(shadow);
  EXPECT_TRUE(shadow->isConnected());
  scoped_refptr<Element> inside = Make("p");
  shadow->appendChild(inside.get(), es);
  EXPECT_TRUE(inside->isConnected());
  // The local reference keeps the host alive after its removal, so the shadow tree can still be
  // asked whether it is connected.
  host->remove();
  EXPECT_FALSE(shadow->isConnected());
  EXPECT_FALSE(inside->isConnected());
}

}  // namespace
}  // namespace blink
