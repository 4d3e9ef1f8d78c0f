/*
 * Checks the suggestion popup's placement, keys, mouse handling, ties to its window and
 * accessibility. The placement tests call the static PlacePopup() with plain rectangles and need
 * no window. The others share a fixture with a real window, open the popup with CreateView()
 * followed by SetItems(), and then drive the popup or its view directly. Posted work has to be run
 * by the test before its effect can be checked. Expected positions follow from rows 24 high inside
 * a border of 1.
 */
#include "shell/browser/ui/autofill_popup.h"

#include <atk/atk.h>
#include <gtk/gtk.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/test_support/task_environment.h"
#include "gtest/gtest.h"
#include "shell/browser/ui/views/autofill_popup_view.h"
#include "ui/accessibility/ax_node_data.h"
#include "ui/events/event.h"
#include "ui/views/accessibility/ax_event_manager.h"
#include "ui/views/accessibility/view_accessibility.h"
#include "ui/views/test_support/views_test_util.h"
#include "ui/views/view.h"
#include "ui/views/widget/widget.h"

namespace kestrune {
namespace {

// One call of PlacePopup() with the rectangle it should return; `name` appears in the failure
// trace.
struct PlacementCase {
  const char* name;
  gfx::Rect element;
  gfx::Rect area;
  gfx::Size preferred;
  bool right_to_left;
  gfx::Rect expected;
};

// Walks the vertical choice first, then the horizontal one, then fields outside the area. In the
// equal-room case the field spans y 38 to 62 of 100, leaving 38 on both sides: below wins and the
// height shrinks from 74 to 38. Near the right edge, the field from 700 to 790 leaves 100 to the
// right and 790 to the left, so the popup starts at 790 - 250 = 540.
TEST(AutofillPopupPlacementTest, PlacesThePopupByTheRoomAroundTheField) {
  const gfx::Rect screen(0, 0, 800, 600);
  const PlacementCase cases[] = {
      {"room below: directly under the field", {100, 100, 200, 24}, screen,
       {250, 74}, false, {100, 124, 250, 74}},
      {"near the bottom, more room above: ends on the field's top",
       {100, 560, 200, 24}, screen, {250, 74}, false, {100, 486, 250, 74}},
      {"little room either way, more above: shrunk to the room above",
       {100, 40, 200, 24}, {0, 0, 800, 100}, {250, 74}, false, {100, 0, 250, 40}},
      {"little room either way, more below: shrunk to the room below",
       {100, 30, 200, 24}, {0, 0, 800, 100}, {250, 74}, false, {100, 54, 250, 46}},
      {"equal room: below", {100, 38, 200, 24}, {0, 0, 800, 100}, {250, 74},
       false, {100, 62, 250, 38}},
      {"left to right near the right edge: right edges aligned",
       {700, 100, 90, 24}, screen, {250, 74}, false, {540, 124, 250, 74}},
      {"left to right, room enough to the right", {500, 100, 90, 24}, screen,
       {250, 74}, false, {500, 124, 250, 74}},
      {"right to left with room to the left: right edges aligned",
       {100, 100, 200, 24}, screen, {250, 74}, true, {50, 124, 250, 74}},
      {"right to left, more room to the right", {10, 100, 100, 24}, screen,
       {250, 74}, true, {10, 124, 250, 74}},
      {"field partly left of the area: starts at the area's edge",
       {-50, 100, 100, 24}, screen, {250, 74}, false, {0, 124, 250, 74}},
      {"wider than the room: as wide as the larger room", {10, 10, 50, 20},
       {0, 0, 200, 600}, {500, 50}, false, {10, 30, 190, 50}},
      {"field below the area: above, at the area's bottom", {100, 700, 200, 24},
       screen, {250, 74}, false, {100, 526, 250, 74}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared as text, so that a failure prints both rectangles.
    EXPECT_EQ(c.expected.ToString(),
              AutofillPopup::PlacePopup(c.element, c.area, c.preferred,
                                        c.right_to_left)
                  .ToString());
  }
}

// Coordinates near the limits of int would overflow in plain arithmetic, so this covers the
// clamping and the saturated sums. The preferred size is as large as an int allows, which makes
// the room the limit in both directions. For the element at -5,-5 both edges clamp to 0, leaving
// 1000 to the right and 800 below, and the popup fills the area.
TEST(AutofillPopupPlacementTest, ExtremeRectanglesStayInsideTheArea) {
  const gfx::Rect area(0, 0, 1000, 800);
  const gfx::Rect elements[] = {
      {INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
      {-5, -5, 0, 0},
  };
  for (const gfx::Rect& element : elements) {
    SCOPED_TRACE(element.ToString());
    for (bool rtl : {false, true}) {
      const gfx::Rect placed = AutofillPopup::PlacePopup(
          element, area, gfx::Size(INT_MAX, INT_MAX), rtl);
      // The exact place is left open here; what must hold is that nothing sticks out, in either
      // text direction.
      EXPECT_TRUE(area.Contains(placed)) << placed.ToString();
    }
  }
}

// A shown window whose contents view is the popup's parent.
class AutofillPopupTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(views::test::InitializeToolkitForTesting());
    parent_widget_ = std::make_unique<views::Widget>();
    views::Widget::InitParams params(views::Widget::InitParams::TYPE_WINDOW);
    params.bounds = gfx::Rect(100, 100, 500, 400);
    // The widget takes its contents view from the delegate, which is how parent_ below comes to be
    // the fixture's own view.
    params.delegate = &delegate_;
    parent_widget_->Init(std::move(params));
    parent_widget_->Show();
    // Showing takes effect through the window system, so the test waits for it instead of assuming
    // it.
    ASSERT_TRUE(views::test::RunUntil([&] { return parent_widget_->IsVisible(); }));
    // The window manager places the window once; the popup must not see
    // that as the user's move.
    views::test::RunFor(base::Milliseconds(300));
    parent_ = parent_widget_->GetContentsView();
    ASSERT_TRUE(parent_);
  }

  void TearDown() override {
    // The popup goes first, while the parent view it observes still exists. Tasks it posted then
    // run before the window is taken down.
    popup_.reset();
    task_environment_.RunUntilIdle();
    parent_widget_.reset();
  }

  // Opens the popup the way a page would, in two steps. Leaving the labels out gives one empty
  // label for each value.
  void ShowRows(std::vector<std::u16string> values,
                std::vector<std::u16string> labels = {}) {
    // The fractions are deliberate: the field has to be widened to whole pixels. No frame or
    // offscreen view is involved.
    popup_->CreateView(content::GlobalRenderFrameHostId(), nullptr, parent_,
                       gfx::RectF(40.5f, 40.f, 200.f, 23.5f));
    if (labels.empty())
      labels.resize(values.size());
    popup_->SetItems(std::move(values), std::move(labels));
  }

  gfx::Rect ParentInScreen() const { return parent_->GetBoundsInScreen(); }

  // Declared first, so it exists before the other members are made and is destroyed after them.
  base::test::SingleThreadTaskEnvironment task_environment_;
  class ContentsDelegate : public views::WidgetDelegate {
   public:
    // The view is a plain member of the delegate, so the view tree must not delete it.
    ContentsDelegate() { contents_.set_owned_by_client(); }
    views::View* GetContentsView() override { return &contents_; }
    views::View contents_;
  } delegate_;
  std::unique_ptr<views::Widget> parent_widget_;
  views::View* parent_ = nullptr;
  // The last member, and so the first destroyed, ahead of the window it points into.
  std::unique_ptr<AutofillPopup> popup_ = std::make_unique<AutofillPopup>();
};

// The field's right edge at 40.5 + 200 = 240.5 rounds up to 241, which gives a width of 201 from
// 40. Its bottom at 63.5 rounds up to 64, where the popup starts. Three rows make it 3 * 24 + 2 =
// 74 high.
TEST_F(AutofillPopupTest, ThreeRowsGoUnderTheFieldAsWideAsTheField) {
  ShowRows({u"a", u"b", u"c"});
  ASSERT_TRUE(popup_->shown());
  // Read back from the widget, since the window manager decides where the window really is.
  const gfx::Rect parent = ParentInScreen();
  // The field is the enclosing integer rectangle: 40,40 201x24.
  EXPECT_EQ(gfx::Rect(parent.x() + 40, parent.y() + 64, 201, 74).ToString(),
            popup_->popup_bounds().ToString());
  EXPECT_EQ(gfx::Rect(40, 64, 201, 74).ToString(),
            popup_->BoundsInParentView().ToString());
  ASSERT_TRUE(popup_->view()->popup_widget());
  // The real window must agree with the computed bounds, not just exist.
  EXPECT_EQ(popup_->popup_bounds().ToString(),
            popup_->view()->popup_widget()->GetWindowBoundsInScreen().ToString());
}

TEST_F(AutofillPopupTest, AWideRowWidensThePopupAndMissingLabelsCountAsEmpty) {
  const std::u16string wide(18, u'W');
  // One label for two values: the second reads as empty.
  popup_->CreateView(content::GlobalRenderFrameHostId(), nullptr, parent_,
                     gfx::RectF(40, 40, 100, 24));
  popup_->SetItems({u"x", wide}, {u"label"});
  ASSERT_TRUE(popup_->shown());
  EXPECT_EQ(u"label", popup_->label_at(0));
  EXPECT_EQ(u"", popup_->label_at(1));
  // Only 10 is added: the extra 23 is for rows with a label, and this row's label is missing.
  const int wide_width = popup_->value_font_list().GetStringSize(wide).width() + 10;
  EXPECT_EQ(std::max(100, wide_width), popup_->PreferredWidth());
  // The field starts 40 into contents 500 wide, which leaves 460. A wider popup would be shrunk to
  // the room, and the comparison below would no longer hold.
  ASSERT_LT(popup_->PreferredWidth(), 460) << "fits the room right of the field";
  EXPECT_EQ(popup_->PreferredWidth(), popup_->popup_bounds().width());
}

TEST_F(AutofillPopupTest, RowsAndLinesFromY) {
  ShowRows({u"a", u"b", u"c"});
  // Rows are in the popup's own coordinates. The width is 201 less a border on each side, and the
  // third row starts at 1 + 2 * 24 = 49.
  EXPECT_EQ(gfx::Rect(1, 1, 199, 24).ToString(), popup_->RowBounds(0).ToString());
  EXPECT_EQ(gfx::Rect(1, 49, 199, 24).ToString(), popup_->RowBounds(2).ToString());
  // The pairs sit on both sides of each row boundary: 25 is still row 0, 26 gives 24 / 24 = 1, 49
  // stays in row 1 and 50 moves to row 2. Positions above the first row or past the last count as
  // those rows.
  const std::pair<int, int> lines[] = {
      {-10, 0}, {0, 0}, {25, 0}, {26, 1}, {49, 1}, {50, 2}, {73, 2}, {500, 2},
  };
  for (const auto& [y, line] : lines)
    EXPECT_EQ(line, popup_->LineFromY(y)) << "y " << y;
  popup_->SetItems({}, {});
  // Without rows there is no nearest one, so the answer is -1 and not 0.
  EXPECT_EQ(-1, popup_->LineFromY(10));
}

struct KeyCase {
  const char* name;
  std::vector<ui::KeyboardCode> keys;
  // Compared only if the popup is still shown, as a closed one has no view to ask.
  std::optional<int> selected;
  // What OnKeyPress() returned for the last key; the results of earlier keys are not checked.
  bool last_consumed;
  bool still_shown;
};

TEST_F(AutofillPopupTest, KeysMoveTheSelectionAndCloseThePopup) {
  using K = ui::KeyboardCode;
  // Each case starts with nothing selected. With three rows, the fourth Down wraps from row 2 back
  // to row 0, and Up from none or from row 0 lands on row 2. Tab takes the row but reports the key
  // as unused, so the popup closes and the page still gets the key; Return and Escape close it and
  // use the key up.
  const KeyCase cases[] = {
      {"Down from none: the first row", {K::VKEY_DOWN}, 0, true, true},
      {"Down past the last row: the first again",
       {K::VKEY_DOWN, K::VKEY_DOWN, K::VKEY_DOWN, K::VKEY_DOWN}, 0, true, true},
      {"Up from none: the last row", {K::VKEY_UP}, 2, true, true},
      {"Up from the first row: the last", {K::VKEY_DOWN, K::VKEY_UP}, 2, true,
       true},
      {"Page Down: the last row", {K::VKEY_NEXT}, 2, true, true},
      {"Page Up: the first row", {K::VKEY_UP, K::VKEY_PRIOR}, 0, true, true},
      {"Return without a selection: not used", {K::VKEY_RETURN}, std::nullopt,
       false, true},
      {"other keys: not used", {K::VKEY_A}, std::nullopt, false, true},
      {"Return with a selection: taken", {K::VKEY_DOWN, K::VKEY_RETURN},
       std::nullopt, true, false},
      {"Tab with a selection: taken, the key goes on", {K::VKEY_DOWN, K::VKEY_TAB},
       std::nullopt, false, false},
      {"Escape: closed", {K::VKEY_DOWN, K::VKEY_ESCAPE}, std::nullopt, true,
       false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new popup for every case, so no selection carries over.
    ShowRows({u"a", u"b", u"c"});
    ASSERT_TRUE(popup_->shown());
    bool consumed = false;
    for (K key : c.keys)
      consumed = popup_->OnKeyPress(key);
    EXPECT_EQ(c.last_consumed, consumed);
    EXPECT_EQ(c.still_shown, popup_->shown());
    if (popup_->shown()) {
      EXPECT_EQ(c.selected, popup_->view()->selected_line());
    }
    popup_->Hide();
    // Lets work left by the closed popup finish before the next case opens another.
    task_environment_.RunUntilIdle();
  }
}

// The list is emptied while the popup is open, so SetItems() itself has to lead to hiding.
// Afterwards view_ is null and OnKeyPress() refuses the key, leaving it to the page.
TEST_F(AutofillPopupTest, AnEmptyListHidesThePopup) {
  ShowRows({u"a"});
  ASSERT_TRUE(popup_->shown());
  popup_->SetItems({}, {});
  EXPECT_FALSE(popup_->shown());
  EXPECT_FALSE(popup_->OnKeyPress(ui::VKEY_DOWN));
}

TEST_F(AutofillPopupTest, TheMouseSelectsAndTakesRowsWithTheLeftButtonOnly) {
  ShowRows({u"a", u"b", u"c"});
  AutofillPopupView* view = popup_->view();
  ASSERT_TRUE(view);
  // y 60 lies in the third row, which spans 49 to 73.
  const gfx::Point third(20, 60);
  view->OnMouseMoved(ui::MouseEvent(ui::EventType::kMouseMoved, third, third,
                                    0, 0));
  EXPECT_EQ(2, view->selected_line());
  // Right button, or left with right held: nothing taken.
  const std::pair<int, int> declined[] = {
      {ui::EF_RIGHT_MOUSE_BUTTON, ui::EF_RIGHT_MOUSE_BUTTON},
      {ui::EF_LEFT_MOUSE_BUTTON | ui::EF_RIGHT_MOUSE_BUTTON,
       ui::EF_LEFT_MOUSE_BUTTON},
  };
  for (const auto& [flags, changed] : declined) {
    view->OnMouseReleased(ui::MouseEvent(ui::EventType::kMouseReleased, third,
                                         third, flags, changed));
    EXPECT_TRUE(popup_->shown()) << flags;
  }
  // Leaving the popup clears the selection in a later task.
  view->OnMouseExited(ui::MouseEvent(ui::EventType::kMouseExited, third, third,
                                     0, 0));
  // Still selected right after the exit event; the clearing waits for the task run on the next
  // line.
  EXPECT_EQ(2, view->selected_line());
  task_environment_.RunUntilIdle();
  EXPECT_EQ(std::nullopt, view->selected_line());

  // y 30 lies in the second row, from 25 to 49. Nothing is selected at this point, so the release
  // alone has to be enough to take the row.
  const gfx::Point second(20, 30);
  view->OnMouseReleased(ui::MouseEvent(ui::EventType::kMouseReleased, second,
                                       second, ui::EF_LEFT_MOUSE_BUTTON,
                                       ui::EF_LEFT_MOUSE_BUTTON));
  EXPECT_FALSE(popup_->shown());
}

// CreateView() hides the popup again when its view got no widget. SetItems() then runs without a
// view and must not bring it back.
TEST_F(AutofillPopupTest, AHiddenWindowShowsNoPopupAndKeepsItsKeys) {
  parent_widget_->Hide();
  // Hiding has to be complete before the popup opens, or the case would not be tested.
  ASSERT_TRUE(views::test::RunUntil([&] { return !parent_widget_->IsVisible(); }));
  ShowRows({u"a", u"b"});
  EXPECT_FALSE(popup_->shown());
  EXPECT_FALSE(popup_->OnKeyPress(ui::VKEY_DOWN));
}

TEST_F(AutofillPopupTest, MovingTheWindowHidesThePopup) {
  ShowRows({u"a", u"b"});
  ASSERT_TRUE(popup_->shown());
  const gfx::Rect bounds = parent_widget_->GetWindowBoundsInScreen();
  // The size stays the same, so the change of position alone must cause the hiding.
  parent_widget_->SetBounds(gfx::Rect(bounds.x() + 30, bounds.y() + 20,
                                      bounds.width(), bounds.height()));
  // The move is reported later through the window system, hence the wait.
  EXPECT_TRUE(views::test::RunUntil([&] { return !popup_->shown(); }));
}

// The accessibility events of all views, in order.
class EventLog : public views::AXEventObserver {
 public:
  // Registered for its whole life with the manager shared by all views. The destructor must
  // unregister it, as the log is a local of the test and the manager would keep a dangling
  // pointer.
  EventLog() { views::AXEventManager::Get()->AddObserver(this); }
  ~EventLog() override { views::AXEventManager::Get()->RemoveObserver(this); }
  void OnViewEvent(views::View* view, ax::mojom::Event event) override {
    events.emplace_back(view, event);
  }
  // The view pointers serve as identities for comparison and may outlast their views.
  std::vector<std::pair<views::View*, ax::mojom::Event>> events;
};

// A snapshot taken at the time of the call; a later change of state needs a new one.
ui::AXNodeData DataOf(const views::View* view) {
  ui::AXNodeData data;
  view->GetAccessibleNodeData(&data);
  return data;
}

bool HasAtkState(AtkObject* object, AtkStateType state) {
  // Returns a new reference, which has to be released once the state is read.
  AtkStateSet* states = atk_object_ref_state_set(object);
  const bool has = atk_state_set_contains_state(states, state);
  g_object_unref(states);
  return has;
}

// Follows one popup through its life: opening, the menu and its rows as views report them, the
// same tree through ATK, two moves of the selection, replaced rows and closing. Later steps rely
// on the objects and the selection left by earlier ones.
TEST_F(AutofillPopupTest, AssistiveTechnologySeesAMenuOfRowsWithItsEvents) {
  // Made before the popup opens, or the menu's start event would be missed.
  EventLog log;
  ShowRows({u"red", u"green", u"blue"});
  AutofillPopupView* view = popup_->view();
  ASSERT_TRUE(view);
  // Only the first event is fixed here; whatever follows during opening is left unchecked.
  EXPECT_EQ(log.events.front(),
            std::make_pair(static_cast<views::View*>(view),
                           ax::mojom::Event::kMenuStart));
  const ui::AXNodeData menu = DataOf(view);
  EXPECT_EQ(ax::mojom::Role::kMenu, menu.role);
  EXPECT_EQ(u"Autofill Menu", menu.name);
  EXPECT_FALSE(menu.HasState(ax::mojom::State::kInvisible));
  ASSERT_EQ(3u, view->children().size());
  const char16_t* names[] = {u"red", u"green", u"blue"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ui::AXNodeData row = DataOf(view->row_view(i));
    EXPECT_EQ(ax::mojom::Role::kMenuItem, row.role);
    EXPECT_EQ(names[i], row.name);
    EXPECT_TRUE(row.HasState(ax::mojom::State::kFocusable));
    EXPECT_FALSE(row.HasState(ax::mojom::State::kSelected));
    gfx::Rect expected = popup_->RowBounds(i);
    // RowBounds() is relative to the popup, while accessible bounds are on the screen, so the
    // popup's origin is added.
    expected.Offset(popup_->popup_bounds().OffsetFromOrigin());
    EXPECT_EQ(expected.ToString(), row.bounds.ToString());
  }

  // The same through ATK, from the popup's window.
  GtkWidget* window = view->popup_widget()->GetNativeView();
  AtkObject* atk_menu = gtk_widget_get_accessible(window);
  // The popup window's accessible object is the menu itself, with no extra level between window
  // and rows.
  ASSERT_EQ(view->GetViewAccessibility().native_object_if_made(), atk_menu);
  EXPECT_EQ(ATK_ROLE_MENU, atk_object_get_role(atk_menu));
  EXPECT_STREQ("Autofill Menu", atk_object_get_name(atk_menu));
  ASSERT_EQ(3, atk_object_get_n_accessible_children(atk_menu));
  // Both references are kept until after the rows are replaced, to see what becomes of an object
  // that a client still holds.
  AtkObject* first = atk_object_ref_accessible_child(atk_menu, 0);
  AtkObject* second = atk_object_ref_accessible_child(atk_menu, 1);
  EXPECT_EQ(ATK_ROLE_MENU_ITEM, atk_object_get_role(second));
  EXPECT_STREQ("green", atk_object_get_name(second));
  EXPECT_EQ(atk_menu, atk_object_get_parent(second));
  EXPECT_EQ(1, atk_object_get_index_in_parent(second));
  EXPECT_EQ(0, atk_selection_get_selection_count(ATK_SELECTION(atk_menu)));
  // Where the row is: on the screen, and inside the menu.
  const gfx::Rect row_rect = popup_->RowBounds(1);
  // The second row starts at 1,25 in the popup. Screen extents add the popup's origin to that;
  // parent extents must give it unchanged.
  gint x, y, width, height;
  atk_component_get_extents(ATK_COMPONENT(second), &x, &y, &width, &height,
                            ATK_XY_SCREEN);
  EXPECT_EQ(gfx::Rect(popup_->popup_bounds().x() + row_rect.x(),
                      popup_->popup_bounds().y() + row_rect.y(),
                      row_rect.width(), row_rect.height())
                .ToString(),
            gfx::Rect(x, y, width, height).ToString());
  atk_component_get_extents(ATK_COMPONENT(second), &x, &y, &width, &height,
                            ATK_XY_PARENT);
  EXPECT_EQ(row_rect.ToString(), gfx::Rect(x, y, width, height).ToString());

  // Selected rows: an event on the row, told to ATK as state changes of
  // the rows and a selection change of the menu.
  struct Signals {
    int first_selected = 0;
    int first_unselected = 0;
    int menu_selection = 0;
  } signals;
  // The handler gets the name of the state and whether it was turned on. Other states are ignored,
  // so the counters follow the selection alone.
  g_signal_connect(first, "state-change",
                   G_CALLBACK(+[](AtkObject*, const char* name, gboolean on,
                                  Signals* s) {
                     if (g_strcmp0(name, "selected") == 0)
                       ++(on ? s->first_selected : s->first_unselected);
                   }),
                   &signals);
  g_signal_connect(atk_menu, "selection-changed",
                   G_CALLBACK(+[](AtkObject*, Signals* s) { ++s->menu_selection; }),
                   &signals);
  // Drops the opening events, so the comparison below can demand exactly one event for the key.
  log.events.clear();
  popup_->OnKeyPress(ui::VKEY_DOWN);
  EXPECT_EQ((std::vector<std::pair<views::View*, ax::mojom::Event>>{
                {view->row_view(0), ax::mojom::Event::kSelection}}),
            log.events);
  EXPECT_TRUE(DataOf(view->row_view(0)).HasState(ax::mojom::State::kSelected));
  EXPECT_TRUE(HasAtkState(first, ATK_STATE_SELECTED));
  EXPECT_EQ(1, signals.first_selected);
  EXPECT_EQ(1, signals.menu_selection);
  // Moving on to the second row must also unselect the first, leaving a single selected row.
  popup_->OnKeyPress(ui::VKEY_DOWN);
  EXPECT_EQ(1, signals.first_unselected);
  EXPECT_FALSE(HasAtkState(first, ATK_STATE_SELECTED));
  EXPECT_TRUE(HasAtkState(second, ATK_STATE_SELECTED));
  ASSERT_EQ(1, atk_selection_get_selection_count(ATK_SELECTION(atk_menu)));
  // Asking for the selection must give the very object already held for the second row, not a new
  // one; the call adds a reference of its own.
  AtkObject* selected = atk_selection_ref_selection(ATK_SELECTION(atk_menu), 0);
  EXPECT_EQ(second, selected);
  g_object_unref(selected);
  // The handlers point at the local `signals`. Matching on that pointer disconnects them before
  // the rows they are attached to go away.
  g_signal_handlers_disconnect_matched(first, G_SIGNAL_MATCH_DATA, 0, 0,
                                       nullptr, nullptr, &signals);
  g_signal_handlers_disconnect_matched(atk_menu, G_SIGNAL_MATCH_DATA, 0, 0,
                                       nullptr, nullptr, &signals);

  // New suggestions make new rows; ATK's hold on the old ones is defunct.
  popup_->SetItems({u"one"}, {u""});
  ASSERT_EQ(1u, view->children().size());
  EXPECT_EQ(u"one", DataOf(view->row_view(0)).name);
  // The old row has no view any more, but its ATK object stays valid through the test's reference
  // and reports itself defunct.
  EXPECT_TRUE(HasAtkState(second, ATK_STATE_DEFUNCT));
  // The menu object outlives the change of rows and now counts the new one.
  EXPECT_EQ(1, atk_object_get_n_accessible_children(atk_menu));
  g_object_unref(first);
  g_object_unref(second);

  log.events.clear();
  popup_->Hide();
  // Closing must report the end of the menu at once and nothing else. `view` is used only as an
  // address here, not dereferenced after Hide().
  EXPECT_EQ((std::vector<std::pair<views::View*, ax::mojom::Event>>{
                {view, ax::mojom::Event::kMenuEnd}}),
            log.events);
}

}  // namespace
}  // namespace kestrune
