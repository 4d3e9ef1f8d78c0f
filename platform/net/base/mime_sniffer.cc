/*
 * Guesses a MIME type from the start of a body by running tests in a fixed order: binary
 * signatures, the XML declaration, an HTML tag, and last a choice between text and binary. The
 * first positive match is final however few bytes there are. Only the last choice depends on how
 * much was given, since later bytes could still reveal a control character.
 */
#include "net/base/mime_sniffer.h"

#include <algorithm>

#include "base/strings/string_util.h"

namespace net {

namespace {

// `magic` carries its own length, so a signature may begin with NUL, as the icon's 00 00 01 00
// does.
struct MagicNumber {
  const char* mime_type;
  std::string_view magic;
};

// Signatures at the start of the body; "?" in a pattern matches any byte
// (only where marked).
constexpr MagicNumber kMagicNumbers[] = {
    {"image/gif", "GIF87a"},
    {"image/gif", "GIF89a"},
    {"image/png", "\x89PNG\x0D\x0A\x1A\x0A"},
    {"image/jpeg", "\xFF\xD8\xFF"},
    {"image/bmp", "BM"},
    {"image/vnd.microsoft.icon", std::string_view("\x00\x00\x01\x00", 4)},
    {"application/pdf", "%PDF"},
    {"application/postscript", "%!PS-Adobe-"},
    {"application/zip", "PK\x03\x04"},
    {"application/gzip", "\x1F\x8B\x08"},
    {"application/wasm", std::string_view("\x00" "asm", 4)},
    {"audio/mpeg", "ID3"},
    {"application/ogg", "OggS\x00"},
    {"audio/flac", "fLaC"},
    {"video/webm", "\x1A\x45\xDF\xA3"},
};

// The first tags that make a body HTML, compared without case and followed
// by a space or ">".
constexpr std::string_view kHtmlTags[] = {
    "<!DOCTYPE html", "<html", "<script", "<iframe", "<h1",    "<div",
    "<font",          "<table", "<a",     "<style",  "<title", "<b",
    "<body",          "<br",    "<p",     "<head",   "<!--",
};

bool StartsWith(std::string_view content, std::string_view magic) {
  return content.size() >= magic.size() &&
         content.substr(0, magic.size()) == magic;
}

// A RIFF file has its tag in bytes 0 to 3, a size in 4 to 7 and its kind in 8 to 11, hence the
// minimum of 12. The size varies and is not compared.
bool IsRiff(std::string_view content, std::string_view kind) {
  return content.size() >= 12 && content.substr(0, 4) == "RIFF" &&
         content.substr(8, 4) == kind;
}

// The container formats are tested apart from the table because their telling bytes lie at an
// offset, while the table compares prefixes only. `result` is left alone when nothing matches.
bool SniffMagic(std::string_view content, std::string* result) {
  if (IsRiff(content, "WEBP")) {
    *result = "image/webp";
    return true;
  }
  if (IsRiff(content, "WAVE")) {
    *result = "audio/wav";
    return true;
  }
  if (content.size() >= 12 && content.substr(4, 4) == "ftyp") {
    *result = "video/mp4";
    return true;
  }
  for (const MagicNumber& number : kMagicNumbers) {
    if (StartsWith(content, number.magic)) {
      *result = number.mime_type;
      return true;
    }
  }
  return false;
}

std::string_view SkipLeadingWhitespace(std::string_view content) {
  size_t i = 0;
  while (i < content.size() &&
         (content[i] == ' ' || content[i] == '\t' || content[i] == '\n' ||
          content[i] == '\r' || content[i] == '\f')) {
    ++i;
  }
  return content.substr(i);
}

bool SniffHtml(std::string_view content) {
  std::string_view text = SkipLeadingWhitespace(content);
  for (std::string_view tag : kHtmlTags) {
    // One byte beyond the tag is needed for the check of `next`, so a body that is just "<html"
    // does not match yet.
    if (text.size() <= tag.size())
      continue;
    if (!base::EqualsCaseInsensitiveASCII(text.substr(0, tag.size()), tag))
      continue;
    const char next = text[tag.size()];
    // The delimiter keeps "<a" from matching "<abbr>". A comment opener needs none, as text may
    // follow it directly.
    if (next == ' ' || next == '>' || tag == "<!--")
      return true;
  }
  return false;
}

// The byte order marks must be tested first: UTF-16 text holds a NUL in every ASCII character and
// would otherwise count as binary.
bool LooksBinary(std::string_view content) {
  // Byte order marks make it text whatever follows.
  if (StartsWith(content, "\xEF\xBB\xBF") || StartsWith(content, "\xFE\xFF") ||
      StartsWith(content, "\xFF\xFE")) {
    return false;
  }
  return std::any_of(content.begin(), content.end(), [](char ch) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the `<= 0x08` test
    // without this cast.
    const unsigned char c = static_cast<unsigned char>(ch);
    // Tab, line feed, form feed, carriage return and escape (0x1B) fall in the gaps between these
    // ranges, as text may contain them.
    return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) ||
           (c >= 0x1C && c <= 0x1F);
  });
}

}  // namespace

bool SniffMimeType(std::string_view content,
                   const GURL& url,
                   const std::string& type_hint,
                   ForceSniffFileUrlsForHtml force_sniff_file_url_for_html,
                   std::string* result) {
  content = content.substr(0, std::min(content.size(), kMaxBytesToSniff));
  // Taken after the cut, so it holds when 1024 bytes or more were passed in. A five-byte "hello"
  // gives "text/plain" with false.
  const bool have_enough = content.size() >= kMaxBytesToSniff;
  if (SniffMagic(content, result))
    return true;
  // Comes before the HTML test and applies to file: URLs too.
  if (StartsWith(SkipLeadingWhitespace(content), "<?xml")) {
    *result = "text/xml";
    return true;
  }
  const bool may_be_html =
      !url.SchemeIsFile() ||
      force_sniff_file_url_for_html == ForceSniffFileUrlsForHtml::kEnabled;
  if (may_be_html && SniffHtml(content)) {
    *result = "text/html";
    return true;
  }
  *result = LooksBinary(content) ? "application/octet-stream" : "text/plain";
  return have_enough;
}

}  // namespace net
