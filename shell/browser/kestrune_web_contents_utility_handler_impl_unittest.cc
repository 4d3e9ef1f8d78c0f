/*
 * Checks how a draggable region resolves overlapping rectangles, with no page or window involved.
 * Each case builds a region from a list of records, tests a fixed set of points against it and
 * compares the ones that drag.
 */
#include "shell/browser/kestrune_web_contents_utility_handler_impl.h"

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace kestrune {
namespace {

struct Record {
  bool draggable;
  gfx::Rect bounds;
};

// Returns by value through a move: the records are held by unique pointers, so a region cannot be
// copied.
DraggableRegion Build(const std::vector<Record>& records) {
  std::vector<mojom::DraggableRegionPtr> list;
  for (const Record& record : records) {
    auto region = std::make_unique<mojom::DraggableRegion>();
    region->draggable = record.draggable;
    region->bounds = record.bounds;
    list.push_back(std::move(region));
  }
  return DraggableRegion(std::move(list));
}

// The draggable points among `probes`, as "x,y" strings.
std::vector<std::string> DraggablePoints(
    const DraggableRegion& region,
    const std::vector<gfx::Point>& probes) {
  // Hits keep the order of `probes`, so a case must list its expected points in that order too.
  std::vector<std::string> points;
  for (const gfx::Point& point : probes) {
    if (region.Contains(point))
      points.push_back(std::to_string(point.x()) + "," +
                       std::to_string(point.y()));
  }
  return points;
}

TEST(DraggableRegionTest, LaterRecordsWinWhereTheyOverlap) {
  // The points sit on the edges of the rectangles used below. {0, 0, 100, 30} covers x 0 to 99 and
  // y 0 to 29, so 99,29 is inside while 100,0 and 0,30 are just outside; 79 and 80 lie on either
  // side of the cut-out's left edge.
  const std::vector<gfx::Point> probes = {{0, 0},   {79, 29}, {80, 0}, {99, 29},
                                          {100, 0}, {0, 30},  {50, 50}};
  struct {
    const char* what;
    std::vector<Record> records;
    std::vector<std::string> draggable;
  } cases[] = {
      {"a cut-out after the area takes its part away",
       {{true, {0, 0, 100, 30}}, {false, {80, 0, 20, 30}}},
       {"0,0", "79,29"}},
      {"a cut-out before the area has no effect",
       {{false, {80, 0, 20, 30}}, {true, {0, 0, 100, 30}}},
       {"0,0", "79,29", "80,0", "99,29"}},
      {"no records, no area", {}, {}},
      {"only cut-outs, no area", {{false, {0, 0, 100, 30}}}, {}},
      {"areas add up",
       {{true, {0, 0, 10, 10}}, {true, {40, 40, 20, 20}}},
       {"0,0", "50,50"}},
      {"an area given back after a cut-out",
       {{true, {0, 0, 100, 30}},
        {false, {0, 0, 100, 30}},
        {true, {80, 0, 20, 30}}},
       {"80,0", "99,29"}},
      {"empty rectangles draggable or not change nothing",
       {{true, {0, 0, 100, 30}},
        {false, {50, 10, 0, 0}},
        {true, {60, 60, 0, 5}}},
       {"0,0", "79,29", "80,0", "99,29"}},
  };
  // In the given-back case, 80,0 meets the third record first and drags, while 79,29 misses it and
  // falls to the cut-out.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DraggableRegion region = Build(c.records);
    EXPECT_EQ(DraggablePoints(region, probes), c.draggable);
  }
}

}  // namespace
}  // namespace kestrune
