// Ranges, the selection, tree walks and script-made documents as page
// scripts use them.
#include <string>

#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// One row of a test table. The script's result is compared as text, so a row can check several
// things at once by joining them into one string.
struct ScriptCase {
  const char* name;
  // Runs inside a block, and its result is the value of the last expression statement, also when
  // that statement sits in a try or catch. The 'no' in such rows is the result when the expected
  // exception does not come.
  const char* script;
  // Booleans and numbers appear as JavaScript prints them. A null or undefined entry of a joined
  // array leaves nothing between its commas, so a trailing comma can stand for a null that the row
  // checks.
  const char* expected;
};

// Fixture for tables of scripts that share one small tree. The globals p, b, ul, hello, world and
// pt() are set up before each row, and a row may shadow them with its own const, as the deeply
// nested row does with b.
class RangeTest : public PageTest {
 protected:
  // Each case runs on a fresh copy of the same small tree:
  // <p id=p>Hello <b id=b>bold</b> world</p><ul id=ul><li>one<li>two</ul>
  void RunCases(const ScriptCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      // Rows split, move and remove nodes, so the tree and the globals that point into it are made
      // anew. The spaces count: hello is "Hello " and world is " world", six code units each. pt()
      // prints a range as start name, start offset, end name, end offset; offsets count code units
      // in text and children in elements. The selection is not cleared here, so a row that needs
      // it empty must call removeAllRanges() itself.
      Run(R"JS(
        document.body.innerHTML =
            '<p id=p>Hello <b id=b>bold</b> world</p><ul id=ul><li>one<li>two</ul>';
        window.p = document.getElementById('p');
        window.b = document.getElementById('b');
        window.ul = document.getElementById('ul');
        window.hello = p.firstChild;
        window.world = p.lastChild;
        window.pt = (r) => [r.startContainer.nodeName, r.startOffset,
                            r.endContainer.nodeName, r.endOffset].join(':');
      )JS");
      // The braces keep a row's const and let names out of the global scope, so the next row can
      // declare r or s again. EXPECT rather than ASSERT lets the remaining rows run after a
      // failure, and the row's name tells which one failed.
      EXPECT_EQ(cases[i].expected, Run(std::string("{") + cases[i].script + "}"))
          << cases[i].name;
    }
  }
};

// Checks how boundary points are set, ordered and validated. A range keeps its start at or before
// its end: setting one past the other drags the other along, so both end at the point set last.
TEST_F(RangeTest, BoundaryPointsAndComparisons) {
  // b is child 1 of p, so selectNode(b) gives P:1:P:2. Against that range, a range from hello 1 to
  // world 2 compares as -1 start to start, 1 for its end with b's start, 1 end to end, and -1 for
  // its start with b's end. The point (world, 0) counts as outside P:1:P:2, because it lies inside
  // child 2 and so after the boundary P:2, though no text separates them. StaticRange takes offset
  // 9 in a six-unit text and a start after its end, as it checks neither.
  static const ScriptCase kCases[] = {
      {"a new range sits at the document's start",
       "const r = new Range(); [pt(r), r.collapsed, r.commonAncestorContainer === document]",
       "#document:0:#document:0,true,true"},
      {"setStart after the end collapses to the start",
       "const r = document.createRange(); r.setStart(world, 2); r.setEnd(world, 4);"
       "r.setStart(world, 5); pt(r)",
       "#text:5:#text:5"},
      {"setEnd before the start collapses to the end",
       "const r = document.createRange(); r.setStart(world, 3); r.setEnd(hello, 1); pt(r)",
       "#text:1:#text:1"},
      {"an offset past the node's length throws IndexSizeError",
       "const r = document.createRange(); try { r.setStart(hello, 7); 'no' } catch (e) { e.name }",
       "IndexSizeError"},
      {"a doctype is no boundary",
       "const r = document.createRange(); try { r.setStart(document.doctype, 0); 'no' }"
       " catch (e) { e.name }",
       "InvalidNodeTypeError"},
      {"before/after a node and node contents",
       "const r = document.createRange(); r.setStartBefore(b); r.setEndAfter(b); const a = pt(r);"
       "r.selectNodeContents(p); const c = pt(r); r.selectNode(ul); [a, c, pt(r)].join(' ')",
       "P:1:P:2 P:0:P:3 BODY:1:BODY:2"},
      {"the common ancestor of text in a paragraph and a list item",
       "const r = document.createRange(); r.setStart(hello, 1); r.setEnd(ul.lastChild.firstChild, 1);"
       "r.commonAncestorContainer.nodeName",
       "BODY"},
      {"compareBoundaryPoints in all four ways",
       "const a = document.createRange(); a.setStart(hello, 1); a.setEnd(world, 2);"
       "const c = document.createRange(); c.selectNode(b);"
       "[Range.START_TO_START, Range.START_TO_END, Range.END_TO_END, Range.END_TO_START]"
       ".map((how) => a.compareBoundaryPoints(how, c)).join()",
       "-1,1,1,-1"},
      {"compareBoundaryPoints rejects an unknown way",
       "const a = document.createRange(); try { a.compareBoundaryPoints(7, a); 'no' } catch (e) { e.name }",
       "NotSupportedError"},
      {"comparePoint and isPointInRange",
       "const r = document.createRange(); r.selectNode(b);"
       "[r.comparePoint(hello, 0), r.comparePoint(b.firstChild, 2), r.comparePoint(world, 1),"
       " r.isPointInRange(b, 0), r.isPointInRange(world, 0),"
       " r.isPointInRange(document.createElement('x'), 0)].join()",
       "-1,0,1,true,false,false"},
      {"comparePoint in another tree throws WrongDocumentError",
       "const r = document.createRange(); try { r.comparePoint(document.createElement('x'), 0); 'no' }"
       " catch (e) { e.name }",
       "WrongDocumentError"},
      {"intersectsNode",
       "const r = document.createRange(); r.setStart(hello, 2); r.setEnd(b.firstChild, 1);"
       "[r.intersectsNode(p), r.intersectsNode(b), r.intersectsNode(world), r.intersectsNode(ul),"
       " r.intersectsNode(document)].join()",
       "true,true,false,false,true"},
      {"toString across elements",
       "const r = document.createRange(); r.setStart(hello, 2); r.setEnd(ul.firstChild.firstChild, 2);"
       "JSON.stringify(String(r))",
       "\"llo bold worldon\""},
      {"cloneRange is a separate range",
       "const r = document.createRange(); r.selectNode(b); const c = r.cloneRange(); r.collapse(true);"
       "[pt(c), pt(r)].join(' ')",
       "P:1:P:2 P:1:P:1"},
      {"a StaticRange keeps what it was given",
       "const s = new StaticRange({startContainer: world, startOffset: 9, endContainer: hello, endOffset: 0});"
       "[pt(s), s.collapsed, s instanceof AbstractRange, 'setStart' in s].join()",
       "#text:9:#text:0,false,true,false"},
  };
  // The count comes from the array itself, so adding a row needs no other change.
  RunCases(kCases, std::size(kCases));
}

// Covers the operations that copy, move, delete or wrap what a range holds. The rows check the
// tree left behind and the range's new position as well as the result, since later edits by a page
// depend on both.
TEST_F(RangeTest, ContentsAreClonedExtractedDeletedAndInserted) {
  // The 85 in the first row is the length of the untouched body markup, which shows that cloning
  // moved nothing. Extracting from hello 3 to world 3 leaves "Hel" and "rld" as two text nodes
  // with the range between them, hence P:1. After surroundContents the wrapper is child 1,
  // although the markup starts with it: splitting hello at offset 0 leaves an empty text node in
  // front. In the nested row, 5000 levels must give an exception and 300 must work, where "leaf"
  // from 1 and "leaf" up to 2 join to "eafle".
  static const ScriptCase kCases[] = {
      {"cloneContents copies partly selected elements without moving anything",
       "const r = document.createRange(); r.setStart(b.firstChild, 2); r.setEnd(ul.firstChild.firstChild, 1);"
       "const d = document.createElement('div'); d.append(r.cloneContents());"
       "[d.innerHTML, document.body.innerHTML.length].join(' | ')",
       "<p id=\"p\"><b id=\"b\">ld</b> world</p><ul id=\"ul\"><li>o</li></ul> | 85"},
      {"extractContents moves the contents out and collapses the range",
       "const r = document.createRange(); r.setStart(hello, 3); r.setEnd(world, 3);"
       "const d = document.createElement('div'); d.append(r.extractContents());"
       "[d.innerHTML, p.outerHTML, pt(r)].join(' | ')",
       "lo <b id=\"b\">bold</b> wo | <p id=\"p\">Helrld</p> | P:1:P:1"},
      {"deleteContents inside one text node",
       "const r = document.createRange(); r.setStart(world, 1); r.setEnd(world, 4); r.deleteContents();"
       "[JSON.stringify(world.data), pt(r)].join()",
       "\" ld\",#text:1:#text:1"},
      {"deleteContents across a list",
       "const r = document.createRange(); r.setStart(ul.firstChild.firstChild, 1);"
       "r.setEnd(ul.lastChild.firstChild, 2); r.deleteContents(); ul.outerHTML",
       "<ul id=\"ul\"><li>o</li><li>o</li></ul>"},
      {"insertNode into text splits it and grows a collapsed range",
       "const r = document.createRange(); r.setStart(hello, 2); const i = document.createElement('i');"
       "r.insertNode(i); [p.innerHTML, pt(r), p.childNodes.length].join(' | ')",
       "He<i></i>llo <b id=\"b\">bold</b> world | #text:2:P:2 | 5"},
      {"insertNode of a fragment",
       "const r = document.createRange(); r.setStart(ul, 1); r.collapse(true);"
       "const f = document.createDocumentFragment(); f.append(document.createElement('li'), document.createElement('li'));"
       "r.insertNode(f); [ul.children.length, pt(r)].join()",
       "4,UL:1:UL:3"},
      {"insertNode at a comment throws HierarchyRequestError",
       "const c = document.createComment('c'); p.append(c); const r = document.createRange(); r.setStart(c, 0);"
       "try { r.insertNode(document.createElement('i')); 'no' } catch (e) { e.name }",
       "HierarchyRequestError"},
      {"surroundContents wraps and selects the wrapper",
       "const r = document.createRange(); r.setStart(hello, 0); r.setEnd(hello, 5);"
       "const m = document.createElement('mark'); r.surroundContents(m); [p.innerHTML, pt(r)].join(' | ')",
       "<mark>Hello</mark> <b id=\"b\">bold</b> world | P:1:P:2"},
      {"surroundContents refuses a partly selected element",
       "const r = document.createRange(); r.setStart(hello, 0); r.setEnd(b.firstChild, 1);"
       "try { r.surroundContents(document.createElement('i')); 'no' } catch (e) { e.name }",
       "InvalidStateError"},
      {"contents of deeply nested boundary points: a clear error, or the contents",
       "const deep = (n) => { const root = document.createElement('div'); let e = root;"
       " for (let i = 0; i < n; i++) e = e.appendChild(document.createElement('span'));"
       " e.append('leaf'); p.append(root); return e.firstChild; };"
       "const a = deep(5000), b = deep(5000); const r = document.createRange(); r.setStart(a, 1); r.setEnd(b, 2);"
       "let error; try { r.cloneContents(); } catch (e) { error = e.name; }"
       "const c = deep(300), d = deep(300); r.setStart(c, 1); r.setEnd(d, 2);"
       "const f = r.extractContents(); [error, f.textContent, d.data].join()",
       "NotSupportedError,eafle,af"},
      {"createContextualFragment parses in the start's context",
       "const r = document.createRange(); r.selectNodeContents(ul);"
       "const f = r.createContextualFragment('<li>x</li><td>y</td>'); [f.childNodes.length, f.firstChild.nodeName].join()",
       "2,LI"},
  };
  RunCases(kCases, std::size(kCases));
}

// A range made by createRange() is live: its boundary points are adjusted when the tree or a text
// changes under it. Each row sets a range first, then mutates, then reads the range without
// touching it in between.
TEST_F(RangeTest, LiveRangesFollowMutations) {
  // An insertion raises offsets greater than the index of the new node: inserting at 0 turns P:1
  // into P:2, while inserting at 1 leaves P:1 alone. In the text row, two units inserted at 0 move
  // 2 and 5 to 4 and 7; deleting four units from 1 then pulls 4 back to 1 and lowers 7 to 3. In
  // the normalize row, offset 1 in "cd" becomes 3 because "ab" comes before it, and the parent
  // offset 2, which stood before "ef", becomes text offset 4.
  static const ScriptCase kCases[] = {
      {"removing a node that holds the start moves it to the parent",
       "const r = document.createRange(); r.setStart(b.firstChild, 2); r.setEnd(world, 3); b.remove(); pt(r)",
       "P:1:#text:3"},
      {"removing an earlier sibling lowers offsets in the parent",
       "const r = document.createRange(); r.setStart(p, 2); r.setEnd(p, 3); hello.remove(); pt(r)",
       "P:1:P:2"},
      {"inserting before a boundary raises its offset",
       "const r = document.createRange(); r.setStart(p, 1); r.setEnd(p, 2);"
       "p.insertBefore(document.createElement('i'), p.firstChild); pt(r)",
       "P:2:P:3"},
      {"inserting at a collapsed point keeps it before the new node",
       "const r = document.createRange(); r.setStart(p, 1); p.insertBefore(document.createElement('i'), b); pt(r)",
       "P:1:P:1"},
      {"text replaced around the boundaries",
       "const r = document.createRange(); r.setStart(world, 2); r.setEnd(world, 5);"
       "world.insertData(0, '>>'); const a = pt(r); world.deleteData(1, 4); [a, pt(r)].join(' ')",
       "#text:4:#text:7 #text:1:#text:3"},
      {"setting data collapses boundaries inside to its start",
       "const r = document.createRange(); r.setStart(world, 2); r.setEnd(world, 4); world.data = 'x'; pt(r)",
       "#text:0:#text:0"},
      {"splitText moves boundaries after the split point into the new node",
       "const r = document.createRange(); r.setStart(world, 1); r.setEnd(world, 5); const tail = world.splitText(3);"
       "[pt(r), r.endContainer === tail].join()",
       "#text:1:#text:2,true"},
      {"normalize moves boundaries in merged text into the text they joined",
       "p.replaceChildren('ab', 'cd', 'ef'); const [x, y, z] = p.childNodes; const r = document.createRange();"
       "r.setStart(y, 1); r.setEnd(p, 2); const s = document.createRange(); s.setStart(x, 1); s.setEnd(z, 1);"
       "p.normalize(); [p.childNodes.length, pt(r), r.startContainer === x, String(r), pt(s), String(s)].join()",
       "1,#text:3:#text:4,true,d,#text:1:#text:5,bcde"},
      {"offsets count UTF-16 code units",
       "const t = document.createTextNode('a😀b'); p.append(t); const r = document.createRange();"
       "r.setStart(t, 3); r.setEnd(t, 4); const a = String(r); t.insertData(1, 'é'); [a, pt(r), String(r)].join()",
       "b,#text:4:#text:5,b"},
  };
  RunCases(kCases, std::size(kCases));
}

// Checks that the selection keeps its direction on top of a live range: anchor and focus say where
// the user began and ended, while the range it holds stays in document order.
TEST_F(RangeTest, TheSelection) {
  // The first row has to stay first, because later rows leave a range behind that rebuilding the
  // tree does not remove. In the backwards row the anchor is world 3 and the focus hello 1, yet
  // the range reads hello 1 to world 3. addRange() keeps the very object it was given, so moving
  // that range's end to world 2 changes the selected text to "bold w". In the last row both ends
  // of the range inside b fall back to P:1 when b goes, which leaves a caret.
  static const ScriptCase kCases[] = {
      {"nothing is selected at first; the same object both ways",
       "const s = getSelection(); [s === document.getSelection(), s.rangeCount, s.type, s.anchorNode, String(s)].join()",
       "true,0,None,,"},
      {"collapse gives a caret",
       "const s = getSelection(); s.collapse(hello, 2);"
       "[s.type, s.isCollapsed, s.anchorNode === hello, s.focusOffset, s.rangeCount].join()",
       "Caret,true,true,2,1"},
      {"setBaseAndExtent backwards keeps anchor and focus apart from start and end",
       "const s = getSelection(); s.setBaseAndExtent(world, 3, hello, 1); const r = s.getRangeAt(0);"
       "[s.anchorNode === world, s.anchorOffset, s.focusNode === hello, s.focusOffset, pt(r), s.direction,"
       " JSON.stringify(s.toString())].join()",
       "true,3,true,1,#text:1:#text:3,backward,\"ello bold wo\""},
      {"extend moves the focus",
       "const s = getSelection(); s.collapse(b.firstChild, 1); s.extend(hello, 0);"
       "[s.direction, s.anchorOffset, s.focusOffset, String(s)].join()",
       "backward,1,0,Hello b"},
      {"addRange selects that very range; a second one is ignored",
       "const s = getSelection(); s.removeAllRanges(); const r = document.createRange(); r.selectNode(b);"
       "s.addRange(r); const other = document.createRange(); s.addRange(other);"
       "r.setEnd(world, 2); [s.getRangeAt(0) === r, s.rangeCount, String(s)].join()",
       "true,1,bold w"},
      {"a range of a detached tree is not selected",
       "const s = getSelection(); s.removeAllRanges(); const r = document.createRange();"
       "r.selectNodeContents(document.createElement('div')); s.addRange(r); s.rangeCount",
       "0"},
      {"selectAllChildren and containsNode",
       "const s = getSelection(); s.selectAllChildren(p);"
       "[s.containsNode(b), s.containsNode(ul), s.containsNode(ul, true), String(s)].join()",
       "true,false,false,Hello bold world"},
      {"containsNode partly",
       "const s = getSelection(); s.setBaseAndExtent(hello, 2, b.firstChild, 1);"
       "[s.containsNode(b), s.containsNode(b, true), s.containsNode(world, true)].join()",
       "false,true,false"},
      {"getRangeAt past the count throws",
       "const s = getSelection(); s.removeAllRanges(); try { s.getRangeAt(0); 'no' } catch (e) { e.name }",
       "IndexSizeError"},
      {"extend without a range throws",
       "const s = getSelection(); s.removeAllRanges(); try { s.extend(p, 0); 'no' } catch (e) { e.name }",
       "InvalidStateError"},
      {"deleteFromDocument removes the selected text",
       "const s = getSelection(); s.setBaseAndExtent(hello, 1, world, 3); s.deleteFromDocument();"
       "[p.innerHTML, s.type].join()",
       "Hrld,Caret"},
      {"the selected range follows a removal",
       "const s = getSelection(); s.selectAllChildren(b); b.remove(); [s.anchorNode === p, s.anchorOffset, s.type].join()",
       "true,1,Caret"},
  };
  RunCases(kCases, std::size(kCases));
}

// Several changes made in one script must give a single selectionchange event, delivered later as
// a task. This also covers a change made through the range object instead of the selection.
TEST_F(RangeTest, SelectionChangeIsQueuedOncePerBurst) {
  // Makes three changes in a row: a caret at 1, an extension to 3, and a new start at 0 set on the
  // live range. The handler is installed first and stores what it sees in globals, so the test can
  // read them after the event has come.
  Run(R"JS(
    document.body.innerHTML = '<p id=p>abc</p>';
    window.changes = 0;
    document.onselectionchange = (e) => {
      changes++;
      window.eventInfo = [e.bubbles, e.cancelable, e.target === document].join();
    };
    const s = getSelection();
    s.collapse(document.getElementById('p').firstChild, 1);
    s.extend(document.getElementById('p').firstChild, 3);
    s.getRangeAt(0).setStart(document.getElementById('p').firstChild, 0);
  )JS");
  // The script has returned but no task has run since, so a count above zero here would mean that
  // the event was fired synchronously.
  EXPECT_EQ("0", Run("changes"));
  // ASSERT stops the test when no event comes, as the checks below would then read an eventInfo
  // that was never set.
  ASSERT_TRUE(RunUntil([&] { return Run("changes") != "0"; }));
  // Lets tasks go on for a while after the first event, so that a second one for the same burst
  // would still be counted.
  RunTasksFor(20);
  // One event for three changes; it does not bubble, cannot be cancelled and has the document as
  // its target.
  EXPECT_EQ("1,false,false,true", Run("[changes, eventInfo].join()"));
  // The selection stood at 1 to 3, "bc", until the range's start moved to 0. Reading "abc" shows
  // that the edit of the range reached the selection.
  EXPECT_EQ("abc", Run("String(getSelection())"));
}

// Covers both ways to walk a tree. A TreeWalker has a current node and moves among parents,
// children and siblings; a NodeIterator has a reference node plus a flag for whether its pointer
// stands before or after it, and is adjusted when nodes are removed.
TEST_F(RangeTest, TreeWalkersAndNodeIterators) {
  // A walker starts at its root, so the root is missing on the way forward but is reached on the
  // way back. With b skipped, nextSibling() steps from "Hello " into b's text and from there out
  // to " world". An iterator that turns round returns the same node again, hence world twice. When
  // its reference b is removed with the pointer after it, the reference becomes the text before b,
  // even though whatToShow admits elements alone; with the pointer before p, it becomes the next
  // node outside p, the list.
  static const ScriptCase kCases[] = {
      {"NodeFilter's constants",
       "[NodeFilter.SHOW_ALL, NodeFilter.SHOW_TEXT, NodeFilter.FILTER_SKIP].join()",
       "4294967295,4,3"},
      {"a walker over elements in document order and back",
       "const w = document.createTreeWalker(document.body, NodeFilter.SHOW_ELEMENT); const names = [];"
       "while (w.nextNode()) names.push(w.currentNode.nodeName);"
       "const back = []; while (w.previousNode()) back.push(w.currentNode.nodeName);"
       "[names.join('-'), back.join('-'), w.currentNode === document.body].join(' ')",
       "P-B-UL-LI-LI LI-UL-B-P-BODY true"},
      {"a walker over text with a function filter",
       "const w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT,"
       " (n) => n.data.includes('l') ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP);"
       "const out = []; while (w.nextNode()) out.push(w.currentNode.data.trim()); out.join('|')",
       "Hello|bold|world"},
      {"reject skips a whole subtree, skip only the node",
       "const f = (mode) => { const w = document.createTreeWalker(document.body, NodeFilter.SHOW_ALL,"
       " {acceptNode(n) { return n.nodeName === 'UL' ? mode : 1; }}); const out = [];"
       " while (w.nextNode()) out.push(w.currentNode.nodeName); return out.join('-'); };"
       "[f(NodeFilter.FILTER_REJECT), f(NodeFilter.FILTER_SKIP)].join(' ')",
       "P-#text-B-#text-#text P-#text-B-#text-#text-LI-#text-LI-#text"},
      {"children, siblings and parents",
       "const w = document.createTreeWalker(document.body, NodeFilter.SHOW_ELEMENT);"
       "const a = w.firstChild().nodeName; const c = w.nextSibling().nodeName; const d = w.lastChild().nodeName;"
       "const e = w.previousSibling().nodeName; const f = w.previousSibling(); const g = w.parentNode().nodeName;"
       "const h = w.parentNode().nodeName; const i = w.parentNode(); [a, c, d, e, f, g, h, i].join()",
       "P,UL,LI,LI,,UL,BODY,"},
      {"firstChild looks through skipped elements",
       "const w = document.createTreeWalker(p, NodeFilter.SHOW_TEXT); w.firstChild().data + '|' +"
       "w.nextSibling().data + '|' + w.nextSibling().data",
       "Hello |bold| world"},
      {"the filter is given back as it was passed",
       "const f = {acceptNode() { return 1; }}; const w = document.createTreeWalker(p, 1, f);"
       "[w.filter === f, document.createNodeIterator(p).filter, w.whatToShow, w.root === p].join()",
       "true,,1,true"},
      {"a filter that throws stops the walk with its exception",
       "const w = document.createTreeWalker(p, NodeFilter.SHOW_ALL, () => { throw new Error('boom'); });"
       "try { w.nextNode(); 'no' } catch (e) { e.message + ',' + (w.currentNode === p) }",
       "boom,true"},
      {"a filter may not walk its own walker again",
       "let inner = ''; const w = document.createTreeWalker(p, NodeFilter.SHOW_ALL,"
       " () => { try { w.nextNode(); } catch (e) { inner = e.name; } return 1; }); w.nextNode(); inner",
       "InvalidStateError"},
      {"an iterator forwards and backwards",
       "const it = document.createNodeIterator(p, NodeFilter.SHOW_TEXT); const out = [];"
       "let n; while ((n = it.nextNode())) out.push(n.data.trim());"
       "out.push(it.previousNode().data.trim(), it.previousNode().data.trim(), it.pointerBeforeReferenceNode);"
       "out.join('|')",
       "Hello|bold|world|world|bold|true"},
      {"removing the reference node moves the iterator",
       "const it = document.createNodeIterator(document.body, NodeFilter.SHOW_ELEMENT);"
       "it.nextNode(); it.nextNode(); it.nextNode(); const before = it.referenceNode.nodeName;"
       "b.remove(); const after = it.referenceNode.nodeName + ':' + it.pointerBeforeReferenceNode;"
       "[before, after, it.nextNode().nodeName].join()",
       "B,#text:false,UL"},
      {"removing the reference with the pointer before it moves to the next node",
       "const it = document.createNodeIterator(document.body, NodeFilter.SHOW_ALL);"
       "it.nextNode(); it.nextNode(); it.previousNode(); const before = it.referenceNode.nodeName;"
       "p.remove(); [before, it.referenceNode.nodeName, it.pointerBeforeReferenceNode, it.nextNode().nodeName].join()",
       "P,UL,true,UL"},
      {"createTreeWalker needs a node",
       "try { document.createTreeWalker({}); 'no' } catch (e) { e.name }",
       "TypeError"},
  };
  RunCases(kCases, std::size(kCases));
}

using DOMParsingTest = PageTest;

// Checks documents made by script, the way back from a tree to XML text, and the constructors
// Image and Option. The rows build what they need themselves and use none of the RangeTest
// globals.
TEST_F(DOMParsingTest, ParsesSerializesAndCreatesDocuments) {
  // The HTML row ends in an empty entry because a parsed document has no window. The external
  // entity row needs a root element to give false; without one the result would be null. In
  // XMLSerializer output the spelling depends on the element: a void HTML element is written as
  // <br />, an empty HTML element that may have content keeps its end tag, and an empty SVG
  // element closes with /> and no space. An Option whose value is undefined takes its text as
  // value, so p.value is x.
  static const ScriptCase kCases[] = {
      {"an HTML document from text, with scripts that never run",
       "window.ran = false; const d = new DOMParser().parseFromString("
       "'<title>T</title><p class=x>a<b>b</b><script>window.ran = true</script>', 'text/html');"
       "[d.title, d.body.firstChild.outerHTML, d.contentType, ran, d !== document, d.querySelector('.x').tagName,"
       " d.defaultView].join()",
       "T,<p class=\"x\">a<b>b</b><script>window.ran = true</script></p>,text/html,false,true,P,"},
      {"an XML document keeps case, namespaces and attributes",
       "const d = new DOMParser().parseFromString('<?xml version=\"1.0\"?><Root xmlns:a=\"urn:a\">"
       "<a:Item a:key=\"1\" plain=\"&amp;&lt;\">text<![CDATA[<raw>]]></a:Item><!--c--></Root>', 'application/xml');"
       "const item = d.documentElement.firstChild;"
       "[d.documentElement.tagName, item.tagName, item.localName, item.namespaceURI, item.prefix,"
       " item.getAttributeNS('urn:a', 'key'), item.getAttribute('plain'), item.textContent,"
       " d.documentElement.lastChild.nodeType, d.contentType].join('|')",
       "Root|a:Item|Item|urn:a|a|1|&<|text<raw>|8|application/xml"},
      {"an SVG document's elements are SVG elements",
       "const d = new DOMParser().parseFromString('<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"5\"/></svg>',"
       " 'image/svg+xml'); [d.documentElement.namespaceURI, d.documentElement.firstChild.localName].join()",
       "http://www.w3.org/2000/svg,rect"},
      {"badly formed XML gives a parsererror document",
       "const d = new DOMParser().parseFromString('<a><b></a>', 'text/xml');"
       "const e = d.getElementsByTagName('parsererror');"
       "[e.length, d.documentElement.localName, /line 1/.test(e[0].textContent)].join()",
       "1,parsererror,true"},
      {"external entities are not read",
       "const d = new DOMParser().parseFromString('<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x>&e;</x>',"
       " 'application/xml'); JSON.stringify(d.documentElement ? d.documentElement.textContent.includes('root:') : null)",
       "false"},
      {"internal entities are expanded",
       "const d = new DOMParser().parseFromString('<!DOCTYPE x [<!ENTITY e \"ok\">]><x>[&e;]</x>', 'application/xml');"
       "[d.doctype.name, d.documentElement.textContent].join()",
       "x,[ok]"},
      {"an unknown type is a TypeError",
       "try { new DOMParser().parseFromString('', 'text/plain'); 'no' } catch (e) { e.name }",
       "TypeError"},
      {"XMLSerializer declares the HTML namespace and closes empty elements",
       "const d = document.createElement('div'); d.innerHTML = '<br><span title=\"a&quot;b\">x &amp; y</span><i></i>';"
       "new XMLSerializer().serializeToString(d)",
       "<div xmlns=\"http://www.w3.org/1999/xhtml\"><br /><span title=\"a&quot;b\">x &amp; y</span><i></i></div>"},
      {"XMLSerializer round-trips a parsed XML document",
       "const text = '<r xmlns=\"urn:r\"><c xmlns:p=\"urn:p\" p:a=\"1\"/><d>t</d></r>';"
       "new XMLSerializer().serializeToString(new DOMParser().parseFromString(text, 'application/xml')) === text",
       "true"},
      {"XMLSerializer declares prefixes of namespaced attributes",
       "const u = document.createElementNS('http://www.w3.org/2000/svg', 'use');"
       "u.setAttributeNS('http://www.w3.org/1999/xlink', 'xlink:href', '#a'); new XMLSerializer().serializeToString(u)",
       "<use xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" xlink:href=\"#a\"/>"},
      {"createHTMLDocument gives a whole, script-free document",
       "const d = document.implementation.createHTMLDocument('Made'); d.body.innerHTML = '<p>x</p>';"
       "[d.doctype.name, d.title, d.documentElement.outerHTML, document.implementation === document.implementation,"
       " document.implementation.hasFeature()].join()",
       "html,Made,<html><head><title>Made</title></head><body><p>x</p></body></html>,true,true"},
      {"createHTMLDocument without a title has none",
       "document.implementation.createHTMLDocument().head.childNodes.length",
       "0"},
      {"createDocument with a doctype and a namespaced root",
       "const dt = document.implementation.createDocumentType('svg', '-//W3C//DTD SVG 1.1//EN', '');"
       "const d = document.implementation.createDocument('http://www.w3.org/2000/svg', 'svg', dt);"
       "[d.childNodes.length, d.doctype === dt, d.documentElement.namespaceURI, d.contentType,"
       " document.implementation.createDocument(null, '', null).childNodes.length].join()",
       "2,true,http://www.w3.org/2000/svg,image/svg+xml,0"},
      {"new Image makes an <img> with its size",
       "const i = new Image(30, 20); const j = new Image();"
       "[i.tagName, i.width, i.height, i.getAttribute('height'), i instanceof HTMLImageElement,"
       " j.hasAttribute('width'), Image === Image, Object.getPrototypeOf(i) === Image.prototype,"
       " i.ownerDocument === document].join()",
       "IMG,30,20,20,true,false,true,true,true"},
      {"new Option with text, value and selection",
       "const o = new Option('Label', 'v', true, false); const p = new Option('x', undefined, false, true);"
       "const q = new Option(); [o.text, o.value, o.defaultSelected, o.selected, p.value, p.selected,"
       " q.childNodes.length, o instanceof HTMLOptionElement].join()",
       "Label,v,true,false,x,true,0,true"},
      {"the factories must be called with new",
       "try { Image(); 'no' } catch (e) { e.name }",
       "TypeError"},
      {"createDocumentType checks the name",
       "try { document.implementation.createDocumentType('a b', '', ''); 'no' } catch (e) { e.name }",
       "InvalidCharacterError"},
  };
  // Uses its own loop instead of RunCases(), as no tree has to be rebuilt between rows. The braces
  // are still needed, since several rows declare the same const names such as d.
  for (const ScriptCase& c : kCases)
    EXPECT_EQ(c.expected, Run(std::string("{") + c.script + "}")) << c.name;
}

}  // namespace
}  // namespace blink
