/*
 * Checks how events travel through a small DOM tree: listener order, stopping, removal,
 * cancelling, shadow trees and the default actions of clicks. The fixture parses a fresh document
 * for each test and holds a string log that its logging listeners append to. Each test registers
 * listeners, dispatches events and compares the collected strings with an expected list, so a
 * missing call, an extra call and a wrong order all fail.
 */
#include <string>
#include <vector>

#include "blink/renderer/core/dom/abort_signal.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"
#include "blink/renderer/core/test_support/dom_test_util.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

class EventDispatchTest : public testing::Test {
 protected:
  // The three elements are nested, so a bubbling event sent to leaf passes inner and outer before
  // it reaches the document.
  void SetUp() override {
    document_ = ParseTestDocument(
        "<body><div id=outer><div id=inner><span id=leaf></span></div></div>");
    outer_ = document_->getElementById("outer");
    inner_ = document_->getElementById("inner");
    leaf_ = document_->getElementById("leaf");
  }

  // Logs "name:phase" each time it runs.
  scoped_refptr<TestListener> Logger(const std::string& name) {
    // The lambda captures the fixture by pointer and the name by value, so the listener may be
    // used anywhere within the running test.
    return TestListener::Create([this, name](Event& e, EventTarget&) {
      log_.push_back(name + ":" + std::to_string(static_cast<int>(e.eventPhase())));
    });
  }

  // This reference keeps the document alive; the element pointers below are plain and own nothing.
  scoped_refptr<Document> document_;
  Element* outer_;
  Element* inner_;
  Element* leaf_;
  std::vector<std::string> log_;
};

// Listeners are registered out of order on purpose: outer gets its bubble listener before its
// capture one, and so does leaf. The expected log therefore proves that the phase decides the
// order, not the time of registration. Phase numbers in the log are 1 for capturing, 2 for at
// target and 3 for bubbling.
TEST_F(EventDispatchTest, CaptureTargetBubbleOrder) {
  outer_->addEventListener("x", Logger("outer-bubble"), false);
  outer_->addEventListener("x", Logger("outer-capture"), true);
  leaf_->addEventListener("x", Logger("leaf-bubble"), false);
  leaf_->addEventListener("x", Logger("leaf-capture"), true);
  inner_->addEventListener("x", Logger("inner-capture"), true);
  document_->addEventListener("x", Logger("doc-bubble"), false);
  // The three flags are bubbles, cancelable and composed, in that order.
  scoped_refptr<Event> event = Event::Create("x", {true, false, false});
  EXPECT_TRUE(leaf_->DispatchEvent(*event));
  std::vector<std::string> expected = {
      "outer-capture:1", "inner-capture:1", "leaf-capture:2",
      "leaf-bubble:2",   "outer-bubble:3",  "doc-bubble:3"};
  EXPECT_EQ(expected, log_);
  // The target survives the dispatch because leaf is not in a shadow tree, while the current
  // target and phase are reset.
  EXPECT_EQ(leaf_, event->target());
  EXPECT_EQ(nullptr, event->currentTarget());
  EXPECT_EQ(Event::Phase::kNone, event->eventPhase());

  // A non-bubbling event stops at the target.
  log_.clear();
  scoped_refptr<Event> flat = Event::Create("x", {false, false, false});
  leaf_->DispatchEvent(*flat);
  expected = {"outer-capture:1", "inner-capture:1", "leaf-capture:2",
              "leaf-bubble:2"};
  EXPECT_EQ(expected, log_);
}

TEST_F(EventDispatchTest, StopPropagationOnceAndRemoval) {
  auto stopper = TestListener::Create([this](Event& e, EventTarget&) {
    log_.push_back("stop");
    e.stopPropagation();
  });
  auto immediate = TestListener::Create([this](Event& e, EventTarget&) {
    log_.push_back("immediate");
    e.stopImmediatePropagation();
  });
  // Both listeners sit on inner. stopPropagation lets the second one finish and only keeps the
  // event from outer, whereas stopImmediatePropagation in the "b" case below also silences later
  // listeners on the same element.
  inner_->addEventListener("a", stopper, false);
  inner_->addEventListener("a", Logger("inner-after-stop"), false);
  outer_->addEventListener("a", Logger("outer"), false);
  leaf_->DispatchEvent(*Event::Create("a", {true, false, false}));
  std::vector<std::string> expected = {"stop", "inner-after-stop:3"};
  EXPECT_EQ(expected, log_);

  log_.clear();
  inner_->addEventListener("b", immediate, false);
  inner_->addEventListener("b", Logger("never"), false);
  leaf_->DispatchEvent(*Event::Create("b", {true, false, false}));
  EXPECT_EQ(std::vector<std::string>{"immediate"}, log_);

  log_.clear();
  AddEventListenerOptions once;
  once.once = true;
  leaf_->addEventListener("c", Logger("once"), once);
  // The first dispatch removes the listener before calling it, so the second finds nothing to run
  // and the log holds a single entry.
  leaf_->DispatchEvent(*Event::Create("c", {}));
  leaf_->DispatchEvent(*Event::Create("c", {}));
  EXPECT_EQ(std::vector<std::string>{"once:2"}, log_);

  // A listener removed by an earlier one in the same dispatch does not run;
  // one added during the dispatch waits for the next.
  log_.clear();
  auto late = Logger("late");
  auto victim = Logger("victim");
  auto remover = TestListener::Create([&](Event&, EventTarget& t) {
    log_.push_back("remover");
    // Dispatch walks a copy of the listener list made before remover ran. It still contains
    // victim, which is skipped because it is no longer registered, and it lacks late, which is
    // registered now but not called.
    t.removeEventListener("d", victim.get(), false);
    t.addEventListener("d", late, false);
  });
  leaf_->addEventListener("d", remover, false);
  leaf_->addEventListener("d", victim, false);
  leaf_->DispatchEvent(*Event::Create("d", {}));
  EXPECT_EQ(std::vector<std::string>{"remover"}, log_);
  // Adding the same listener twice registers it once.
  EXPECT_FALSE(leaf_->addEventListener("d", late, false));
}

TEST_F(EventDispatchTest, CancelationPassiveAndSignal) {
  auto canceler = TestListener::Create([](Event& e, EventTarget&) {
    e.preventDefault();
  });
  AddEventListenerOptions passive;
  passive.passive = true;
  leaf_->addEventListener("p", canceler, passive);
  // A passive listener's preventDefault has no effect, so the dispatch reports true even though
  // this event is cancelable.
  EXPECT_TRUE(leaf_->DispatchEvent(*Event::Create("p", {true, true, false})));
  leaf_->addEventListener("q", canceler, false);
  scoped_refptr<Event> q = Event::Create("q", {true, true, false});
  EXPECT_FALSE(leaf_->DispatchEvent(*q));
  EXPECT_TRUE(q->defaultPrevented());
  // The same non-passive listener runs again, but this event is not cancelable, so the result
  // stays true.
  scoped_refptr<Event> not_cancelable = Event::Create("q", {true, false, false});
  EXPECT_TRUE(leaf_->DispatchEvent(*not_cancelable));

  scoped_refptr<AbortController> controller = AbortController::Create();
  AddEventListenerOptions with_signal;
  with_signal.signal = controller->signal();
  leaf_->addEventListener("s", Logger("signal"), with_signal);
  leaf_->DispatchEvent(*Event::Create("s", {}));
  // Aborting unregisters the listener, so the second "s" event adds nothing and the log keeps only
  // the first entry.
  controller->signal()->SignalAbort();
  leaf_->DispatchEvent(*Event::Create("s", {}));
  EXPECT_EQ(std::vector<std::string>{"signal:2"}, log_);
  // An aborted signal adds nothing.
  EXPECT_FALSE(leaf_->addEventListener("s", Logger("late"), with_signal));
}

TEST_F(EventDispatchTest, ShadowRootRetargetingAndComposedPath) {
  IgnoreException es;
  ShadowRoot* shadow = leaf_->attachShadow("open", es);
  shadow->setInnerHTML("<b id=in>x</b>", es);
  Element* in = static_cast<Element*>(shadow->firstChild());
  std::vector<std::string> seen;
  auto record = [&](const char* where) {
    return TestListener::Create([&seen, where](Event& e, EventTarget&) {
      // The cast relies on the target being an element as seen from every listener here; its id
      // shows which element the shadow boundary exposes.
      Element* target = static_cast<Element*>(e.target()->ToNode());
      seen.push_back(std::string(where) + "->" + target->id());
    });
  };
  in->addEventListener("c", record("in"), false);
  leaf_->addEventListener("c", record("leaf"), false);
  outer_->addEventListener("c", record("outer"), false);
  std::vector<scoped_refptr<EventTarget>> path;
  // The path is copied from inside a listener because it is emptied once the dispatch ends.
  outer_->addEventListener("c", TestListener::Create([&](Event& e, EventTarget&) {
                             path = e.composedPath();
                           }),
                           false);
  in->DispatchEvent(*Event::Create("c", {true, false, true}));
  std::vector<std::string> expected = {"in->in", "leaf->leaf", "outer->leaf"};
  EXPECT_EQ(expected, seen);
  // in, the shadow root, leaf, inner, outer and the document already make six entries. This is an
  // ASSERT because the checks below index into the vector.
  ASSERT_GE(path.size(), 6u);
  EXPECT_EQ(in, path[0]->ToNode());
  EXPECT_EQ(shadow, path[1]->ToNode());
  EXPECT_EQ(leaf_, path[2]->ToNode());
  EXPECT_EQ(document_.get(), path.back()->ToNode());

  // Not composed: stops at the shadow root.
  seen.clear();
  in->DispatchEvent(*Event::Create("c", {true, false, false}));
  EXPECT_EQ(std::vector<std::string>{"in->in"}, seen);
}

TEST_F(EventDispatchTest, ClickActivatesCheckboxesAndSubmitsForms) {
  IgnoreException es;
  // Replacing the body's content takes outer, inner and leaf out of the tree, so this test looks
  // up its own elements and leaves the fixture's pointers alone.
  document_->body()->setInnerHTML(
      "<form id=f><input id=c type=checkbox><button id=b>go</button></form>", es);
  auto* box = static_cast<HTMLInputElement*>(document_->getElementById("c"));
  std::vector<std::string> events;
  for (const char* type : {"input", "change", "submit", "click"}) {
    document_->addEventListener(
        type, TestListener::Create([&events, type](Event& e, EventTarget&) {
          events.push_back(type);
        }),
        false);
  }
  box->click();
  EXPECT_TRUE(box->checked());
  // input and change follow click because the checkbox's activation behaviour runs after the click
  // listeners have finished.
  EXPECT_EQ((std::vector<std::string>{"click", "input", "change"}), events);
  // A cancelled click restores the checkbox and fires nothing more.
  events.clear();
  auto cancel = TestListener::Create([](Event& e, EventTarget&) { e.preventDefault(); });
  box->addEventListener("click", cancel, false);
  box->click();
  // The box was already checked, so the click first unchecks it and the cancellation puts it back
  // to checked.
  EXPECT_TRUE(box->checked());
  EXPECT_EQ(std::vector<std::string>{"click"}, events);
  box->removeEventListener("click", cancel.get(), false);

  events.clear();
  static_cast<HTMLElement*>(document_->getElementById("b"))->click();
  // Submitting is the button's activation behaviour, so submit comes after the click has passed
  // through its listeners.
  EXPECT_EQ((std::vector<std::string>{"click", "submit"}), events);
}

}  // namespace
}  // namespace blink
