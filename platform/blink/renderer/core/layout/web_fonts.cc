/*
 * Turns @font-face rules and script-made faces into fonts that fontconfig can match. Style sheet
 * text is parsed into rules, each rule gets a face in the registry, and a face's bytes are read or
 * fetched only once text resolves to it or a script asks for it. The bytes are decoded to plain
 * sfnt data and registered under a generated family name, which is what resolving the page's
 * family returns. A source that fails to arrive, decode or register gives way to the next one. The
 * registration limits and the generation count are shared by the whole process, while faces and
 * their callbacks belong to one WebFonts object.
 */
#include "blink/renderer/core/layout/web_fonts.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <sys/mman.h>
#include <unistd.h>
#include <woff2/decode.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <tuple>

#include "base/functional/bind.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "blink/renderer/core/layout/css_values.h"
#include "blink/renderer/platform/loader/fetch/resource_memory.h"

namespace blink {

namespace {

// What one process keeps of web fonts: each face stays registered until
// the process ends (fontconfig cannot drop one application font).
constexpr int kMaxRegisteredFaces = 1024;
// 512 MiB of decoded sfnt data, summed over the faces registered so far.
constexpr size_t kMaxRegisteredBytes = 512u << 20;
constexpr size_t kMaxWoffTables = 1024;

// Font files are big-endian: the bytes 77 4F 46 46 read as 0x774F4646. The caller makes sure that
// `at + 4` lies within `s`.
uint32_t ReadU32(std::string_view s, size_t at) {
  auto b = [&](size_t i) { return static_cast<uint32_t>(uint8_t(s[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

uint16_t ReadU16(std::string_view s, size_t at) {
  return static_cast<uint16_t>(uint8_t(s[at]) << 8 | uint8_t(s[at + 1]));
}

// Overwrites bytes that are already there, so the string must have been sized beforehand.
void PutU32(std::string& s, size_t at, uint32_t v) {
  s[at] = char(v >> 24);
  s[at + 1] = char(v >> 16);
  s[at + 2] = char(v >> 8);
  s[at + 3] = char(v);
}

void PutU16(std::string& s, size_t at, uint16_t v) {
  s[at] = char(v >> 8);
  s[at + 1] = char(v);
}

// WOFF 1.0: the sfnt's tables, each zlib-compressed or stored.
bool DecodeWoff(std::string_view in, std::string* out) {
  // Sizes of the WOFF header and of one table directory entry. The sfnt written below has a
  // 12-byte header and 16 bytes per table record instead.
  constexpr size_t kHeader = 44, kEntry = 20;
  if (in.size() < kHeader) return false;
  uint32_t flavor = ReadU32(in, 4);
  uint16_t count = ReadU16(in, 12);
  if (count == 0 || count > kMaxWoffTables ||
      kHeader + size_t(count) * kEntry > in.size())
    return false;
  struct Table {
    uint32_t tag, offset, comp_length, orig_length, checksum;
  };
  std::vector<Table> tables;
  // Adds up the size of the finished sfnt from the directory alone, so an oversized font is turned
  // down before anything is inflated. The sum is 64-bit, as the 32-bit lengths of many tables
  // could wrap a smaller one.
  uint64_t total = 12 + 16ull * count;
  for (size_t i = 0; i < count; ++i) {
    size_t at = kHeader + i * kEntry;
    Table t{ReadU32(in, at), ReadU32(in, at + 4), ReadU32(in, at + 8),
            ReadU32(in, at + 12), ReadU32(in, at + 16)};
    // The sum is widened to 64 bits so that a large offset plus length cannot wrap around and
    // pass. A table stored longer than its original length is malformed.
    if (uint64_t(t.offset) + t.comp_length > in.size() ||
        t.comp_length > t.orig_length)
      return false;
    // Tables start on 4-byte boundaries, so each length is rounded up: 5 bytes take 8.
    total += (uint64_t(t.orig_length) + 3) & ~3ull;
    if (total > kMaxFontBytes) return false;
    tables.push_back(t);
  }
  // The sfnt table directory is ordered by tag, which lets readers search it by halves.
  std::sort(tables.begin(), tables.end(),
            [](const Table& a, const Table& b) { return a.tag < b.tag; });
  std::string sfnt(12 + 16 * count, '\0');
  PutU32(sfnt, 0, flavor);
  PutU16(sfnt, 4, count);
  // The search fields of the sfnt header come from the largest power of two not above the table
  // count. With 10 tables, `power` is 8 and `log2` is 3, so the three fields are 128, 3 and 160 -
  // 128 = 32.
  uint16_t power = 1, log2 = 0;
  while (power * 2 <= count) {
    power *= 2;
    ++log2;
  }
  PutU16(sfnt, 6, power * 16);
  PutU16(sfnt, 8, log2);
  PutU16(sfnt, 10, count * 16 - power * 16);
  for (size_t i = 0; i < tables.size(); ++i) {
    const Table& t = tables[i];
    // The table's data goes at the current end of the file, which the padding at the end of each
    // round keeps a multiple of 4.
    size_t at = sfnt.size();
    size_t record = 12 + 16 * i;
    PutU32(sfnt, record, t.tag);
    PutU32(sfnt, record + 4, t.checksum);
    PutU32(sfnt, record + 8, static_cast<uint32_t>(at));
    PutU32(sfnt, record + 12, t.orig_length);
    std::string_view data = in.substr(t.offset, t.comp_length);
    // Equal lengths mark a table stored without compression. Empty tables take this path too, so
    // the inflating branch has at least one byte to write to.
    if (t.comp_length == t.orig_length) {
      sfnt.append(data);
    } else {
      sfnt.resize(at + t.orig_length);
      // zlib takes the room available in `length` and leaves the bytes produced there. A table
      // that inflates to fewer bytes than declared fails the whole font.
      uLongf length = t.orig_length;
      if (uncompress(reinterpret_cast<Bytef*>(&sfnt[at]), &length,
                     reinterpret_cast<const Bytef*>(data.data()),
                     data.size()) != Z_OK ||
          length != t.orig_length)
        return false;
    }
    sfnt.resize((sfnt.size() + 3) & ~size_t(3), '\0');
  }
  *out = std::move(sfnt);
  return true;
}

bool DecodeWoff2(std::string_view in, std::string* out) {
  const auto* data = reinterpret_cast<const uint8_t*>(in.data());
  // The size comes from the file's own header and serves to allocate the buffer. The writer gets
  // its own cap, and the string is cut afterwards to what was really written.
  size_t size = woff2::ComputeWOFF2FinalSize(data, in.size());
  if (size == 0 || size > kMaxFontBytes) return false;
  std::string sfnt(size, '\0');
  woff2::WOFF2StringOut writer(&sfnt);
  writer.SetMaxSize(kMaxFontBytes);
  if (!woff2::ConvertWOFF2ToTTF(data, in.size(), &writer)) return false;
  sfnt.resize(writer.Size());
  *out = std::move(sfnt);
  return true;
}

// --- Parsing ---------------------------------------------------------------

bool IsBlank(char c) { return base::IsAsciiWhitespace(c); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// `s` without its comments (strings kept as they are).
std::string StripComments(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"' || c == '\'') {
      // Steps over escaped characters in pairs. That can overshoot the end of an unclosed string,
      // hence the clamp on the next line.
      size_t end = i + 1;
      while (end < s.size() && s[end] != c) end += s[end] == '\\' ? 2 : 1;
      end = std::min(end, s.size() - 1);
      out.append(s.substr(i, end - i + 1));
      i = end;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      // An unclosed comment swallows the rest of the sheet.
      if (end == std::string_view::npos) break;
      out += ' ';
      i = end + 1;
    } else {
      out += c;
    }
  }
  return out;
}

// Removes one matching pair of outer quotes, if there is one, then drops each backslash and keeps
// the character behind it.
std::string Unquote(std::string_view s) {
  s = Trim(s);
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') &&
      s.back() == s.front())
    s = s.substr(1, s.size() - 2);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

// The argument of `name(...)` at the start of `s`; `rest` gets what follows.
bool FunctionArgument(std::string_view s, std::string_view name,
                      std::string* arg, std::string_view* rest) {
  s = Trim(s);
  if (s.size() <= name.size() ||
      !base::EqualsCaseInsensitiveASCII(s.substr(0, name.size()), name) ||
      s[name.size()] != '(')
    return false;
  // Looks for the closing parenthesis outside quotes. For `url("a)b.woff") format("woff")` the
  // argument is `a)b.woff` and `rest` starts at the space before `format`. On failure neither
  // output is touched.
  size_t close = std::string_view::npos;
  char quote = 0;
  for (size_t i = name.size() + 1; i < s.size(); ++i) {
    if (quote) {
      if (s[i] == '\\') ++i;
      else if (s[i] == quote) quote = 0;
    } else if (s[i] == '"' || s[i] == '\'') {
      quote = s[i];
    } else if (s[i] == ')') {
      close = i;
      break;
    }
  }
  if (close == std::string_view::npos) return false;
  *arg = Unquote(s.substr(name.size() + 1, close - name.size() - 1));
  *rest = s.substr(close + 1);
  return true;
}

bool SupportedFormat(const std::string& format) {
  static const char* const kFormats[] = {
      "truetype", "opentype", "woff", "woff2", "collection",
      "truetype-variations", "opentype-variations", "woff-variations",
      "woff2-variations"};
  // A source without format() is accepted; its bytes decide later, in DecodeWebFont().
  if (format.empty()) return true;
  for (const char* f : kFormats)
    if (format == f) return true;
  return false;
}

// Keeps the sources in the order written, which is the order TrySource() tries them in. Entries
// that are neither url() nor local() are dropped without affecting the others.
std::vector<FontFaceRule::Source> ParseSources(std::string_view value) {
  std::vector<FontFaceRule::Source> sources;
  for (std::string_view item : SplitCssTopLevel(value, ',')) {
    FontFaceRule::Source source;
    std::string arg;
    std::string_view rest;
    if (FunctionArgument(item, "url", &arg, &rest)) {
      source.url = arg;
      std::string format;
      std::string_view after;
      if (FunctionArgument(rest, "format", &format, &after)) {
        source.format = base::ToLowerASCII(format);
        rest = after;
      }
      // A tech() we do not know is no reason to skip a font we can read.
      if (source.url.empty() || !SupportedFormat(source.format)) continue;
    } else if (FunctionArgument(item, "local", &arg, &rest)) {
      source.local = arg;
      if (source.local.empty()) continue;
    } else {
      continue;
    }
    sources.push_back(std::move(source));
  }
  return sources;
}

bool ParseWeight(std::string_view word, int* weight) {
  word = Trim(word);
  if (base::EqualsCaseInsensitiveASCII(word, "normal")) {
    *weight = 400;
  } else if (base::EqualsCaseInsensitiveASCII(word, "bold")) {
    *weight = 700;
  } else {
    std::string s(word);
    char* end = nullptr;
    // The GLib parser ignores the locale, so a decimal point works everywhere. Trailing text such
    // as `400px` fails through `*end`, and the negated range test also turns down NaN. Fractions
    // are cut: 450.7 gives 450.
    double v = g_ascii_strtod(s.c_str(), &end);
    if (s.empty() || *end || !(v >= 1 && v <= 1000)) return false;
    *weight = static_cast<int>(v);
  }
  return true;
}

// Reads the descriptors in order, so a later one overrides an earlier one of the same name. A
// weight or unicode range that does not parse leaves the rule's value as it was, and unknown
// descriptors are ignored.
void ParseFontFaceBlock(std::string_view body, FontFaceRule* rule) {
  for (std::string_view declaration : SplitCssTopLevel(body, ';')) {
    size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name = base::ToLowerASCII(Trim(declaration.substr(0, colon)));
    std::string_view value = Trim(declaration.substr(colon + 1));
    if (name == "font-family") {
      rule->family = Unquote(value);
    } else if (name == "src") {
      rule->sources = ParseSources(value);
    } else if (name == "font-weight") {
      ParseFontWeightRange(value, &rule->weight_min, &rule->weight_max);
    } else if (name == "font-style") {
      std::string style = base::ToLowerASCII(value);
      // Only the beginning is compared, so `oblique 10deg` counts as oblique and its angle is
      // ignored.
      if (style.rfind("italic", 0) == 0)
        rule->style = FontFaceRule::Style::kItalic;
      else if (style.rfind("oblique", 0) == 0)
        rule->style = FontFaceRule::Style::kOblique;
      else
        rule->style = FontFaceRule::Style::kNormal;
    } else if (name == "unicode-range") {
      std::vector<std::pair<uint32_t, uint32_t>> ranges;
      if (ParseUnicodeRange(value, &ranges)) rule->unicode_ranges = ranges;
    } else if (name == "font-display") {
      rule->display = base::ToLowerASCII(value);
    }
  }
}

// --- Registration ----------------------------------------------------------

std::atomic<int> g_generation{0};

// Guards the counters in RegisterFace() and its editing of fontconfig's application font set.
std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

// The installed font whose full or PostScript name is `name`, as bytes.
bool ReadLocalFont(const std::string& name, std::string* bytes) {
  FcConfig* config = FcConfigGetCurrent();
  // The full name is tried first, then the PostScript name. Faces registered by RegisterFace()
  // have both properties removed, so local() does not find another page's web font here.
  for (const char* property : {FC_FULLNAME, FC_POSTSCRIPT_NAME}) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, property,
                       reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    FcFontSet* found = FcFontList(config, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    bool ok = false;
    FcChar8* file = nullptr;
    if (found && found->nfont > 0 &&
        FcPatternGetString(found->fonts[0], FC_FILE, 0, &file) ==
            FcResultMatch) {
      gchar* contents = nullptr;
      gsize length = 0;
      // `file` points into `found`, so the file has to be read before the font set is destroyed.
      if (g_file_get_contents(reinterpret_cast<const char*>(file), &contents,
                              &length, nullptr)) {
        ok = length <= kMaxFontBytes;
        if (ok) bytes->assign(contents, length);
        g_free(contents);
      }
    }
    if (found) FcFontSetDestroy(found);
    if (ok) return true;
  }
  return false;
}

// Converts the CSS scale to fontconfig's own, where 400 becomes 80 and 700 becomes 200.
double FcWeightOf(int css_weight) {
  return FcWeightFromOpenTypeDouble(std::clamp(css_weight, 1, 1000));
}

// Hands `sfnt` to fontconfig as a face of the family this returns (empty
// when fontconfig cannot read it).
std::string RegisterFace(const std::string& sfnt, const FontFaceRule& rule) {
  static std::atomic<int> serial{0};
  static int registered = 0;
  static size_t registered_bytes = 0;
  // Held to the end of the method: checking the limits, adding the file and finding its patterns
  // in the shared font set have to happen as one step.
  std::lock_guard<std::mutex> hold(RegistryLock());
  if (registered >= kMaxRegisteredFaces ||
      registered_bytes + sfnt.size() > kMaxRegisteredBytes)
    return std::string();
  // An anonymous file in memory stands for the face: fontconfig, FreeType,
  // cairo and HarfBuzz all open fonts by path.
  int fd = memfd_create("web-font", MFD_CLOEXEC);
  if (fd < 0) return std::string();
  size_t written = 0;
  // write() may take only part of the data, so the loop goes on from where it stopped.
  while (written < sfnt.size()) {
    ssize_t n = write(fd, sfnt.data() + written, sfnt.size() - written);
    if (n <= 0) {
      close(fd);
      return std::string();
    }
    written += static_cast<size_t>(n);
  }
  // The path is valid only while the descriptor is open. Each failure below closes it, while
  // success leaves it open on purpose, since the face is opened through this path for as long as
  // it is registered.
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  FcConfig* config = FcConfigGetCurrent();
  if (!FcConfigAppFontAddFile(config,
                              reinterpret_cast<const FcChar8*>(path.c_str()))) {
    close(fd);
    return std::string();
  }
  // The file's first face stands for the rule; other faces of a collection
  // and the named instances of a variable font go.
  FcFontSet* fonts = FcConfigGetFonts(config, FcSetApplication);
  FcPattern* pattern = nullptr;
  for (int i = 0; fonts && i < fonts->nfont;) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) !=
            FcResultMatch ||
        path != reinterpret_cast<const char*>(file)) {
      ++i;
      continue;
    }
    if (!pattern) {
      pattern = fonts->fonts[i++];
      continue;
    }
    // Takes the pattern out and closes the gap without advancing `i`, as the next one has moved
    // into its slot. With 4 patterns and `i` at 1, two pointers move and 3 patterns remain.
    FcPatternDestroy(fonts->fonts[i]);
    std::memmove(&fonts->fonts[i], &fonts->fonts[i + 1],
                 sizeof(FcPattern*) * (fonts->nfont - i - 1));
    --fonts->nfont;
  }
  if (!pattern) {
    close(fd);
    return std::string();
  }
  // The serial number makes each name unique in the process, so two pages that use the same family
  // name never get each other's font.
  std::string family = "kestrune-web-font-" + std::to_string(++serial);
  // The page names it; what the file calls itself stays out of matching.
  for (const char* property :
       {FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG, FC_FULLNAME,
        FC_FULLNAMELANG, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT})
    FcPatternDel(pattern, property);
  FcPatternAddString(pattern, FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(family.c_str()));
  // A single weight is stored as a number and a span as a range, which lets fontconfig pick a
  // variable font's weight within it. The pattern keeps its own copy, so the range is destroyed
  // right away.
  if (rule.weight_min == rule.weight_max) {
    FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightOf(rule.weight_min));
  } else {
    FcRange* range = FcRangeCreateDouble(FcWeightOf(rule.weight_min),
                                         FcWeightOf(rule.weight_max));
    FcPatternAddRange(pattern, FC_WEIGHT, range);
    FcRangeDestroy(range);
  }
  FcPatternAddInteger(pattern, FC_SLANT,
                      rule.style == FontFaceRule::Style::kItalic ? FC_SLANT_ITALIC
                      : rule.style == FontFaceRule::Style::kOblique
                          ? FC_SLANT_OBLIQUE
                          : FC_SLANT_ROMAN);
  FcCharSet* own = nullptr;
  if (!rule.unicode_ranges.empty() &&
      FcPatternGetCharSet(pattern, FC_CHARSET, 0, &own) == FcResultMatch) {
    // What the font has of the ranges (walking the font's characters, not
    // the ranges, which may span every code point).
    FcCharSet* kept = FcCharSetCreate();
    FcChar32 map[FC_CHARSET_MAP_SIZE];
    FcChar32 next = 0;
    // Each page covers a run of code points as a bitmap of 32-bit words. With page 0x400, word 1
    // and bit 4, the character is 0x400 + 32 + 4 = 0x424.
    for (FcChar32 page = FcCharSetFirstPage(own, map, &next);
         page != FC_CHARSET_DONE; page = FcCharSetNextPage(own, map, &next)) {
      for (int word = 0; word < FC_CHARSET_MAP_SIZE; ++word) {
        for (int bit = 0; map[word] && bit < 32; ++bit) {
          if (!(map[word] & (1u << bit))) continue;
          FcChar32 c = page + word * 32 + bit;
          for (const auto& [first, last] : rule.unicode_ranges) {
            if (c >= first && c <= last) {
              FcCharSetAddChar(kept, c);
              break;
            }
          }
        }
      }
    }
    // `own` belongs to the property deleted here, so it must not be used after this line; that is
    // why the kept characters are collected first. If no range matches, the face ends up covering
    // no characters.
    FcPatternDel(pattern, FC_CHARSET);
    FcPatternAddCharSet(pattern, FC_CHARSET, kept);
    FcCharSetDestroy(kept);
  }
  ++registered;
  registered_bytes += sfnt.size();
  // Raised only once the pattern is complete, so a reader that sees the new number finds the face
  // under its final family and weight.
  ++g_generation;
  return family;
}

}  // namespace

int WebFontGeneration() { return g_generation.load(); }

// Accepts one weight or two in either order: `700 400` gives 400 to 700. The outputs change only
// when the whole value is valid.
bool ParseFontWeightRange(std::string_view value, int* min, int* max) {
  std::vector<std::string> words = base::SplitString(
      value, " \t\r\n", base::TRIM_WHITESPACE, base::SPLIT_WANT_NONEMPTY);
  int a = 0, b = 0;
  if (words.size() == 1 && ParseWeight(words[0], &a)) {
    *min = *max = a;
    return true;
  }
  if (words.size() == 2 && ParseWeight(words[0], &a) &&
      ParseWeight(words[1], &b)) {
    *min = std::min(a, b);
    *max = std::max(a, b);
    return true;
  }
  return false;
}

bool ParseUnicodeRange(std::string_view value,
                       std::vector<std::pair<uint32_t, uint32_t>>* ranges) {
  // Cleared at once, so a failed parse leaves the list empty. Malformed items are skipped one by
  // one, and the result is true if at least one range remains.
  ranges->clear();
  for (std::string_view item : SplitCssTopLevel(value, ',')) {
    item = Trim(item);
    if (item.size() < 3 || (item[0] != 'U' && item[0] != 'u') || item[1] != '+')
      continue;
    item.remove_prefix(2);
    // Six digits at most, so the value stays within 24 bits and cannot overflow.
    auto hex = [](std::string_view s, char wildcard_as, uint32_t* out) {
      if (s.empty() || s.size() > 6) return false;
      uint32_t v = 0;
      for (char c : s) {
        if (c == '?') c = wildcard_as;
        int d = g_ascii_xdigit_value(c);
        if (d < 0) return false;
        v = v * 16 + static_cast<uint32_t>(d);
      }
      *out = v;
      return true;
    };
    uint32_t first = 0, last = 0;
    size_t dash = item.find('-');
    bool ok;
    if (dash != std::string_view::npos) {
      ok = hex(item.substr(0, dash), '0', &first) &&
           hex(item.substr(dash + 1), '0', &last) &&
           item.substr(0, dash).find('?') == std::string_view::npos &&
           item.substr(dash + 1).find('?') == std::string_view::npos;
    } else {
      ok = hex(item, '0', &first) && hex(item, 'F', &last);
    }
    if (!ok || first > last || first > 0x10FFFF) continue;
    ranges->emplace_back(first, std::min<uint32_t>(last, 0x10FFFF));
  }
  return !ranges->empty();
}

std::vector<FontFaceRule> ParseFontFaceRules(std::string_view text) {
  std::vector<FontFaceRule> rules;
  std::string css = StripComments(text);
  constexpr std::string_view kAt = "@font-face";
  size_t i = 0;
  while (i < css.size()) {
    char c = css[i];
    // Strings are jumped over, so `@font-face` inside a `content` value does not start a rule.
    if (c == '"' || c == '\'') {
      size_t end = css.find(c, i + 1);
      i = end == std::string::npos ? css.size() : end + 1;
      continue;
    }
    if (c != '@' || css.size() - i < kAt.size() ||
        !base::EqualsCaseInsensitiveASCII(
            std::string_view(css).substr(i, kAt.size()), kAt)) {
      ++i;
      continue;
    }
    size_t open = i + kAt.size();
    while (open < css.size() && IsBlank(css[open])) ++open;
    // Something other than a block follows, as in `@font-face-x`; scanning goes on from there.
    if (open >= css.size() || css[open] != '{') {
      i = open;
      continue;
    }
    // The block's end, past nested brackets and strings.
    size_t end = open + 1;
    int depth = 1;
    while (end < css.size() && depth > 0) {
      char d = css[end];
      if (d == '"' || d == '\'') {
        size_t close = css.find(d, end + 1);
        end = close == std::string::npos ? css.size() : close + 1;
        continue;
      }
      if (d == '{') ++depth;
      if (d == '}') --depth;
      ++end;
    }
    FontFaceRule rule;
    // `end` lies past the closing brace, which is left out of the body. When the text ran out
    // first, `depth` is not zero and there is no brace to leave out. For `{a:b}` the length is 5 -
    // 0 - 1 - 1 = 3.
    ParseFontFaceBlock(
        std::string_view(css).substr(open + 1, end - open - 1 - (depth == 0)),
        &rule);
    // A rule without a family could not be matched, and one without a usable source could not be
    // loaded.
    if (!rule.family.empty() && !rule.sources.empty())
      rules.push_back(std::move(rule));
    i = end;
  }
  return rules;
}

// Goes by the first four bytes, not by the format() the sheet claimed. The minimum of 12 bytes
// keeps that read in bounds, and `sfnt` is written only on success.
bool DecodeWebFont(std::string_view bytes, std::string* sfnt) {
  if (bytes.size() < 12 || bytes.size() > kMaxFontBytes) return false;
  uint32_t tag = ReadU32(bytes, 0);
  switch (tag) {
    case 0x00010000:  // TrueType
    case 0x74727565:  // 'true'
    case 0x4F54544F:  // 'OTTO'
    case 0x74746366:  // 'ttcf'
      sfnt->assign(bytes);
      return true;
    case 0x774F4646:  // 'wOFF'
      return DecodeWoff(bytes, sfnt);
    case 0x774F4632:  // 'wOF2'
      return DecodeWoff2(bytes, sfnt);
  }
  return false;
}

// --- The registry ----------------------------------------------------------

struct WebFonts::Face {
  enum class State { kUnloaded, kLoading, kLoaded, kFailed };
  FontFaceRule rule;
  // Runs parallel to `rule.sources`, as TrySource() uses one index for both. The entry is empty
  // for a local() source or a URL that did not resolve.
  std::vector<std::string> urls;
  State state = State::kUnloaded;
  std::string fc_family;
  // A script face's bytes, when it was made from them.
  std::optional<std::string> data;
  std::vector<base::OnceCallback<void(bool)>> waiters;
  // A loaded face's file, counted while the face is kept (live while a
  // rule of the document's sheets uses it).
  std::optional<TrackedResourceMemory> memory;
  // Tells those waiting that it loaded or failed.
  void Settle() {
    // The list is moved out first, so a callback may add a waiter without disturbing the loop. The
    // state has to be final before this is called, since it is what the callbacks are told.
    auto waiting = std::move(waiters);
    for (auto& done : waiting) std::move(done).Run(state == State::kLoaded);
  }
};

WebFonts::WebFonts(Fetcher fetch, Resolver resolve,
                   std::function<void()> changed)
    : fetch_(std::move(fetch)),
      resolve_(std::move(resolve)),
      changed_(std::move(changed)) {}

WebFonts::~WebFonts() = default;

// Only the list of rules in use is emptied. The faces stay in `faces_`, so adding the same sheet
// again finds them already loaded instead of fetching and registering them once more.
void WebFonts::ClearRules() {
  for (const std::shared_ptr<Face>& face : active_)
    if (face->memory) face->memory->SetLive(false);
  active_.clear();
}

bool WebFonts::AddStyleSheet(const std::string& css,
                             const std::string& base_url) {
  // A cheap test that spares sheets without the rule the full parse.
  if (base::ToLowerASCII(css).find("@font-face") == std::string::npos)
    return false;
  std::vector<FontFaceRule> rules = ParseFontFaceRules(css);
  for (FontFaceRule& rule : rules) {
    std::vector<std::string> urls;
    // The key holds the family in lower case, the weights, the style, the ranges and the resolved
    // sources. Rules that agree in all of these share one face, even across sheets. The newlines
    // keep neighbouring parts from running together.
    std::string key = base::ToLowerASCII(rule.family) + '\n' +
                      std::to_string(rule.weight_min) + ' ' +
                      std::to_string(rule.weight_max) + ' ' +
                      std::to_string(static_cast<int>(rule.style)) + '\n';
    for (const auto& [first, last] : rule.unicode_ranges)
      key += std::to_string(first) + '-' + std::to_string(last) + ',';
    key += '\n';
    for (const FontFaceRule::Source& source : rule.sources) {
      std::string url = source.url.empty() ? std::string()
                                           : resolve_(source.url, base_url);
      key += url.empty() ? "local:" + source.local : url;
      key += '\n';
      urls.push_back(std::move(url));
    }
    std::shared_ptr<Face>& face = faces_[key];
    if (!face) {
      face = std::make_shared<Face>();
      // Moved only now, since the key and the URLs were built from the rule. The count in `rules`
      // is unchanged by this, so the return value still holds.
      face->rule = std::move(rule);
      face->urls = std::move(urls);
    }
    if (std::find(active_.begin(), active_.end(), face) == active_.end()) {
      active_.push_back(face);
      if (face->memory) face->memory->SetLive(true);
    }
  }
  return !rules.empty();
}

// Tells whether the page declares the family, whatever the state of its faces: one that is
// unloaded or has failed counts too.
bool WebFonts::HasFamily(const std::string& family) const {
  for (const auto* faces : {&active_, &script_added_}) {
    for (const auto& face : *faces) {
      if (base::EqualsCaseInsensitiveASCII(face->rule.family, family))
        return true;
    }
  }
  return false;
}

int WebFonts::CreateScriptFace(FontFaceRule rule,
                               std::optional<std::string> data,
                               const std::string& base_url) {
  // The face gets an id but takes no part in matching until SetScriptFaceAdded(). Unlike sheet
  // rules it is never shared, even with an identical one.
  auto face = std::make_shared<Face>();
  for (const FontFaceRule::Source& source : rule.sources)
    face->urls.push_back(source.url.empty() ? std::string()
                                            : resolve_(source.url, base_url));
  face->rule = std::move(rule);
  face->data = std::move(data);
  int id = next_script_face_++;
  script_faces_[id] = std::move(face);
  return id;
}

void WebFonts::ReleaseScriptFace(int id) {
  // Comes first because it looks the face up by id and reports a change only while the state is
  // still loaded.
  SetScriptFaceAdded(id, false);
  auto found = script_faces_.find(id);
  if (found == script_faces_.end()) return;
  // A load in flight ends without it.
  if (found->second->state == Face::State::kLoading) --loading_;
  found->second->state = Face::State::kFailed;
  found->second->Settle();
  script_faces_.erase(found);
}

WebFonts::FaceStatus WebFonts::ScriptFaceStatus(int id) const {
  auto found = script_faces_.find(id);
  if (found == script_faces_.end()) return FaceStatus::kFailed;
  switch (found->second->state) {
    case Face::State::kUnloaded: return FaceStatus::kUnloaded;
    case Face::State::kLoading: return FaceStatus::kLoading;
    case Face::State::kLoaded: return FaceStatus::kLoaded;
    case Face::State::kFailed: return FaceStatus::kFailed;
  }
  return FaceStatus::kFailed;
}

void WebFonts::LoadScriptFace(int id,
                              base::OnceCallback<void(bool loaded)> done) {
  auto found = script_faces_.find(id);
  if (found == script_faces_.end()) {
    std::move(done).Run(false);
    return;
  }
  // Holds the face for the whole call, since a callback run from Load() may release its id.
  std::shared_ptr<Face> face = found->second;
  if (face->state == Face::State::kLoaded ||
      face->state == Face::State::kFailed) {
    std::move(done).Run(face->state == Face::State::kLoaded);
    return;
  }
  // Queued before Load(), which may settle the face before it returns when the bytes are at hand.
  face->waiters.push_back(std::move(done));
  if (face->state == Face::State::kUnloaded) Load(face);
}

void WebFonts::WatchScriptFace(int id,
                               base::OnceCallback<void(bool loaded)> done) {
  auto found = script_faces_.find(id);
  // Unlike LoadScriptFace(), this starts no load, and for an unknown id `done` is dropped without
  // being run.
  if (found == script_faces_.end()) return;
  Face& face = *found->second;
  if (face.state == Face::State::kLoaded || face.state == Face::State::kFailed)
    std::move(done).Run(face.state == Face::State::kLoaded);
  else
    face.waiters.push_back(std::move(done));
}

// True only before the load, as Load() discards the bytes after decoding them.
bool WebFonts::ScriptFaceHasData(int id) const {
  auto found = script_faces_.find(id);
  return found != script_faces_.end() && found->second->data.has_value();
}

void WebFonts::SetScriptFaceAdded(int id, bool added) {
  auto found = script_faces_.find(id);
  if (found == script_faces_.end()) return;
  auto at = std::find(script_added_.begin(), script_added_.end(), found->second);
  // Already as asked: returning here prevents duplicates in the list and needless change reports.
  if (added == (at != script_added_.end())) return;
  if (added)
    script_added_.push_back(found->second);
  else
    script_added_.erase(at);
  // Text in its family shows in it, or no longer does.
  if (found->second->state == Face::State::kLoaded && changed_) changed_();
}

std::string WebFonts::Resolve(const std::string& family, int weight,
                              bool italic) {
  // Holds its own references to the faces, so callbacks run by a load below may change the lists
  // without harm. Failed faces are left out, which lets another face of the family take over.
  std::vector<std::shared_ptr<Face>> candidates;
  for (const auto* faces : {&active_, &script_added_}) {
    for (const auto& face : *faces) {
      if (face->state != Face::State::kFailed &&
          base::EqualsCaseInsensitiveASCII(face->rule.family, family))
        candidates.push_back(face);
    }
  }
  if (candidates.empty()) return std::string();
  using Style = FontFaceRule::Style;
  // Style first, then weight, as CSS matches faces.
  std::vector<Style> styles =
      italic ? std::vector<Style>{Style::kItalic, Style::kOblique, Style::kNormal}
             : std::vector<Style>{Style::kNormal, Style::kOblique, Style::kItalic};
  // The first style that has a face decides. If its faces are still loading, the result is empty
  // instead of falling back to another style.
  for (Style style : styles) {
    std::vector<std::shared_ptr<Face>> group;
    for (const auto& face : candidates)
      if (face->rule.style == style) group.push_back(face);
    if (group.empty()) continue;
    // (class, distance): lower is better.
    auto rank = [weight](const FontFaceRule& r) -> std::pair<int, int> {
      // A weight inside the face's range is a perfect match. Otherwise the class gives the
      // preferred direction and the distance breaks ties. For 450, faces of 500, 400 and 700 rank
      // {1, 50}, {2, 50} and {3, 250}, so 500 wins. Below 400 lighter faces come first, above 500
      // heavier ones.
      if (r.weight_min <= weight && weight <= r.weight_max) return {0, 0};
      bool above = r.weight_min > weight;
      int distance = above ? r.weight_min - weight : weight - r.weight_max;
      if (weight >= 400 && weight <= 500) {
        if (above && r.weight_min <= 500) return {1, distance};
        if (!above) return {2, distance};
        return {3, distance};
      }
      if (weight < 400) return {above ? 2 : 1, distance};
      return {above ? 1 : 2, distance};
    };
    const FontFaceRule* best = &group[0]->rule;
    for (const auto& face : group)
      if (rank(face->rule) < rank(*best)) best = &face->rule;
    int best_min = best->weight_min, best_max = best->weight_max;
    std::string out;
    // Faces that finish loading inside this loop are part of the returned string, so `changed_` is
    // held back while the flag is set.
    resolving_ = true;
    // Faces declared later win where their ranges overlap.
    for (auto it = group.rbegin(); it != group.rend(); ++it) {
      const std::shared_ptr<Face>& face = *it;
      // Faces with the same weights as the best one are all used, since they may cover different
      // unicode ranges. Their families are joined with commas.
      if (face->rule.weight_min != best_min ||
          face->rule.weight_max != best_max)
        continue;
      if (face->state == Face::State::kUnloaded) Load(face);
      if (face->state == Face::State::kLoaded) {
        if (!out.empty()) out += ',';
        out += face->fc_family;
      }
    }
    resolving_ = false;
    return out;
  }
  return std::string();
}

// The face must be unloaded. `loading_` rises by one here and falls once when the face loads,
// fails or is released.
void WebFonts::Load(const std::shared_ptr<Face>& face) {
  face->state = Face::State::kLoading;
  ++loading_;
  // Bytes given by a script are decoded on the spot and freed. State and count are final before
  // Settle(), so the callbacks see a finished face.
  if (face->data) {
    std::string sfnt;
    if (DecodeWebFont(*face->data, &sfnt))
      face->fc_family = RegisterFace(sfnt, face->rule);
    face->data.reset();
    face->state = face->fc_family.empty() ? Face::State::kFailed
                                          : Face::State::kLoaded;
    --loading_;
    face->Settle();
    if (!resolving_ && changed_) changed_();
    return;
  }
  TrySource(face, 0);
}

// Starts the first source from `index` on that can be tried and returns; OnFetched() calls back
// with the next index when it turns out unusable. Running past the last source is what makes the
// face fail.
void WebFonts::TrySource(const std::shared_ptr<Face>& face, size_t index) {
  for (; index < face->rule.sources.size(); ++index) {
    const FontFaceRule::Source& source = face->rule.sources[index];
    if (source.url.empty()) {
      std::string bytes;
      if (!ReadLocalFont(source.local, &bytes)) continue;
      // An installed font takes the same path as a fetched one, only without waiting.
      OnFetched(face, index, std::move(bytes));
      return;
    }
    if (face->urls[index].empty()) continue;
    // Both the registry and the face are bound weakly, so a pending request keeps neither alive
    // and its late reply does nothing once they are gone.
    fetch_(face->urls[index],
           base::BindOnce(&WebFonts::OnFetched, weak_factory_.GetWeakPtr(),
                          std::weak_ptr<Face>(face), index));
    return;
  }
  face->state = Face::State::kFailed;
  --loading_;
  face->Settle();
  // Another face of the family, or the next family, shows instead.
  if (!resolving_ && changed_) changed_();
}

void WebFonts::OnFetched(std::weak_ptr<Face> weak_face, size_t index,
                         std::optional<std::string> bytes) {
  std::shared_ptr<Face> face = weak_face.lock();
  // The face may have been released while the request ran; its waiters were already told then.
  if (!face || face->state != Face::State::kLoading) return;
  std::string sfnt;
  if (bytes && DecodeWebFont(*bytes, &sfnt)) {
    face->fc_family = RegisterFace(sfnt, face->rule);
    // An empty family means that fontconfig turned the font down or a process limit was reached.
    // It is handled like a failed download, with the next source.
    if (!face->fc_family.empty()) {
      face->state = Face::State::kLoaded;
      // Records the size as received and as decoded, before the waiters run.
      face->memory.emplace(ResourceKind::kFont, bytes->size(), sfnt.size());
      --loading_;
      face->Settle();
      if (!resolving_ && changed_) changed_();
      return;
    }
  }
  TrySource(face, index + 1);
}

}  // namespace blink
