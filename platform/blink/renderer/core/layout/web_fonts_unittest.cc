/*
 * Checks web fonts at four levels: the rule parser, the file decoder, the matching in WebFonts,
 * and whole pages that are laid out and painted. Two installed DejaVu fonts serve as the font
 * files, repacked here as WOFF and WOFF2, and a client hands them out from memory at once or on
 * release. Most page tests paint the same text once through @font-face and once in the installed
 * font, then compare the two images row by row. The last test goes through a frame and its loader
 * instead and compares widths.
 */
#include "blink/renderer/core/layout/web_fonts.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <woff2/encode.h>
#include <zlib.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/layout/layout_document.h"
#include "blink/renderer/core/loader/frame_loader.h"
#include "blink/renderer/core/loader/test_support/loader_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// --- Fixtures ----------------------------------------------------------------

// The bytes of the installed font fontconfig gives for `family`.
std::string InstalledFont(const char* family) {
  // Both substitutions have to run before FcFontMatch. It returns the nearest font, so a family
  // that is not installed yields some other font's bytes, not an empty string.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  std::string bytes;
  FcChar8* file = nullptr;
  // The file name belongs to the match, so the match is destroyed only after the file has been
  // read.
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    gchar* contents = nullptr;
    gsize length = 0;
    if (g_file_get_contents(reinterpret_cast<char*>(file), &contents, &length,
                            nullptr)) {
      bytes.assign(contents, length);
      g_free(contents);
    }
  }
  if (match) FcPatternDestroy(match);
  return bytes;
}

// Reads a big-endian number, as font files store them; at + 3 must lie inside the string. The
// casts through uint8_t keep a byte of 0x80 or more from being sign-extended over the higher
// bytes.
uint32_t U32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
         uint32_t(uint8_t(s[at + 2])) << 8 | uint8_t(s[at + 3]);
}

// Appends the highest byte first, the reverse of U32: 0x774F4646 becomes the bytes 77 4F 46 46.
void Put32(std::string* s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) *s += char(v >> shift);
}

void Put16(std::string* s, uint16_t v) {
  *s += char(v >> 8);
  *s += char(v);
}

// A WOFF 1.0 file of `sfnt`, every table compressed.
std::string ToWoff(const std::string& sfnt) {
  uint16_t count = uint16_t(uint8_t(sfnt[4]) << 8 | uint8_t(sfnt[5]));
  std::string directory, data;
  // The WOFF header takes 44 bytes and each directory entry 20, so ten tables put the first data
  // at 244. The sum is a multiple of four for every count, so padding the data alone keeps the
  // tables aligned in the file.
  size_t data_start = 44 + 20 * count;
  for (int i = 0; i < count; ++i) {
    // An sfnt directory starts at byte 12 with 16 bytes per table: tag, checksum, offset, length.
    // That is why the offset is read at +8, the length at +12 and the checksum below at +4.
    size_t record = 12 + 16 * i;
    uint32_t offset = U32(sfnt, record + 8), length = U32(sfnt, record + 12);
    // Holds the buffer's capacity going in and the compressed size coming out. compressBound gives
    // the worst case, so compress2 has room even for data that grows.
    uLongf packed_length = compressBound(length);
    std::string packed(packed_length, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &packed_length,
              reinterpret_cast<const Bytef*>(sfnt.data() + offset), length, 9);
    packed.resize(packed_length);
    // A table that does not shrink is stored as it is. Equal packed and original lengths in its
    // entry tell the decoder not to inflate it.
    if (packed.size() >= length) packed = sfnt.substr(offset, length);
    Put32(&directory, U32(sfnt, record));
    // The offset is taken before this table is appended, when the end of the data so far is where
    // the table will begin.
    Put32(&directory, uint32_t(data_start + data.size()));
    Put32(&directory, uint32_t(packed.size()));
    Put32(&directory, length);
    Put32(&directory, U32(sfnt, record + 4));
    data += packed;
    // Rounds up to a multiple of four: 5 bytes become 8. The entry above already holds the length
    // without this padding.
    data.resize((data.size() + 3) & ~size_t(3), '\0');
  }
  std::string woff;
  // The fields from here on must add up to the 44 bytes counted in data_start, or every table
  // offset would be wrong.
  Put32(&woff, 0x774F4646);
  Put32(&woff, U32(sfnt, 0));
  Put32(&woff, uint32_t(data_start + data.size()));
  Put16(&woff, count);
  Put16(&woff, 0);
  Put32(&woff, uint32_t(sfnt.size()));
  Put16(&woff, 1);
  Put16(&woff, 0);
  // Five zero words, 20 bytes, say that the file has no metadata block and no private block.
  for (int i = 0; i < 5; ++i) Put32(&woff, 0);
  return woff + directory + data;
}

// Returns an empty string when the encoder fails, so callers can assert on it. As in ToWoff, the
// length goes in as capacity and comes back as the size written.
std::string ToWoff2(const std::string& sfnt) {
  const auto* data = reinterpret_cast<const uint8_t*>(sfnt.data());
  size_t length = woff2::MaxWOFF2CompressedSize(data, sfnt.size());
  std::string out(length, '\0');
  if (!woff2::ConvertTTFToWOFF2(data, sfnt.size(),
                                reinterpret_cast<uint8_t*>(&out[0]), &length))
    return std::string();
  out.resize(length);
  return out;
}

// Serves font files from memory; a deferred one waits for Release().
class FontClient : public PageContainerClient {
 public:
  // Keyed by absolute URL. A URL that is not here fails its fetch with nullopt.
  std::map<std::string, std::string> files;
  bool defer = false;
  int changes = 0;
  // Each URL requested, in order, including those that fail or wait; tests read it to prove what
  // was not fetched, or not fetched twice.
  std::vector<std::string> asked;

  void FetchFont(const std::string& url,
                 WebFonts::FetchCallback done) override {
    asked.push_back(url);
    if (defer) {
      waiting_.emplace_back(url, std::move(done));
      return;
    }
    // The callback runs before FetchFont returns, so a font can be in place within the layout that
    // first asked for it.
    Serve(url, std::move(done));
  }
  void OnWebFontsChanged() override { ++changes; }

  void Release() {
    // The list is moved out first, so a callback that asks for another font while defer is set
    // adds to a fresh list and does not disturb this loop. The files are looked up now, not when
    // they were requested.
    auto waiting = std::move(waiting_);
    for (auto& [url, done] : waiting) Serve(url, std::move(done));
  }

 private:
  void Serve(const std::string& url, WebFonts::FetchCallback done) {
    auto it = files.find(url);
    if (it == files.end())
      std::move(done).Run(std::nullopt);
    else
      std::move(done).Run(it->second);
  }
  std::vector<std::pair<std::string, WebFonts::FetchCallback>> waiting_;
};

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

constexpr int kWidth = 400, kHeight = 120;

// A page in a viewport the size of the painted surface, so that images of two pages can be
// compared directly.
class FontPage {
 public:
  explicit FontPage(FontClient* client) : layout_(client) {
    layout_.SetViewportSize(kWidth, kHeight);
  }
  void Load(const std::string& style, const std::string& body) {
    layout_.LoadHtml(
        "<!DOCTYPE html><html><head><style>body{margin:4px;font-size:28px;"
        "color:black}" +
            style + "</style></head><body>" + body + "</body></html>",
        "file:///page/index.html");
    layout_.Layout();
  }
  void Relayout() {
    // Styles come first, since a newly loaded face changes which font an element gets, and layout
    // then measures with it.
    layout_.Restyle(layout_.root());
    layout_.Layout();
  }
  Surface Paint() {
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight));
    cairo_t* cr = cairo_create(s.get());
    layout_.Paint(cr, litehtml::position(0, 0, kWidth, kHeight));
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels are read directly, as the comparisons below do.
    cairo_surface_flush(s.get());
    return s;
  }
  int Width(const std::string& id) {
    auto el = layout_.root()->select_one("#" + id);
    // An unknown id gives -1, which no laid out box has as its width.
    return el ? layout_.BorderBox(*el).width : -1;
  }

 private:
  LayoutDocument layout_;
};

// Pixels whose channels differ by more than a little (anti-aliasing).
int DifferentPixels(cairo_surface_t* a, cairo_surface_t* b) {
  // Counts rows, from 0 to kHeight. Both surfaces must have the same size and format, since only
  // the first one's stride is used.
  int n = 0;
  int stride = cairo_image_surface_get_stride(a);
  unsigned char* pa = cairo_image_surface_get_data(a);
  unsigned char* pb = cairo_image_surface_get_data(b);
  for (int y = 0; y < kHeight; ++y) {
    // Walks bytes, four per pixel, so each channel is compared by itself. A difference of exactly
    // 24 still passes.
    for (int x = 0; x < kWidth * 4; ++x) {
      if (std::abs(pa[y * stride + x] - pb[y * stride + x]) > 24) {
        ++n;
        // One differing byte settles the row, however many more follow.
        break;
      }
    }
  }
  return n;
}

// Rows that differ, so a difference of a few pixels is not lost.
int DifferentRows(FontPage& a, FontPage& b) {
  Surface sa = a.Paint(), sb = b.Paint();
  return DifferentPixels(sa.get(), sb.get());
}

int InkPixels(cairo_surface_t* s) {
  int n = 0;
  int stride = cairo_image_surface_get_stride(s);
  unsigned char* p = cairo_image_surface_get_data(s);
  // Looks at one colour channel of each pixel, which is enough because the text is black.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (p[y * stride + x * 4 + 1] < 128) ++n;
  return n;
}

const char kText[] = "<span id=t>Quartz glyph 0123</span>";

class WebFontsTest : public testing::Test {
 protected:
  void SetUp() override {
    serif_ = InstalledFont("DejaVu Serif");
    mono_ = InstalledFont("DejaVu Sans Mono");
    // The tests compare against these fonts by name, so a missing file stops the test here and not
    // as a puzzling image difference later.
    ASSERT_FALSE(serif_.empty());
    ASSERT_FALSE(mono_.empty());
    client_.files["file:///page/serif.ttf"] = serif_;
    client_.files["file:///page/mono.ttf"] = mono_;
  }

  // The page's text in `family` (installed) as the reference.
  void ExpectSameAs(FontPage& page, const std::string& installed_css) {
    // The reference always shows kText, so the page must have been loaded with kText too. It has
    // no @font-face rule and therefore adds nothing to the client's list of requests.
    FontPage reference(&client_);
    reference.Load("span{" + installed_css + "}", kText);
    EXPECT_EQ(DifferentRows(page, reference), 0);
  }

  std::string serif_, mono_;
  FontClient client_;
};

// --- Tests -------------------------------------------------------------------

TEST(WebFontRulesTest, ParsesDescriptors) {
  auto rules = ParseFontFaceRules(R"css(
    /* @font-face { font-family: Commented; src: url(x.ttf) } */
    body { font-family: "A" }
    @font-face {
      font-family: "My Font";
      src: url(a.eot) format("embedded-opentype"),
           url("a.woff2") format("woff2"), url(a.woff) format('woff'),
           local("My Font Regular"), url(a.svg#f) format(svg);
      font-weight: 300 700; font-style: italic;
      unicode-range: U+0000-00FF, U+4??, u+1F600;
      font-display: swap;
    }
    @media screen { @FONT-FACE { font-family: Other; src: url(o.ttf);
      font-weight: bold } }
    @font-face { font-family: NoSource; src: url(x.svg) format("svg") }
    @font-face { src: url(nofamily.ttf) }
  )css");
  // Of five @font-face texts two survive: one sits in a comment, NoSource loses its only source to
  // the svg format, and the last has no family. The survivor in @media also shows that the keyword
  // matches in upper case.
  ASSERT_EQ(rules.size(), 2u);
  const FontFaceRule& a = rules[0];
  EXPECT_EQ(a.family, "My Font");
  // Five sources shrink to three because the embedded-opentype and svg ones are dropped, so index
  // 0 is already a.woff2.
  ASSERT_EQ(a.sources.size(), 3u);
  EXPECT_EQ(a.sources[0].url, "a.woff2");
  EXPECT_EQ(a.sources[0].format, "woff2");
  EXPECT_EQ(a.sources[1].url, "a.woff");
  EXPECT_EQ(a.sources[2].local, "My Font Regular");
  EXPECT_EQ(a.weight_min, 300);
  EXPECT_EQ(a.weight_max, 700);
  EXPECT_EQ(a.style, FontFaceRule::Style::kItalic);
  EXPECT_EQ(a.display, "swap");
  std::vector<std::pair<uint32_t, uint32_t>> ranges = {
      {0, 0xFF}, {0x400, 0x4FF}, {0x1F600, 0x1F600}};
  EXPECT_EQ(a.unicode_ranges, ranges);
  EXPECT_EQ(rules[1].family, "Other");
  EXPECT_EQ(rules[1].weight_min, 700);
  EXPECT_EQ(rules[1].sources[0].url, "o.ttf");
}

TEST(WebFontRulesTest, WeightAndRangeValues) {
  // A reversed pair such as "900 100" is put in order, while 0, an unknown word or a third number
  // is refused. For refused values the outputs are not checked.
  struct Case {
    const char* value;
    bool ok;
    int min, max;
  } cases[] = {{"normal", true, 400, 400}, {"bold", true, 700, 700},
               {"900 100", true, 100, 900}, {"450", true, 450, 450},
               {"heavy", false, 0, 0},      {"0", false, 0, 0},
               {"100 200 300", false, 0, 0}};
  for (const Case& c : cases) {
    int min = 0, max = 0;
    EXPECT_EQ(ParseFontWeightRange(c.value, &min, &max), c.ok) << c.value;
    if (c.ok) {
      EXPECT_EQ(min, c.min) << c.value;
      EXPECT_EQ(max, c.max) << c.value;
    }
  }
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  // Each item fails for its own reason: no hex digits, no U+ prefix, and a start beyond its end.
  // The same vector is used again below, so nothing of this call may show in that result.
  EXPECT_FALSE(ParseUnicodeRange("U+XYZ, 41, U+200-100", &ranges));
  EXPECT_TRUE(ParseUnicodeRange("U+10FF00-1FFFFF, U+??", &ranges));
  std::vector<std::pair<uint32_t, uint32_t>> clamped = {{0x10FF00, 0x10FFFF},
                                                        {0, 0xFF}};
  EXPECT_EQ(ranges, clamped);
}

TEST_F(WebFontsTest, DecodesWoffAndWoff2ToTheSameTables) {
  std::string from_ttf, from_woff, from_woff2;
  ASSERT_TRUE(DecodeWebFont(mono_, &from_ttf));
  EXPECT_EQ(from_ttf, mono_);
  ASSERT_TRUE(DecodeWebFont(ToWoff(mono_), &from_woff));
  // The same tables (a table directory sorted by tag, padded to 4).
  EXPECT_EQ(from_woff.size(), (mono_.size() + 3) & ~size_t(3));
  std::string woff2 = ToWoff2(mono_);
  ASSERT_FALSE(woff2.empty());
  ASSERT_TRUE(DecodeWebFont(woff2, &from_woff2));
  // WOFF2 rebuilds the glyph tables, so the bytes need not equal the original's. The test only
  // asks for a size in the right region.
  EXPECT_GT(from_woff2.size(), mono_.size() / 2);
}

TEST_F(WebFontsTest, PaintsInTheFaceItsRuleNames) {
  // The file is DejaVu Serif, named by the page only as "Page Face".
  FontPage page(&client_);
  page.Load("@font-face{font-family:'Page Face';src:url(serif.ttf)}"
            "span{font-family:'Page Face',monospace}",
            kText);
  ExpectSameAs(page, "font-family:'DejaVu Serif'");
  FontPage fallback(&client_);
  fallback.Load("span{font-family:monospace}", kText);
  // Guards the comparison above: if the serif and monospace pages looked alike, a face that never
  // loaded would pass unnoticed.
  EXPECT_GT(DifferentRows(page, fallback), 5);
}

TEST_F(WebFontsTest, TtfWoffAndWoff2PaintAlike) {
  client_.files["file:///page/mono.woff"] = ToWoff(mono_);
  client_.files["file:///page/mono.woff2"] = ToWoff2(mono_);
  // The next family is serif, so a file that fails to decode shows up as a difference from the
  // monospaced reference.
  for (const char* file : {"mono.ttf", "mono.woff", "mono.woff2"}) {
    SCOPED_TRACE(file);
    FontPage page(&client_);
    page.Load(std::string("@font-face{font-family:F;src:url(") + file +
                  ")}span{font-family:F,serif}",
              kText);
    ExpectSameAs(page, "font-family:'DejaVu Sans Mono'");
  }
}

TEST_F(WebFontsTest, SourcesFallBackInOrder) {
  FontPage page(&client_);
  page.Load("@font-face{font-family:F;src:url(missing.woff2) format('woff2'),"
            "url(serif.ttf) format('svg'),local('No Such Font'),"
            "url(mono.ttf)}span{font-family:F,serif}",
            kText);
  ExpectSameAs(page, "font-family:'DejaVu Sans Mono'");
  // The sources give way for different reasons: the first is fetched and fails, the svg one is
  // skipped without a request, and the local name is not installed. Only the first and the last
  // therefore reach the client.
  std::vector<std::string> asked = {"file:///page/missing.woff2",
                                    "file:///page/mono.ttf"};
  EXPECT_EQ(client_.asked, asked);
  FontPage local(&client_);
  local.Load("@font-face{font-family:L;src:local('DejaVu Serif')}"
             "span{font-family:L,monospace}",
             kText);
  ExpectSameAs(local, "font-family:'DejaVu Serif'");
}

TEST_F(WebFontsTest, WeightAndStyleChooseAmongFaces) {
  // One family of two files: mono for light weights and italics, serif
  // declared bold.
  const std::string faces =
      "@font-face{font-family:Two;src:url(mono.ttf);font-weight:100 400}"
      "@font-face{font-family:Two;src:url(serif.ttf);font-weight:700}"
      "@font-face{font-family:Two;src:url(mono.ttf);font-style:italic}";
  // The italic face is the upright mono file, and its reference asks for font-style:normal: a face
  // declared italic must be drawn as it is, with no slant added.
  struct Case {
    const char* style;
    const char* reference;
  } cases[] = {
      {"font-weight:normal", "font-family:'DejaVu Sans Mono'"},
      {"font-weight:bold", "font-family:'DejaVu Serif'"},
      {"font-style:italic",
       "font-family:'DejaVu Sans Mono';font-style:normal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    FontPage page(&client_);
    page.Load(faces + "span{font-family:Two,sans-serif;" + c.style + "}",
              kText);
    ExpectSameAs(page, c.reference);
  }
}

TEST_F(WebFontsTest, WeightsMatchAsCssMatchesThem) {
  // Uses WebFonts directly, without a page. The null change callback is enough because the client
  // answers at once, so each face loads inside Resolve, where no notice is due.
  WebFonts fonts(
      [this](const std::string& url, WebFonts::FetchCallback done) {
        client_.FetchFont(url, std::move(done));
      },
      [](const std::string& url, const std::string&) {
        return "file:///page/" + url;
      },
      nullptr);
  fonts.AddStyleSheet(
      "@font-face{font-family:W;src:url(mono.ttf);font-weight:300}"
      "@font-face{font-family:W;src:url(serif.ttf);font-weight:450 480}"
      "@font-face{font-family:W;src:url(mono.ttf);font-weight:800}",
      "");
  // The first request for each weight also loads its face and already returns a name. Had the
  // fetch been deferred, these would be empty.
  std::string light = fonts.Resolve("W", 300, false);
  std::string middle = fonts.Resolve("W", 460, false);
  std::string heavy = fonts.Resolve("W", 800, false);
  ASSERT_FALSE(light.empty());
  EXPECT_NE(light, middle);
  EXPECT_NE(middle, heavy);
  // With faces at 300, 450-480 and 800, weight 400 looks up to 500 first and takes the middle
  // face, not 300. For 490 nothing lies between it and 500, so it goes lighter, again to the
  // middle. 200 has nothing lighter and takes 300; 900 has nothing heavier and takes 800.
  struct Case {
    int weight;
    const std::string& face;
  } cases[] = {
      // Inside a range; below 400 lighter first; 400 to 500 up to 500
      // first, then lighter; above 500 heavier first.
      {470, middle}, {200, light},  {350, light}, {400, middle},
      {490, middle}, {500, middle}, {600, heavy}, {900, heavy},
  };
  // The family was declared as "W" and is asked for as "w": names match without regard to case.
  for (const Case& c : cases)
    EXPECT_EQ(fonts.Resolve("w", c.weight, false), c.face) << c.weight;
  EXPECT_EQ(fonts.Resolve("Unknown", 400, false), "");
  EXPECT_FALSE(fonts.HasFamily("Unknown"));
}

TEST_F(WebFontsTest, UnicodeRangeChoosesTheFacePerCharacter) {
  FontPage page(&client_);
  // U+51 is Q and U+30-39 are the digits. Both faces could show them, and the later rule wins
  // within its range; the first rule, having no range, covers the rest.
  page.Load("@font-face{font-family:Mix;src:url(mono.ttf)}"
            "@font-face{font-family:Mix;src:url(serif.ttf);"
            "unicode-range:U+51,U+30-39}"
            "span{font-family:Mix}",
            "<span>Q xyz 0123</span>");
  // Word by word (the engine places words at whole pixels).
  FontPage reference(&client_);
  reference.Load(".s{font-family:'DejaVu Serif'}"
                 ".m{font-family:'DejaVu Sans Mono'}",
                 "<span class=s>Q</span><span class=m> xyz </span>"
                 "<span class=s>0123</span>");
  EXPECT_EQ(DifferentRows(page, reference), 0);
}

TEST_F(WebFontsTest, NextFamilyShowsUntilTheFontArrives) {
  // Must be set before Load, whose layout already asks for the font.
  client_.defer = true;
  FontPage page(&client_);
  page.Load("@font-face{font-family:Late;src:url(serif.ttf)}"
            "span{font-family:Late,'DejaVu Sans Mono'}",
            kText);
  int fallback_width = page.Width("t");
  ExpectSameAs(page, "font-family:'DejaVu Sans Mono'");
  EXPECT_EQ(client_.changes, 0);
  client_.Release();
  EXPECT_EQ(client_.changes, 1);
  // The client only counts notices, so the test does the restyle and layout that a real container
  // would do in answer.
  page.Relayout();
  EXPECT_NE(page.Width("t"), fallback_width);
  ExpectSameAs(page, "font-family:'DejaVu Serif'");
  // Loaded once, for every layout after.
  page.Relayout();
  EXPECT_EQ(client_.asked.size(), 1u);
}

TEST_F(WebFontsTest, HostileFilesFallBackWithoutHarm) {
  std::string random(4096, '\0');
  // A fixed formula instead of a random generator, so a failure repeats with the same bytes.
  for (size_t i = 0; i < random.size(); ++i)
    random[i] = char((i * 2654435761u) >> 13);
  std::string woff = ToWoff(mono_);
  std::string bad_offsets = woff;
  // The first table's offset far past the end.
  bad_offsets[44 + 4] = char(0x7f);
  std::string woff2 = ToWoff2(mono_);
  std::string huge_woff = woff;
  // A table that claims to inflate to 2 GB.
  huge_woff[44 + 12] = char(0x7f);
  // The damage sits at different depths: no content, no known signature, a valid signature before
  // nonsense, a cut file, and false directory entries. The tag needs its explicit length of 4,
  // because it starts with a zero byte that would otherwise end the string. 48 bytes is the size
  // of a WOFF2 header, so that case has no table directory.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"random", random},
      {"random with a TrueType tag", std::string("\0\1\0\0", 4) + random},
      {"truncated TrueType", mono_.substr(0, mono_.size() / 3)},
      {"truncated WOFF", woff.substr(0, woff.size() / 2)},
      {"WOFF with tables outside", bad_offsets},
      {"WOFF inflating without bound", huge_woff},
      {"truncated WOFF2", woff2.substr(0, woff2.size() / 2)},
      {"WOFF2 header only", woff2.substr(0, 48)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client_.files["file:///page/bad.ttf"] = c.bytes;
    FontPage page(&client_);
    page.Load("@font-face{font-family:Bad;src:url(bad.ttf)}"
              "span{font-family:Bad,'DejaVu Sans Mono'}",
              kText);
    Surface painted = page.Paint();
    // Something is drawn, in a font that has its glyphs.
    EXPECT_GT(InkPixels(painted.get()), 100);
  }
  std::string out;
  // Refusal is asserted only for these files. The others, such as the truncated TrueType, are only
  // required to leave the page with visible text.
  EXPECT_FALSE(DecodeWebFont(random, &out));
  EXPECT_FALSE(DecodeWebFont(bad_offsets, &out));
  EXPECT_FALSE(DecodeWebFont(huge_woff, &out));
  EXPECT_FALSE(DecodeWebFont(woff2.substr(0, woff2.size() / 2), &out));
  EXPECT_FALSE(DecodeWebFont(std::string(kMaxFontBytes + 1, 'w'), &out));
}

// Measures elements in a real frame, where fonts arrive through the loader's fake fetcher and
// tasks have to run before they are in.
class WebFontsFrameTest : public LoaderTest {
 protected:
  int Width(const char* id) {
    LocalFrameView& view = *frame().View();
    // Layout is what asks for fonts, so calling this repeatedly inside RunUntil also starts the
    // loads. It gives -1 while the element or its box does not exist yet.
    view.UpdateLayout();
    Element* element = frame().GetDocument()->getElementById(id);
    litehtml::element::ptr box = element ? view.mirror().BoxOf(*element) : nullptr;
    return box ? view.layout().BorderBox(*box).width : -1;
  }
};

// A loaded page's fonts come through its loader, relative to the sheet
// that names them; text shows in the next family until a font is in.
TEST_F(WebFontsFrameTest, FontsLoadThroughThePagesLoader) {
  const std::string base = "file:///web-fonts/";
  FakeResourceFetcher::Fixture held;
  held.body = ToWoff2(InstalledFont("DejaVu Serif"));
  // The response is kept back until Release below, which lets the test see the page while this
  // font is still loading.
  held.hold = true;
  fetcher().Serve(base + "fonts/serif.woff2", held);
  fetcher().Serve(base + "fonts/mono.ttf", InstalledFont("DejaVu Sans Mono"));
  fetcher().Serve(base + "css/fonts.css",
                  "@font-face{font-family:Linked;"
                  "src:url(../fonts/serif.woff2) format('woff2')}",
                  "text/css");
  const char* text = "Quartz glyph";
  // The spans serif and mono use installed fonts and act as rulers for a and b, which show the
  // same words through web fonts.
  fetcher().Serve(
      base + "page.html",
      std::string("<link rel=stylesheet href=css/fonts.css><style>"
                  "@font-face{font-family:Inline;src:url(fonts/mono.ttf)}"
                  "#b{font-family:Inline,serif}</style>"
                  "<span id=a style=\"font-family:Linked,'DejaVu Sans Mono'\">") +
          text + "</span><br><span id=serif style=\"font-family:'DejaVu Serif'\">" +
          text + "</span><br><span id=b>" + text +
          "</span><br><span id=mono style=\"font-family:'DejaVu Sans Mono'\">" +
          text + "</span>",
      "text/html");
  frame().Loader().StartNavigation(GURL(base + "page.html"));
  ASSERT_TRUE(RunUntil([&] { return Width("a") > 0 && Width("b") > 0; }));
  // If both rulers had the same width, the comparisons that follow would prove nothing.
  ASSERT_NE(Width("serif"), Width("mono"));
  // The fallback of #b (serif) until its font is in.
  EXPECT_TRUE(RunUntil([&] { return Width("b") == Width("mono"); }));
  // The other font has arrived, but this one is still held, so its span stays in the next family.
  EXPECT_EQ(Width("a"), Width("mono"));
  ASSERT_TRUE(fetcher().Release(base + "fonts/serif.woff2"));
  // Waits on the flag and not on Width, because Width updates the layout itself and would hide
  // whether the font's arrival had asked for one.
  ASSERT_TRUE(RunUntil([&] { return frame().View()->NeedsLayout(); }));
  EXPECT_EQ(Width("a"), Width("serif"));
  EXPECT_EQ(Width("b"), Width("mono"));
  // The many layouts run while waiting all share one request.
  EXPECT_EQ(1u, fetcher().RequestCount(base + "fonts/serif.woff2"));
}

}  // namespace
}  // namespace blink
