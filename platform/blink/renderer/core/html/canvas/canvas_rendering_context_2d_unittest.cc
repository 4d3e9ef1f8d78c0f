// The 2D context as pages use it: what drawing calls leave in the bitmap
// (read back through getImageData), how arguments are checked, and how a
// canvas shows in the page it is laid out in.
#include <cairo.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Drives a canvas from script and checks the outcome in two ways. The first fixture loads a page
// with one 100 by 100 canvas and leaves `canvas`, `ctx` and `px` as script globals, which later
// Run() calls in the same test rely on. Its tests are mostly tables of scripts whose final value,
// or whose pixels read back through getImageData, are compared as strings. The second fixture
// paints the whole page into a cairo image and compares that with a plain HTML page drawn the same
// way, or with a colour expected at one place. Table rows share one page, so what a row leaves in
// script globals is still there for the next.
class CanvasTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    Load("<body style='margin:0'><canvas id=c width=100 height=100></canvas>");
    // px() reads a one-pixel rectangle and joins its four bytes, so a red pixel comes back as
    // "255,0,0,255". The closing 'ok' is the value of the script. As this is a fatal assertion
    // inside SetUp, gtest does not run the test body when it fails, and no test works on a missing
    // `ctx`.
    ASSERT_EQ("ok", Run(
        "var canvas = document.getElementById('c');"
        "var ctx = canvas.getContext('2d');"
        "function px(x, y) { return Array.from(ctx.getImageData(x, y, 1, 1).data).join(','); }"
        "'ok'"));
  }
};

// One row of the pixel table: a script run on a freshly reset context, then the places to probe in
// the bitmap. Places are in bitmap pixels, whatever transform the script left behind.
struct PixelCase {
  const char* name;
  const char* script;
  // Places and the RGBA they must hold ("r,g,b,a").
  std::vector<std::pair<std::pair<int, int>, const char*>> pixels;
};

// Expected values are not premultiplied. Red at half alpha therefore reads "255,0,0,128", with the
// colour at full strength and 0.5 * 255 = 127.5 rounded up, and not as a darker red.
const char kRed[] = "255,0,0,255";
const char kBlue[] = "0,0,255,255";
// A pixel of alpha zero reads back without colour. The putImageData row writes 1,2,3,0 at (6, 5)
// and expects this value there, not the bytes it wrote.
const char kClear[] = "0,0,0,0";

// Probes sit away from shape edges where they can, so anti-aliasing does not decide a result. In
// "rotate", a quarter turn about (50, 50) sends (u, v) to (50 - v, 50 + u), so the 20 by 10
// rectangle covers x 40 to 50 and y 50 to 70, which holds (45, 60) but not (60, 45). In the scaled
// shadow row the shape covers x 10 to 30 and its shadow 30 to 50; had the offset been scaled too,
// the shadow would start at 50 and (55, 15) would not be clear.
const PixelCase kPixelCases[] = {
    {"fillRect", "ctx.fillStyle = 'red'; ctx.fillRect(10, 10, 20, 20);",
     {{{15, 15}, kRed}, {{35, 15}, kClear}, {{15, 35}, kClear}}},
    {"short hex, rgb() and hsl() in both syntaxes",
     "ctx.fillStyle = '#00f'; ctx.fillRect(0, 0, 10, 10);"
     "ctx.fillStyle = 'rgb(0 128 0)'; ctx.fillRect(10, 0, 10, 10);"
     "ctx.fillStyle = 'hsl(120, 100%, 25%)'; ctx.fillRect(20, 0, 10, 10);"
     "ctx.fillStyle = 'hsla(0 100% 50% / 50%)'; ctx.fillRect(30, 0, 10, 10);"
     "ctx.fillStyle = '#ff000080'; ctx.fillRect(40, 0, 10, 10);",
     {{{5, 5}, kBlue}, {{15, 5}, "0,128,0,255"}, {{25, 5}, "0,128,0,255"},
      {{35, 5}, "255,0,0,128"}, {{45, 5}, "255,0,0,128"}}},
    {"an invalid colour leaves the style as it was",
     "ctx.fillStyle = 'red'; ctx.fillStyle = 'no-such-colour';"
     "ctx.fillStyle = 'rgb(1, 2)'; ctx.fillRect(0, 0, 10, 10);",
     {{{5, 5}, kRed}}},
    {"globalAlpha", "ctx.globalAlpha = 0.5; ctx.fillStyle = 'red'; ctx.fillRect(0, 0, 10, 10);",
     {{{5, 5}, "255,0,0,128"}}},
    {"translate and scale",
     "ctx.translate(50, 50); ctx.scale(2, 2); ctx.fillStyle = 'red'; ctx.fillRect(0, 0, 10, 10);",
     {{{65, 65}, kRed}, {{45, 45}, kClear}, {{75, 75}, kClear}}},
    {"rotate",
     "ctx.translate(50, 50); ctx.rotate(Math.PI / 2); ctx.fillStyle = 'red'; ctx.fillRect(0, 0, 20, 10);",
     {{{45, 60}, kRed}, {{60, 45}, kClear}}},
    {"setTransform replaces, resetTransform forgets",
     "ctx.translate(90, 90); ctx.setTransform(1, 0, 0, 1, 20, 0); ctx.fillStyle = 'red';"
     "ctx.fillRect(0, 0, 10, 10); ctx.resetTransform(); ctx.fillStyle = 'blue'; ctx.fillRect(0, 0, 10, 10);",
     {{{25, 5}, kRed}, {{5, 5}, kBlue}, {{95, 95}, kClear}}},
    {"restore brings back the style and the transform",
     "ctx.fillStyle = 'red'; ctx.save(); ctx.fillStyle = 'blue'; ctx.translate(50, 0); ctx.restore();"
     "ctx.fillRect(0, 0, 10, 10);",
     {{{5, 5}, kRed}, {{55, 5}, kClear}}},
    {"clearRect", "ctx.fillStyle = 'red'; ctx.fillRect(0, 0, 100, 100); ctx.clearRect(40, 40, 20, 20);",
     {{{50, 50}, kClear}, {{30, 30}, kRed}}},
    {"a circle", "ctx.fillStyle = 'red'; ctx.beginPath(); ctx.arc(50, 50, 20, 0, 2 * Math.PI); ctx.fill();",
     {{{50, 50}, kRed}, {{50, 33}, kRed}, {{50, 25}, kClear}, {{34, 34}, kClear}}},
    {"an arc's sweep goes the short way when anticlockwise",
     "ctx.fillStyle = 'red'; ctx.beginPath(); ctx.moveTo(50, 50);"
     "ctx.arc(50, 50, 30, 0, Math.PI / 2, true); ctx.fill();",
     {{{50, 30}, kRed}, {{30, 50}, kRed}, {{65, 65}, kClear}}},
    {"nonzero and evenodd",
     "ctx.fillStyle = 'red'; ctx.beginPath(); ctx.rect(0, 0, 40, 40); ctx.rect(10, 10, 20, 20); ctx.fill();"
     "ctx.beginPath(); ctx.rect(50, 0, 40, 40); ctx.rect(60, 10, 20, 20); ctx.fill('evenodd');",
     {{{20, 20}, kRed}, {{5, 5}, kRed}, {{70, 20}, kClear}, {{55, 5}, kRed}}},
    {"a stroke is centred on the path",
     "ctx.strokeStyle = 'blue'; ctx.lineWidth = 10; ctx.strokeRect(20, 20, 60, 60);",
     {{{20, 50}, kBlue}, {{17, 50}, kBlue}, {{26, 50}, kClear}, {{50, 50}, kClear}}},
    {"clip", "ctx.beginPath(); ctx.rect(0, 0, 50, 50); ctx.clip(); ctx.fillStyle = 'red'; ctx.fillRect(0, 0, 100, 100);",
     {{{25, 25}, kRed}, {{75, 75}, kClear}, {{75, 25}, kClear}}},
    {"restore lifts the clip",
     "ctx.save(); ctx.beginPath(); ctx.rect(0, 0, 10, 10); ctx.clip(); ctx.restore();"
     "ctx.fillStyle = 'red'; ctx.fillRect(0, 0, 100, 100);",
     {{{75, 75}, kRed}}},
    {"dashes",
     "ctx.strokeStyle = 'blue'; ctx.lineWidth = 4; ctx.setLineDash([10, 10]); ctx.beginPath();"
     "ctx.moveTo(0, 50); ctx.lineTo(100, 50); ctx.stroke();",
     {{{5, 50}, kBlue}, {{15, 50}, kClear}, {{25, 50}, kBlue}}},
    {"round caps reach past the end",
     "ctx.strokeStyle = 'blue'; ctx.lineWidth = 10; ctx.lineCap = 'round'; ctx.beginPath();"
     "ctx.moveTo(20, 50); ctx.lineTo(80, 50); ctx.stroke();",
     {{{17, 50}, kBlue}, {{83, 50}, kBlue}, {{16, 45}, kClear}}},
    {"Path2D from SVG path data",
     "ctx.fillStyle = 'red'; ctx.fill(new Path2D('M10 10 h30 v30 h-30 Z m50 0 l20 0 l0 20 z'));",
     {{{25, 25}, kRed}, {{45, 25}, kClear}, {{75, 15}, kRed}, {{65, 25}, kClear}}},
    {"a Path2D leaves the current path alone",
     "ctx.beginPath(); ctx.rect(60, 60, 20, 20); ctx.fillStyle = 'blue';"
     "ctx.fill(new Path2D('M0 0 H10 V10 H0 Z')); ctx.fillStyle = 'red'; ctx.fill();",
     {{{5, 5}, kBlue}, {{70, 70}, kRed}}},
    {"curves", "ctx.fillStyle = 'red'; ctx.beginPath(); ctx.moveTo(10, 90);"
     "ctx.quadraticCurveTo(50, -70, 90, 90); ctx.closePath(); ctx.fill();"
     "ctx.beginPath(); ctx.moveTo(0, 0); ctx.bezierCurveTo(100, 0, 100, 0, 100, 100); ctx.lineTo(100, 0); ctx.fillStyle = 'blue'; ctx.fill();",
     {{{50, 60}, kRed}, {{50, 5}, kClear}, {{95, 10}, kBlue}}},
    {"roundRect", "ctx.fillStyle = 'red'; ctx.beginPath(); ctx.roundRect(10, 10, 80, 80, 30); ctx.fill();",
     {{{50, 50}, kRed}, {{13, 13}, kClear}, {{50, 12}, kRed}, {{87, 87}, kClear}}},
    {"roundRect with a radius per corner",
     "ctx.fillStyle = 'red'; ctx.beginPath(); ctx.roundRect(10, 10, 80, 80, [0, 40]); ctx.fill();",
     {{{11, 11}, kRed}, {{88, 12}, kClear}, {{88, 88}, kRed}}},
    {"ellipse", "ctx.fillStyle = 'red'; ctx.beginPath(); ctx.ellipse(50, 50, 40, 10, 0, 0, 2 * Math.PI); ctx.fill();",
     {{{50, 45}, kRed}, {{85, 50}, kRed}, {{50, 35}, kClear}}},
    {"arcTo rounds the corner",
     "ctx.fillStyle = 'red'; ctx.beginPath(); ctx.moveTo(10, 10); ctx.arcTo(90, 10, 90, 90, 30);"
     "ctx.lineTo(90, 90); ctx.lineTo(10, 90); ctx.closePath(); ctx.fill();",
     {{{50, 50}, kRed}, {{88, 12}, kClear}, {{50, 12}, kRed}}},
    {"destination-out erases",
     "ctx.fillStyle = 'red'; ctx.fillRect(0, 0, 100, 100); ctx.globalCompositeOperation = 'destination-out';"
     "ctx.fillRect(0, 0, 50, 100);",
     {{{25, 50}, kClear}, {{75, 50}, kRed}}},
    {"copy replaces what is under the shape",
     "ctx.fillStyle = 'red'; ctx.fillRect(0, 0, 100, 100); ctx.globalCompositeOperation = 'copy';"
     "ctx.fillStyle = 'rgba(0, 0, 255, 0.5)'; ctx.fillRect(0, 0, 50, 50);",
     {{{25, 25}, "0,0,255,128"}}},
    {"luminosity keeps the backdrop's colour at the source's lightness",
     "ctx.fillStyle = 'rgb(255, 0, 0)'; ctx.fillRect(0, 0, 100, 100); ctx.globalCompositeOperation = 'luminosity';"
     "ctx.fillStyle = 'rgb(128, 128, 128)'; ctx.fillRect(0, 0, 50, 100);",
     {{{25, 50}, "255,73,73,255"}, {{75, 50}, kRed}}},
    {"a linear gradient",
     "var g = ctx.createLinearGradient(0, 0, 100, 0); g.addColorStop(0, 'red'); g.addColorStop(1, 'blue');"
     "ctx.fillStyle = g; ctx.fillRect(0, 0, 100, 100);",
     {{{0, 50}, "254,0,1,255"}, {{99, 50}, "1,0,254,255"}}},
    {"a conic gradient turns clockwise from its start angle",
     "var g = ctx.createConicGradient(0, 50, 50); g.addColorStop(0, 'red'); g.addColorStop(0.5, 'red');"
     "g.addColorStop(0.5, 'blue'); g.addColorStop(1, 'blue'); ctx.fillStyle = g; ctx.fillRect(0, 0, 100, 100);",
     {{{50, 90}, kRed}, {{10, 52}, kRed}, {{50, 10}, kBlue}, {{90, 40}, kBlue}}},
    {"a gradient with globalAlpha",
     "var g = ctx.createLinearGradient(0, 0, 100, 0); g.addColorStop(0, 'red'); g.addColorStop(1, 'red');"
     "ctx.globalAlpha = 0.5; ctx.fillStyle = g; ctx.fillRect(0, 0, 50, 50);",
     {{{25, 25}, "255,0,0,128"}, {{75, 75}, kClear}}},
    {"a pattern repeats in x only",
     "var tile = document.createElement('canvas'); tile.width = 10; tile.height = 10;"
     "var t = tile.getContext('2d'); t.fillStyle = 'red'; t.fillRect(0, 0, 5, 10);"
     "ctx.fillStyle = ctx.createPattern(tile, 'repeat-x'); ctx.fillRect(0, 0, 100, 100);",
     {{{2, 5}, kRed}, {{7, 5}, kClear}, {{92, 5}, kRed}, {{2, 15}, kClear}}},
    {"drawImage from a canvas, scaled and cut",
     "var src = document.createElement('canvas'); src.width = 20; src.height = 20;"
     "var s = src.getContext('2d'); s.fillStyle = 'red'; s.fillRect(0, 0, 10, 20); s.fillStyle = 'blue'; s.fillRect(10, 0, 10, 20);"
     "ctx.drawImage(src, 0, 0); ctx.drawImage(src, 40, 0, 40, 40); ctx.drawImage(src, 10, 0, 10, 10, 0, 60, 30, 30);",
     {{{5, 5}, kRed}, {{15, 5}, kBlue}, {{50, 20}, kRed}, {{70, 20}, kBlue},
      {{15, 75}, kBlue}, {{35, 75}, kClear}}},
    {"putImageData writes the pixels as they are",
     "var d = ctx.createImageData(2, 1); d.data.set([10, 20, 30, 255, 1, 2, 3, 0]);"
     "ctx.fillStyle = 'red'; ctx.fillRect(0, 0, 100, 100); ctx.globalAlpha = 0.1; ctx.putImageData(d, 5, 5);",
     {{{5, 5}, "10,20,30,255"}, {{6, 5}, kClear}, {{7, 5}, kRed}}},
    {"putImageData's dirty rectangle",
     "var d = new ImageData(4, 4); d.data.fill(255); ctx.putImageData(d, 0, 0, 1, 1, 2, 2);",
     {{{0, 0}, kClear}, {{1, 1}, "255,255,255,255"}, {{2, 2}, "255,255,255,255"}, {{3, 3}, kClear}}},
    {"non-finite arguments do nothing",
     "ctx.fillStyle = 'red'; ctx.fillRect(NaN, 0, 10, 10); ctx.fillRect(0, 0, Infinity, 10);"
     "ctx.translate(Infinity, 0); ctx.fillRect(0, 0, 10, 10);",
     {{{5, 5}, kRed}, {{50, 50}, kClear}}},
    {"a transform that cannot be inverted draws nothing",
     "ctx.fillStyle = 'red'; ctx.scale(0, 1); ctx.fillRect(0, 0, 10, 10); ctx.setTransform(1, 0, 0, 1, 0, 0);"
     "ctx.fillStyle = 'blue'; ctx.fillRect(50, 50, 10, 10);",
     {{{5, 5}, kClear}, {{55, 55}, kBlue}}},
    {"a shadow moved by its offset, not by the transform",
     "ctx.fillStyle = 'red'; ctx.shadowColor = 'blue'; ctx.shadowOffsetX = 20; ctx.scale(2, 1);"
     "ctx.fillRect(5, 10, 10, 20);",
     {{{15, 15}, kRed}, {{25, 15}, kRed}, {{35, 15}, kBlue}, {{45, 15}, kBlue}, {{55, 15}, kClear}}},
    {"an image's shadow",
     "var src = document.createElement('canvas'); src.width = 10; src.height = 10;"
     "src.getContext('2d').fillRect(0, 0, 10, 10); ctx.shadowColor = 'red'; ctx.shadowOffsetY = 10;"
     "ctx.drawImage(src, 0, 0);",
     {{{5, 5}, "0,0,0,255"}, {{5, 15}, kRed}, {{5, 25}, kClear}}},
    {"maxWidth squeezes the text",
     "ctx.font = '40px sans-serif'; ctx.fillStyle = 'blue'; ctx.fillText('\u2588\u2588\u2588\u2588', 0, 50, 30);",
     {{{10, 40}, kBlue}, {{40, 40}, kClear}}},
    {"centred text",
     "ctx.font = '40px sans-serif'; ctx.fillStyle = 'blue'; ctx.textAlign = 'center'; ctx.fillText('\u2588', 50, 50);",
     {{{50, 40}, kBlue}, {{20, 40}, kClear}, {{80, 40}, kClear}}},
    {"right to left text starts at the right",
     "ctx.font = '40px sans-serif'; ctx.fillStyle = 'blue'; ctx.direction = 'rtl'; ctx.fillText('\u2588', 90, 50);",
     {{{80, 40}, kBlue}, {{95, 40}, kClear}}},
    {"text is drawn at its baseline",
     "ctx.font = 'bold 40px sans-serif'; ctx.fillStyle = 'blue'; ctx.textBaseline = 'top';"
     "ctx.fillText('\u2588\u2588', 10, 10);"
     "var m = ctx.measureText('\u2588\u2588'); window.ink = ctx.getImageData(10, 10, m.width, 30).data.some((v, i) => i % 4 == 3 && v == 255);",
     {{{5, 5}, kClear}, {{50, 95}, kClear}}},
};

// Runs the table on one page. A row's script must not overwrite `canvas`, `ctx` or `px`, and its
// own globals should be declared with var: a top-level let or const of the same name in two rows
// would be a redeclaration error.
TEST_F(CanvasTest, DrawingCallsLeaveThesePixels) {
  for (const PixelCase& c : kPixelCases) {
    SCOPED_TRACE(c.name);
    // reset() clears the bitmap, the state and saved states, so rows do not depend on their order.
    // The trailing undefined replaces whatever value the script ends with, for example the
    // gradient or number of its last statement. A failure here is fatal and ends the whole test,
    // as the probes after it would say nothing useful.
    ASSERT_EQ("undefined", Run(std::string("ctx.reset();") + c.script + ";undefined"));
    for (const auto& [place, rgba] : c.pixels) {
      // Not fatal, so the remaining places of the row are still checked, and the coordinates in
      // the message tell which one differed.
      EXPECT_EQ(rgba, Run("px(" + std::to_string(place.first) + "," +
                          std::to_string(place.second) + ")"))
          << "at " << place.first << "," << place.second;
    }
  }
  // Reads what the last row of the table stored on window, which ctx.reset() does not touch. That
  // row's two probes look just at places which must stay clear; this flag is what shows that text
  // was drawn, by finding a fully opaque alpha byte in the 30 pixel high strip below y = 10, where
  // text with a "top" baseline belongs. It must come after the loop.
  EXPECT_EQ("true", Run("window.ink"));
}

// Pairs a call with the name of the exception it throws, or "ok" when it is accepted. Some numbers
// behind the rows: 12 bytes are three pixels, which do not make whole rows of width 2, hence
// IndexSizeError; 100000 by 100000 pixels at four bytes come to 40 GB, hence RangeError; `a` and
// `m11` name the same matrix entry, so giving them different values is a TypeError. A destination
// of zero size is accepted by drawImage, while a source canvas of zero width is not.
TEST_F(CanvasTest, ArgumentsAreCheckedAsTheWebChecksThem) {
  struct Case {
    const char* script;
    // Either "ok" or the `name` of the thrown object. This tells a DOMException such as
    // IndexSizeError from the built-in TypeError and RangeError.
    const char* result;
  } cases[] = {
      {"ctx.arc(0, 0, -1, 0, 1)", "IndexSizeError"},
      {"ctx.ellipse(0, 0, 1, -1, 0, 0, 1)", "IndexSizeError"},
      {"ctx.arcTo(0, 0, 1, 1, -1)", "IndexSizeError"},
      {"ctx.getImageData(0, 0, 0, 10)", "IndexSizeError"},
      {"ctx.createImageData(5, 0)", "IndexSizeError"},
      {"ctx.getImageData(0, 0, 100000, 100000)", "RangeError"},
      {"ctx.createRadialGradient(0, 0, -1, 0, 0, 1)", "IndexSizeError"},
      {"ctx.createLinearGradient(0, 0, 1, 1).addColorStop(2, 'red')", "IndexSizeError"},
      {"ctx.createLinearGradient(0, 0, 1, 1).addColorStop(0.5, 'nope')", "SyntaxError"},
      {"ctx.createPattern(canvas, 'sideways')", "SyntaxError"},
      {"ctx.fill('sideways')", "TypeError"},
      {"ctx.stroke({})", "TypeError"},
      {"ctx.drawImage({}, 0, 0)", "TypeError"},
      {"ctx.drawImage(document.createElement('canvas'), 0, 0, 0, 0)", "ok"},
      {"var z = document.createElement('canvas'); z.width = 0; ctx.drawImage(z, 0, 0)", "InvalidStateError"},
      {"ctx.roundRect(0, 0, 10, 10, [1, 2, 3, 4, 5])", "RangeError"},
      {"ctx.roundRect(0, 0, 10, 10, -1)", "RangeError"},
      {"ctx.setTransform({a: 2, m11: 3})", "TypeError"},
      {"new ImageData(new Uint8ClampedArray(12), 2)", "IndexSizeError"},
      {"new ImageData(0, 1)", "IndexSizeError"},
      {"ctx.moveTo(NaN, 0); ctx.lineTo(Infinity, 1); ctx.arc(0, 0, NaN, 0, 1); ctx.fillText('x', NaN, 0)", "ok"},
  };
  for (const Case& c : cases) {
    // The value of a try statement is that of the block which finished it, so `ctx.arc(0, 0, -1,
    // 0, 1)` gives e.name from the catch block, and a script that runs through gives 'ok'. There
    // is no ctx.reset() here, unlike in the other tables: state set by one row stays for the
    // following ones.
    EXPECT_EQ(c.result,
              Run(std::string("try { ") + c.script + "; 'ok' } catch (e) { e.name }"))
        << c.script;
  }
}

// Setters that reject a value must keep the previous one, which is why many rows set a good value,
// then a bad one, then read. Derived values: 12pt is 12 * 4 / 3 = 16px; 2em gives 32px, so an em
// counts as 16px here and not as the 10px of the context's default font; a dash list of odd length
// is doubled, so [5] reads back as 5,5. Points given to isPointInPath are bitmap coordinates:
// after translate(100, 0), a rectangle at the origin holds (105, 5) and not (5, 5).
TEST_F(CanvasTest, StateReadsBackAsTheWebSerialisesIt) {
  struct Case {
    // The last expression is the result, so a row needs one after its final semicolon. Rows with
    // several results join them into one string.
    const char* script;
    const char* value;
  } cases[] = {
      {"ctx.fillStyle", "#000000"},
      {"ctx.fillStyle = '#ABC'; ctx.fillStyle", "#aabbcc"},
      {"ctx.fillStyle = 'rgba(255,0,0,0.5)'; ctx.fillStyle", "rgba(255, 0, 0, 0.5)"},
      {"ctx.fillStyle = 'hsla(0, 100%, 50%, 0.25)'; ctx.fillStyle", "rgba(255, 0, 0, 0.25)"},
      {"ctx.strokeStyle = 'transparent'; ctx.strokeStyle", "rgba(0, 0, 0, 0)"},
      {"ctx.strokeStyle = 'RebeccaPurple'; ctx.strokeStyle", "#663399"},
      {"var g = ctx.createLinearGradient(0, 0, 1, 1); ctx.fillStyle = g; ctx.fillStyle === g", "true"},
      {"ctx.font", "10px sans-serif"},
      {"ctx.font = 'italic bold 20px Arial, serif'; ctx.font", "italic bold 20px Arial, serif"},
      {"ctx.font = '12pt serif'; ctx.font", "16px serif"},
      {"ctx.font = '2em monospace'; ctx.font", "32px monospace"},
      {"ctx.font = '12pt serif'; ctx.font = 'not a font'; ctx.font", "16px serif"},
      {"ctx.lineWidth = -1; ctx.lineWidth = NaN; ctx.lineWidth", "1"},
      {"ctx.lineCap = 'round'; ctx.lineCap = 'bogus'; ctx.lineCap", "round"},
      {"ctx.lineJoin = 'bevel'; ctx.lineJoin", "bevel"},
      {"ctx.setLineDash([5]); ctx.getLineDash().join()", "5,5"},
      {"ctx.setLineDash([5]); ctx.setLineDash([1, -2]); ctx.getLineDash().join()", "5,5"},
      {"ctx.globalAlpha = 2; ctx.globalAlpha", "1"},
      {"ctx.globalCompositeOperation = 'multiply'; ctx.globalCompositeOperation = 'nope'; ctx.globalCompositeOperation", "multiply"},
      {"ctx.textAlign = 'center'; ctx.textAlign = 'middle'; ctx.textAlign", "center"},
      {"ctx.setTransform(1, 2, 3, 4, 5, 6); var m = ctx.getTransform(); [m.a, m.b, m.c, m.d, m.e, m.f].join()", "1,2,3,4,5,6"},
      {"ctx.setTransform({m11: 2, f: 7}); var m = ctx.getTransform(); [m.a, m.d, m.f, m.is2D].join()", "2,1,7,true"},
      {"ctx.save(); ctx.lineWidth = 5; ctx.restore(); ctx.lineWidth", "1"},
      {"canvas.getContext('2d') === ctx", "true"},
      {"canvas.getContext('webgl')", "null"},
      {"ctx.canvas === canvas", "true"},
      {"[canvas.width, canvas.height, document.createElement('canvas').width, document.createElement('canvas').height].join()", "100,100,300,150"},
      {"var d = new ImageData(2, 3); [d.width, d.height, d.data.length, d.data === d.data, d.data instanceof Uint8ClampedArray].join()", "2,3,24,true,true"},
      {"var a = new Uint8ClampedArray(16); var d = new ImageData(a, 2); [d.height, d.data === a].join()", "2,true"},
      {"ctx.rect(10, 10, 20, 20); [ctx.isPointInPath(15, 15), ctx.isPointInPath(5, 5), ctx.isPointInStroke(10, 15)].join()", "true,false,true"},
      {"ctx.translate(100, 0); ctx.rect(0, 0, 10, 10); [ctx.isPointInPath(105, 5), ctx.isPointInPath(5, 5)].join()", "true,false"},
      {"var p = new Path2D('M0 0 L10 0 L10 10 Z'); [ctx.isPointInPath(p, 8, 2), ctx.isPointInPath(p, 2, 8), ctx.isPointInPath(p, 8, 2, 'evenodd')].join()", "true,false,true"},
      {"ctx.font = '20px sans-serif'; var a = ctx.measureText('hello').width; ctx.font = '40px sans-serif'; var b = ctx.measureText('hello').width; Math.round(b / a * 10)", "20"},
      {"ctx.font = '80px sans-serif'; ctx.lineWidth = 2; ctx.strokeText('\u2588', 10, 80);"
       "var inked = 0; var d = ctx.getImageData(0, 0, 100, 100).data; for (let i = 3; i < d.length; i += 4) if (d[i]) ++inked;"
       "inked > 100 && inked < 2000", "true"},
      {"var m = ctx.measureText('Hg'); [m.actualBoundingBoxAscent > 0, m.actualBoundingBoxDescent > 0, m.fontBoundingBoxAscent > m.actualBoundingBoxDescent].join()", "true,true,true"},
      {"canvas.toDataURL().slice(0, 22)", "data:image/png;base64,"},
      {"ctx.shadowColor", "rgba(0, 0, 0, 0)"},
      {"ctx.shadowBlur = -1; ctx.shadowBlur = 4; ctx.shadowBlur = NaN; ctx.shadowBlur", "4"},
      {"ctx.shadowColor = 'black'; ctx.shadowBlur = 10; ctx.fillRect(40, 40, 20, 20);"
       "var at = (x) => ctx.getImageData(x, 50, 1, 1).data[3];"
       "[at(50) == 255, at(36) > 20 && at(36) < 200, at(38) > at(34), at(20)].join()", "true,true,true,0"},
      {"var e = document.createElement('canvas'); e.width = 0; e.toDataURL()", "data:,"},
  };
  for (const Case& c : cases) {
    // The reset is put in front, so it does not change the script's final value. Without it a row
    // such as the one reading the default fillStyle would depend on the rows before it.
    EXPECT_EQ(c.value, Run(std::string("ctx.reset();") + c.script)) << c.script;
  }
}

// The steps build on each other: the first leaves pixels, a fill style and a transform behind for
// the second to find gone.
TEST_F(CanvasTest, SettingASizeClearsTheBitmapAndTheState) {
  EXPECT_EQ("255,0,0,255", Run("ctx.fillStyle = 'red'; ctx.translate(5, 5); ctx.fillRect(0, 0, 10, 10); px(10, 10)"));
  // Assigning the same width still counts as setting the size. The translation `e` was 5 and must
  // be 0 again, and the fill style must be back to black. The parts are joined with '|' because
  // px() already uses commas.
  EXPECT_EQ("0,0,0,0|#000000|0", Run("canvas.width = canvas.width; [px(10, 10), ctx.fillStyle, ctx.getTransform().e].join('|')"));
  EXPECT_EQ("50,30", Run("canvas.width = 50; canvas.height = 30; var d = ctx.getImageData(0, 0, 50, 30); [d.width, d.height].join()"));
  // An attribute that does not parse as a number falls back to the default width of 300, not to
  // the previous 50.
  EXPECT_EQ("300", Run("canvas.setAttribute('width', 'x'); canvas.width"));
}

// Extreme sizes, depths and numbers must end in a context that still draws, so the last script
// finishes with an ordinary red square and reads it back. Before that square it undoes what would
// affect it: the saves are matched by as many restores, the transform is reset and the shadow made
// transparent. The huge line width and the zero dashes can stay, as they do not apply to a fill.
TEST_F(CanvasTest, AHostilePageCannotExhaustTheRenderer) {
  // Too large a bitmap: the context works and draws nothing.
  EXPECT_EQ("0,0,0,0", Run(
      "var big = document.createElement('canvas'); big.width = 100000; big.height = 100000;"
      "var b = big.getContext('2d'); b.fillStyle = 'red'; b.fillRect(0, 0, 10, 10);"
      "b.fillText('x', 0, 10); Array.from(b.getImageData(0, 0, 1, 1).data).join()"));
  // `big` is still the global from the previous script. Without a bitmap there is nothing to
  // encode, and the result is the same "data:," that a canvas of zero width gives.
  EXPECT_EQ("data:,", Run("big.toDataURL()"));
  // Deep saves, huge radii and dash patterns of zeros leave a working
  // context.
  EXPECT_EQ("255,0,0,255", Run(
      "for (let i = 0; i < 100000; ++i) ctx.save();"
      "for (let i = 0; i < 100000; ++i) ctx.restore();"
      "ctx.beginPath(); ctx.arc(50, 50, 1e300, 0, 7); ctx.fill();"
      "ctx.setLineDash([0, 0]); ctx.stroke();"
      "ctx.setTransform(1e150, 0, 0, 1e150, 0, 0); ctx.font = '100000px serif'; ctx.fillText('x', 0, 0);"
      "ctx.lineWidth = 1e300; ctx.shadowColor = 'red'; ctx.shadowBlur = 1e9; ctx.stroke();"
      "ctx.resetTransform(); ctx.shadowColor = 'transparent';"
      "ctx.beginPath(); ctx.fillStyle = 'red'; ctx.fillRect(0, 0, 10, 10); px(5, 5)"));
}

TEST_F(CanvasTest, ToBlobCallsBackWithAPng) {
  EXPECT_EQ("undefined", Run("ctx.fillRect(0, 0, 10, 10); window.got = null;"
                             "canvas.toBlob((blob) => { window.got = blob; }); String(window.got ?? undefined)"));
  // After the script, as a callback.
  EXPECT_EQ("image/png,true", Run("[got.type, got.size > 60].join()"));
  // An argument that cannot be called is refused with an exception at the call itself, not later
  // through a callback.
  EXPECT_EQ("TypeError", Run("try { canvas.toBlob(1); } catch (e) { e.name }"));
}

// The canvas in its page: laid out as an image of its bitmap, scaled by
// CSS, and painted again once it drew.
class CanvasPageTest : public PageTest {
 protected:
  LocalFrameView& view() { return *frame().View(); }

  // The viewport painted, as 0xRRGGBB per pixel.
  // Scripts of a page loaded from a string do not run: `script` draws.
  std::vector<uint32_t> Shot(const std::string& html,
                             const std::string& script = "") {
    // The page has to be loaded before the script runs, since the script looks its canvas up by
    // id.
    Load(html);
    if (!script.empty()) {
      // Not a fatal assertion, because gtest's ASSERT macros need a function returning void and
      // this one returns the pixels. The added undefined hides the value of the script's last
      // statement, as in the pixel table.
      EXPECT_EQ("undefined", Run(script + ";undefined"));
    }
    return Paint();
  }
  // Paints the page as it is now, without loading it again, so a test can draw from script and
  // call this once more. The size is set before layout, and layout is brought up to date before
  // painting; otherwise the picture could show old boxes.
  std::vector<uint32_t> Paint() {
    view().SetViewportSize(kW, kH);
    view().UpdateLayout();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
    cairo_t* cr = cairo_create(s);
    // A new image surface starts with zeroed pixels, which are black in this format. White is laid
    // down first, so places the page leaves unpainted come out as 0xffffff.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    view().Paint(cr, litehtml::position(0, 0, kW, kH));
    cairo_destroy(cr);
    // Cairo requires a flush before its pixel memory is read directly, so that pending drawing has
    // reached it. The surface outlives the context destroyed above, as `s` holds its own
    // reference.
    cairo_surface_flush(s);
    std::vector<uint32_t> out(kW * kH);
    const unsigned char* data = cairo_image_surface_get_data(s);
    // The stride is in bytes and may be larger than four times the width. Rows are therefore found
    // by stepping a byte pointer, and the cast to 32-bit pixels comes after that. The top byte of
    // an RGB24 pixel is unused and undefined, so it is masked off to make pixels comparable.
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x)
        out[y * kW + x] = reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xffffff;
    }
    // `data` points into the surface, so the copy into `out` has to be finished before this.
    cairo_surface_destroy(s);
    return out;
  }
  // Pixels whose channels differ by more than `tolerance`.
  static int Differences(const std::vector<uint32_t>& a,
                         const std::vector<uint32_t>& b, int tolerance) {
    // Both images must have the same size, since `b` is indexed by the length of `a`. Two results
    // of Paint() meet this, as both hold kW * kH = 24000 pixels.
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      for (int shift = 0; shift < 24; shift += 8) {
        // The channels are converted to int before subtracting; in unsigned arithmetic a smaller
        // minus a larger value would wrap to a huge one. With a tolerance of 24, a green of 0x30
        // against 0x40 differs by 16 and passes, and a difference of exactly 24 passes too.
        int d = std::abs(int((a[i] >> shift) & 0xff) - int((b[i] >> shift) & 0xff));
        if (d > tolerance) {
          ++n;
          // Leaves just the channel loop, so a pixel that differs in several channels counts once.
          break;
        }
      }
    }
    return n;
  }
  static constexpr int kW = 200;
  static constexpr int kH = 120;
};

// The references are worked out by hand from the canvas calls. In the first pair the canvas lies
// at (20, 10), so its rectangle at (10, 10) is the box at left 30, top 20. The stroke of width 4
// reaches 2 pixels outside its path, so it starts at 20 + 70 - 2 = 88 and spans 44 pixels, the
// same as a 36 pixel box with 4 pixel borders. In the second, a width of 100px doubles the 50 by
// 30 bitmap to 100 by 60; the black box at top 60 shows that the height followed.
TEST_F(CanvasPageTest, ACanvasPaintsAsItsSimplePageDoes) {
  struct Pair {
    const char* name;
    const char* canvas;
    const char* script;
    const char* reference;
    // Counted in pixels, by Differences(). For the scaled square, whose outline is 4 * 40 = 160
    // pixels long, 340 leaves room for a band about two pixels wide.
    int allowed;  // anti-aliased edge pixels that may differ
  } pairs[] = {
      {"rectangles in a canvas placed in the flow",
       "<body style='margin:0'><div style='height:10px'></div>"
       "<canvas id=c width=120 height=60 style='margin-left:20px'></canvas>",
       "var x = document.getElementById('c').getContext('2d'); x.fillStyle = '#c03020';"
       "x.fillRect(10, 10, 50, 30); x.strokeStyle = '#2050c0'; x.lineWidth = 4; x.strokeRect(70, 10, 40, 40);",
       "<body style='margin:0'><div style='position:absolute; left:30px; top:20px; width:50px; height:30px; background:#c03020'></div>"
       "<div style='position:absolute; left:88px; top:18px; width:36px; height:36px; border:4px solid #2050c0'></div>",
       0},
      {"a canvas scaled by its CSS width keeps its aspect",
       "<body style='margin:0'><canvas id=c width=50 height=30 style='width:100px; display:block'></canvas>"
       "<div style='background:#000; height:10px; width:10px'></div>",
       "var x = document.getElementById('c').getContext('2d'); x.fillStyle = '#208040'; x.fillRect(10, 5, 20, 20);",
       "<body style='margin:0'><div style='position:absolute; left:20px; top:10px; width:40px; height:40px; background:#208040'></div>"
       "<div style='position:absolute; left:0; top:60px; width:10px; height:10px; background:#000'></div>",
       // The bitmap is smoothed as it is scaled up: its edges blur.
       340},
      {"a circle and a round box",
       "<body style='margin:0'><canvas id=c width=200 height=100></canvas>",
       "var x = document.getElementById('c').getContext('2d'); x.fillStyle = '#e08020';"
       "x.beginPath(); x.arc(60, 60, 40, 0, 2 * Math.PI); x.fill();",
       "<body style='margin:0'><div style='position:absolute; left:20px; top:20px; width:80px; height:80px;"
       " border-radius:40px; background:#e08020'></div>",
       120},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.name);
    std::vector<uint32_t> drawn = Shot(p.canvas, p.script);
    // Loads another page over the canvas one; `drawn` is a copy of the pixels and is not affected.
    std::vector<uint32_t> reference = Shot(p.reference);
    EXPECT_LE(Differences(drawn, reference, 24), p.allowed);
    // Not two blank pages.
    EXPECT_GT(Differences(reference, std::vector<uint32_t>(reference.size(), 0xffffff), 0), 500);
  }
}

// Follows the path from a drawing call to a repaint: paint once, draw, see the view ask for
// painting, paint again. `x` stays a script global between the Run() calls.
TEST_F(CanvasPageTest, DrawingAfterAPaintPaintsAgain) {
  std::vector<uint32_t> before = Shot(
      "<body style='margin:0'><canvas id=c width=50 height=50></canvas>",
      "var x = document.getElementById('c').getContext('2d')");
  // Pixels are stored row by row, so this is the one at (10, 10). A canvas nobody has drawn on is
  // transparent and lets the white page through.
  EXPECT_EQ(0xffffffu, before[10 * kW + 10]);
  // Must hold before the drawing call below, or the check after it would prove nothing.
  EXPECT_FALSE(view().NeedsPaint());
  Run("x.fillStyle = '#0000ff'; x.fillRect(0, 0, 20, 20)");
  EXPECT_TRUE(view().NeedsPaint());
  EXPECT_EQ(0x0000ffu, Paint()[10 * kW + 10]);
  // A new size lays the page out again.
  Run("x.canvas.width = 100; x.fillStyle = '#0000ff'; x.fillRect(0, 0, 100, 20)");
  // Column 90 lies outside the old width of 50, so it turns blue only if the canvas box grew as
  // well as the bitmap. The fill style is set again in the script because the new width put it
  // back to black.
  EXPECT_EQ(0x0000ffu, Paint()[10 * kW + 90]);
}

}  // namespace
}  // namespace blink
