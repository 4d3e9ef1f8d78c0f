/*
 * Checks a view tree's ownership, coordinate conversion, event targeting and layout without
 * opening a window. Layout passes run by a resize or by hand through LayoutIfNeeded. TestView
 * makes hidden steps visible: it logs its destruction and counts its Layout calls.
 */
#include "ui/views/view.h"

#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ui/views/layout/box_layout.h"
#include "ui/views/view_tracker.h"

namespace views {
namespace {

using ::testing::ElementsAre;

// Counts its layouts and says when it goes.
class TestView : public View {
 public:
  explicit TestView(std::vector<std::string>* log = nullptr,
                    std::string name = "")
      : log_(log), name_(std::move(name)) {}
  ~TestView() override {
    if (log_)
      log_->push_back("deleted:" + name_);
  }
  void Layout() override {
    ++layouts;
    View::Layout();
  }
  int layouts = 0;

 private:
  std::vector<std::string>* const log_;
  const std::string name_;
};

TEST(ViewTest, ParentsDeleteTheChildrenTheyOwn) {
  // Declared before the views so that it outlives them: their destructors write to it.
  std::vector<std::string> log;
  auto parent = std::make_unique<TestView>(&log, "parent");
  parent->AddChildView(std::make_unique<TestView>(&log, "owned"));
  auto kept = std::make_unique<TestView>(&log, "kept");
  kept->set_owned_by_client();
  parent->AddChildView(kept.get());
  ViewTracker tracker(parent->children()[0]);

  parent.reset();
  // The derived destructor's body runs before ~View deletes the children, so the parent is logged
  // first. "kept" is missing because its owner is the test.
  EXPECT_THAT(log, ElementsAre("deleted:parent", "deleted:owned"));
  EXPECT_EQ(tracker.view(), nullptr);
  EXPECT_EQ(kept->parent(), nullptr);

  // A client-owned view leaves its parent when it goes.
  auto other = std::make_unique<TestView>(&log, "other");
  other->AddChildView(kept.get());
  kept.reset();
  EXPECT_TRUE(other->children().empty());
}

TEST(ViewTest, ChildrenMoveBetweenParentsAndReorder) {
  View a, b;
  View* x = a.AddChildView(std::make_unique<View>());
  View* y = a.AddChildView(std::make_unique<View>());
  a.ReorderChildView(y, 0);
  EXPECT_THAT(a.children(), ElementsAre(y, x));
  // Adding x to b also takes it out of a, without deleting it.
  b.AddChildView(x);
  EXPECT_THAT(a.children(), ElementsAre(y));
  EXPECT_EQ(x->parent(), &b);
  EXPECT_TRUE(b.Contains(x));
  EXPECT_FALSE(a.Contains(x));
  std::unique_ptr<View> taken = b.RemoveChildViewT(x);
  EXPECT_EQ(taken->parent(), nullptr);
}

TEST(ViewTest, PointsConvertAcrossTheTree) {
  View root;
  root.SetBounds(0, 0, 500, 500);
  View* outer = root.AddChildView(std::make_unique<View>());
  outer->SetBounds(10, 20, 300, 300);
  View* inner = outer->AddChildView(std::make_unique<View>());
  inner->SetBounds(5, 7, 100, 100);
  View* other = root.AddChildView(std::make_unique<View>());
  other->SetBounds(200, 100, 50, 50);

  gfx::Point p(1, 2);
  View::ConvertPointToTarget(inner, &root, &p);
  // Each step adds a view's origin: 1 + 5 + 10 = 16 and 2 + 7 + 20 = 29.
  EXPECT_EQ(p, gfx::Point(16, 29));
  p = gfx::Point(1, 2);
  View::ConvertPointToTarget(inner, other, &p);
  // Down into `other` its origin is subtracted, giving (-184, -71): a point outside the target is
  // converted all the same.
  EXPECT_EQ(p, gfx::Point(16 - 200, 29 - 100));
  View::ConvertPointToTarget(other, inner, &p);
  EXPECT_EQ(p, gfx::Point(1, 2));
}

TEST(ViewTest, EventsGoToTheTopmostVisibleViewUnderThePoint) {
  View root;
  root.SetBounds(0, 0, 200, 200);
  View* bottom = root.AddChildView(std::make_unique<View>());
  bottom->SetBounds(0, 0, 100, 100);
  View* top = root.AddChildView(std::make_unique<View>());
  top->SetBounds(50, 50, 100, 100);
  View* nested = top->AddChildView(std::make_unique<View>());
  nested->SetBounds(10, 10, 20, 20);

  // In top's coordinates this is (20, 20), inside nested, which covers 10 to 30.
  EXPECT_EQ(root.GetEventHandlerForPoint(gfx::Point(70, 70)), nested);
  // This one is (5, 5) in top, short of nested's origin, so top itself answers.
  EXPECT_EQ(root.GetEventHandlerForPoint(gfx::Point(55, 55)), top);
  EXPECT_EQ(root.GetEventHandlerForPoint(gfx::Point(10, 10)), bottom);
  EXPECT_EQ(root.GetEventHandlerForPoint(gfx::Point(190, 10)), &root);
  top->SetVisible(false);
  EXPECT_EQ(root.GetEventHandlerForPoint(gfx::Point(70, 70)), bottom);
  top->SetVisible(true);
  // The view is still visible, yet it and its descendants are passed over, and bottom, which
  // covers 0 to 100, gets the point.
  top->SetCanProcessEventsWithinSubtree(false);
  EXPECT_EQ(root.GetEventHandlerForPoint(gfx::Point(70, 70)), bottom);
}

TEST(ViewTest, LayoutRunsOnResizeAndWhenInvalidated) {
  TestView root;
  root.SetBounds(0, 0, 100, 100);
  EXPECT_EQ(root.layouts, 1);
  // A move is no resize.
  root.SetBounds(10, 10, 100, 100);
  EXPECT_EQ(root.layouts, 1);
  auto* child = root.AddChildView(std::make_unique<TestView>());
  EXPECT_TRUE(root.needs_layout());
  root.LayoutIfNeeded();
  EXPECT_EQ(root.layouts, 2);
  root.LayoutIfNeeded();
  EXPECT_EQ(root.layouts, 2);
  // The mark climbs from the child to the root, so the root lays out once more.
  child->InvalidateLayout();
  root.LayoutIfNeeded();
  EXPECT_EQ(root.layouts, 3);
}

TEST(ViewTest, BoxLayoutLinesChildrenUp) {
  View host;
  auto* layout = host.SetLayoutManager(std::make_unique<BoxLayout>(
      BoxLayout::Orientation::kHorizontal, gfx::Insets(5), 10));
  View* a = host.AddChildView(std::make_unique<View>());
  a->SetPreferredSize(gfx::Size(30, 20));
  View* b = host.AddChildView(std::make_unique<View>());
  b->SetPreferredSize(gfx::Size(40, 10));
  View* hidden = host.AddChildView(std::make_unique<View>());
  hidden->SetPreferredSize(gfx::Size(100, 100));
  hidden->SetVisible(false);
  // The height is the tallest visible child plus the insets, 5 + 20 + 5. The hidden child adds
  // neither size nor spacing.
  EXPECT_EQ(host.GetPreferredSize(), gfx::Size(5 + 30 + 10 + 40 + 5, 30));

  host.SetBounds(0, 0, 200, 50);
  // Children fill the cross axis here: 50 - 5 - 5 = 40.
  EXPECT_EQ(a->bounds(), gfx::Rect(5, 5, 30, 40));
  EXPECT_EQ(b->bounds(), gfx::Rect(45, 5, 40, 40));

  layout->SetFlexForView(b, 1);
  layout->set_cross_axis_alignment(BoxLayout::CrossAxisAlignment::kCenter);
  host.InvalidateLayout();
  host.LayoutIfNeeded();
  // The flexible child takes the room left.
  EXPECT_EQ(b->bounds(), gfx::Rect(45, 20, 200 - 5 - 45, 10));
  EXPECT_EQ(a->bounds(), gfx::Rect(5, 15, 30, 20));
}

}  // namespace
}  // namespace views
