/*
 * Keeps a stack of open cairo structure tags while pages are painted, and adds the figures'
 * alternative texts to the finished PDF. Open turns an element into a role, pushes its tag and
 * returns the depth that CloseTo later unwinds to; Push and Pop keep the stack and cairo's tags in
 * step. The active instance is found through a thread-local pointer, which the constructor sets
 * and the destructor puts back. AddFigureAlts runs afterwards on the PDF's bytes and matches texts
 * to figures by their order alone.
 */
#include "blink/renderer/core/layout/pdf_structure.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace blink {

namespace {

thread_local PdfStructure* g_current = nullptr;

// The structure type of a box, or null for boxes whose content belongs
// to the structure element around them.
const char* RoleOf(const litehtml::element& el) {
  const char* tag = el.get_tagName();
  if (!tag || !*tag) return nullptr;
  static const struct {
    const char* tag;
    const char* role;
  } kRoles[] = {
      {"h1", "H1"},     {"h2", "H2"},       {"h3", "H3"},
      {"h4", "H4"},     {"h5", "H5"},       {"h6", "H6"},
      {"p", "P"},       {"ul", "L"},        {"ol", "L"},
      {"li", "LI"},     {"table", "Table"}, {"td", "TD"},
      {"th", "TH"},     {"img", "Figure"},  {"blockquote", "BlockQuote"},
      {"caption", "Caption"}, {"figcaption", "Caption"},
  };
  for (const auto& r : kRoles) {
    if (!strcasecmp(tag, r.tag)) return r.role;
  }
  return nullptr;
}

// A PDF text string of UTF-8 `text`: UTF-16BE in hex with its mark.
std::string PdfTextString(const std::string& text) {
  std::string out = "<FEFF";
  auto unit = [&out](unsigned u) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", u & 0xffff);
    out += hex;
  };
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A byte that starts no sequence, or a sequence cut off by the end of the text, keeps this
    // default: one U+FFFD for one byte.
    unsigned cp = 0xfffd;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 6 && i + 1 < text.size()) {
      cp = ((c & 0x1f) << 6) | (text[i + 1] & 0x3f);
      len = 2;
    } else if ((c >> 4) == 14 && i + 2 < text.size()) {
      cp = ((c & 0x0f) << 12) | ((text[i + 1] & 0x3f) << 6) | (text[i + 2] & 0x3f);
      len = 3;
    } else if ((c >> 3) == 30 && i + 3 < text.size()) {
      cp = ((c & 0x07) << 18) | ((text[i + 1] & 0x3f) << 12) |
           ((text[i + 2] & 0x3f) << 6) | (text[i + 3] & 0x3f);
      len = 4;
    }
    i += len;
    if (cp >= 0x10000 && cp <= 0x10ffff) {
      // Above 16 bits a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, which gives D83D
      // and DE00.
      cp -= 0x10000;
      unit(0xd800 + (cp >> 10));
      unit(0xdc00 + (cp & 0x3ff));
    } else {
      unit(cp);
    }
  }
  return out + ">";
}

}  // namespace

PdfStructure::PdfStructure(cairo_t* cr) : cr_(cr), outer_(g_current) {
  g_current = this;
  Push("Document", nullptr);
}

PdfStructure::~PdfStructure() {
  // This ends "Document" too, so the cairo context must still be alive here.
  CloseTo(0);
  g_current = outer_;
}

// static
PdfStructure* PdfStructure::Current() { return g_current; }

void PdfStructure::Push(const char* name, const litehtml::element* el) {
  // The stack stores the pointer, not a copy, so a name must outlive its tag; string literals do.
  cairo_tag_begin(cr_, name, "");
  open_.push_back({name, el});
}

void PdfStructure::Pop() {
  cairo_tag_end(cr_, open_.back().name);
  open_.pop_back();
}

int PdfStructure::Open(const litehtml::element& el, bool box) {
  if (paused_) return -1;
  const char* role = RoleOf(el);
  if (!role) return -1;
  const bool figure = !std::strcmp(role, "Figure");
  // Images are tagged around their box and the other roles around their content; a call for the
  // wrong one opens nothing.
  if (figure != box) return -1;
  if (figure) {
    const char* alt = el.get_attr("alt");
    // An empty alternative marks an image as decoration.
    if (alt && !*alt) return -1;
    // A missing alt is stored as an empty text, which keeps one entry per Figure tag;
    // AddFigureAlts counts on that.
    alts_.push_back(alt ? alt : "");
  }
  if (!std::strcmp(role, "TD") || !std::strcmp(role, "TH")) {
    // Tables paint their cells, not their rows: a row's tag stays open
    // over its cells until a cell of another row (or the table's end).
    const litehtml::element* row = el.parent().get();
    if (!open_.empty() && !std::strcmp(open_.back().name, "TR") &&
        open_.back().el != row)
      Pop();
    if (open_.empty() || std::strcmp(open_.back().name, "TR"))
      Push("TR", row);
  }
  // Taken after the row's push, so closing the cell leaves TR open for the next cell; closing the
  // table ends it.
  const int depth = static_cast<int>(open_.size());
  Push(role, &el);
  // A list item puts two tags on the stack, and CloseTo with the depth above ends both.
  if (!std::strcmp(role, "LI")) Push("LBody", &el);
  return depth;
}

bool PdfStructure::Meets(litehtml::element& el, int x, int y,
                         const litehtml::position& clip) const {
  // The position is that of the content box, so padding and borders are added on each side before
  // the test.
  const litehtml::position& pos = el.get_position();
  litehtml::position border(
      x + pos.x - el.padding_left() - el.border_left(),
      y + pos.y - el.padding_top() - el.border_top(),
      pos.width + el.padding_left() + el.padding_right() + el.border_left() +
          el.border_right(),
      pos.height + el.padding_top() + el.padding_bottom() + el.border_top() +
          el.border_bottom());
  // Boxes that only touch the page (ending where it begins) are not on it.
  return border.left() < clip.right() && border.right() > clip.left() &&
         border.top() < clip.bottom() && border.bottom() > clip.top();
}

void PdfStructure::CloseTo(int depth) {
  while (static_cast<int>(open_.size()) > depth) Pop();
}

std::string AddFigureAlts(const std::string& pdf,
                          const std::vector<std::string>& alts) {
  static const char kFigure[] = "/S /Figure\n";
  struct Insert {
    size_t at;
    std::string text;
  };
  std::vector<Insert> inserts;
  size_t at = 0;
  for (const std::string& alt : alts) {
    // The search goes on from the last match, so the nth text meets the nth figure. With fewer
    // figures than texts the pairing is unknown and the PDF is returned as it was.
    at = pdf.find(kFigure, at);
    if (at == std::string::npos) return pdf;
    at += sizeof kFigure - 1;
    if (!alt.empty()) inserts.push_back({at, "   /Alt " + PdfTextString(alt) + "\n"});
  }
  if (inserts.empty()) return pdf;
  // The cross-reference table gives every object's offset: they move.
  const size_t start = pdf.rfind("startxref\n");
  if (start == std::string::npos) return pdf;
  const size_t xref = std::strtoul(pdf.c_str() + start + 10, nullptr, 10);
  // The insertions must all lie before the table, and a plain "xref" table must stand at the given
  // offset.
  if (xref <= inserts.back().at || pdf.compare(xref, 5, "xref\n") != 0) return pdf;
  // An object moves by the insertions in front of it: with 30 bytes added at 500 and 20 at 900,
  // offset 480 stays, 700 becomes 730 and 1000 becomes 1050.
  auto shift = [&inserts](size_t offset) {
    size_t by = 0;
    for (const Insert& i : inserts) {
      if (i.at < offset) by += i.text.size();
    }
    return by;
  };
  std::string out;
  out.reserve(pdf.size() + 64 * inserts.size());
  size_t from = 0;
  for (const Insert& i : inserts) {
    out.append(pdf, from, i.at - from);
    out += i.text;
    from = i.at;
  }
  out.append(pdf, from, xref - from);
  // "xref", then "first count" and count entries of 20 bytes.
  size_t pos = xref + 5;
  unsigned first = 0, count = 0;
  int used = 0;
  if (std::sscanf(pdf.c_str() + pos, "%u %u\n%n", &first, &count, &used) != 2 || used <= 0)
    return pdf;
  const size_t entries = pos + used;
  if (entries + 20ul * count > start) return pdf;
  out.append(pdf, xref, entries - xref);
  for (unsigned e = 0; e < count; ++e) {
    std::string entry = pdf.substr(entries + 20ul * e, 20);
    // Ten digits of offset, a space, five of generation and a space put the type at index 17; 'n'
    // marks an object in use, whose offset has to move.
    if (entry.size() == 20 && entry[17] == 'n') {
      const size_t offset = std::strtoul(entry.c_str(), nullptr, 10);
      char number[16];
      // Padded to ten digits, so that the entry keeps its 20 bytes.
      std::snprintf(number, sizeof number, "%010zu", offset + shift(offset));
      entry.replace(0, 10, number);
    }
    out += entry;
  }
  const size_t tail = entries + 20ul * count;
  out.append(pdf, tail, start - tail);
  out += "startxref\n" + std::to_string(xref + shift(xref)) + "\n%%EOF\n";
  return out;
}

}  // namespace blink
