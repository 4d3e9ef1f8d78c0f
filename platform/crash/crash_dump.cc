/*
 * Reads the line-based text form of a crash dump back into a CrashDump. ParseCrashDump() checks
 * the magic line and passes each complete line to ParseRecord(), which picks the field by tag and
 * rejects the whole dump on a malformed record. Fields are separated by single spaces, so free
 * text is percent-escaped; EscapeDumpField() and UnescapeDumpField() are the two halves of that
 * rule. A dump cut short is still returned, with `complete` left false.
 */
#include "crash/crash_dump.h"

#include <sys/stat.h>

#include "base/files/file_util.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"

namespace crash_reporter {

namespace {

bool ParseHex64(std::string_view text, uint64_t* value) {
  // At least one digit must follow the prefix, so "0x0" passes and a bare "0x" does not.
  if (text.size() < 3 || text.substr(0, 2) != "0x")
    return false;
  return base::HexStringToUInt64(text.substr(2), value);
}

bool ParseSize(std::string_view text, size_t* value) {
  // A dash stands for no size and is read as 0, the same value as a written "0".
  if (text == "-") {
    *value = 0;
    return true;
  }
  return base::StringToSizeT(text, value);
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  // Empty pieces are kept, so an empty value still counts as a field: "annotation name " gives
  // three fields, the last one empty. Two spaces in a row likewise add a field and fail the count
  // checks.
  return base::SplitStringPiece(line, " ", base::KEEP_WHITESPACE,
                                base::SPLIT_WANT_ALL);
}

// Parses one record into `dump`; false when it is malformed.
bool ParseRecord(std::string_view line, CrashDump* dump) {
  const std::vector<std::string_view> f = SplitFields(line);
  // There is at least one field, since the caller skips empty lines.
  const std::string_view tag = f[0];
  auto unescape = [](std::string_view field, std::string* out) {
    std::optional<std::string> value = UnescapeDumpField(field);
    if (!value)
      return false;
    *out = std::move(*value);
    return true;
  };

  if (tag == "id")
    return f.size() == 2 && unescape(f[1], &dump->id);
  if (tag == "process-type")
    return f.size() == 2 && unescape(f[1], &dump->process_type);
  if (tag == "pid")
    return f.size() == 2 && base::StringToInt64(f[1], &dump->pid);
  if (tag == "time") {
    int64_t seconds = 0;
    if (f.size() != 2 || !base::StringToInt64(f[1], &seconds))
      return false;
    dump->time = base::Time::FromTimeT(static_cast<time_t>(seconds));
    return true;
  }
  if (tag == "signal") {
    return f.size() == 3 && base::StringToInt(f[1], &dump->signal) &&
           unescape(f[2], &dump->signal_name);
  }
  if (tag == "signal-code")
    return f.size() == 2 && base::StringToInt(f[1], &dump->signal_code);
  if (tag == "fault-address")
    return f.size() == 2 && ParseHex64(f[1], &dump->fault_address);
  if (tag == "fault-pc")
    return f.size() == 2 && ParseHex64(f[1], &dump->fault_pc);
  if (tag == "annotation") {
    std::string name, value;
    if (f.size() != 3 || !unescape(f[1], &name) || !unescape(f[2], &value))
      return false;
    dump->annotations.emplace_back(std::move(name), std::move(value));
    return true;
  }
  if (tag == "crash-key") {
    CrashDump::CrashKey key;
    if (f.size() != 4 || !unescape(f[1], &key.name) ||
        !ParseSize(f[2], &key.limit) || !unescape(f[3], &key.value)) {
      return false;
    }
    dump->crash_keys.push_back(std::move(key));
    return true;
  }
  if (tag == "annotations-truncated") {
    dump->annotations_truncated = true;
    return f.size() == 1;
  }
  if (tag == "crash-keys-truncated") {
    dump->crash_keys_truncated = true;
    return f.size() == 1;
  }
  if (tag == "backtrace") {
    // The count must be a number but is not kept or compared with the frames that follow, so a
    // dump cut off among its frames still parses.
    size_t count = 0;
    return f.size() == 2 && base::StringToSizeT(f[1], &count);
  }
  if (tag == "frame") {
    size_t index = 0;
    uint64_t address = 0;
    // Frames must come in order without gaps: the first has index 0, and after two frames only
    // index 2 is accepted.
    if (f.size() != 3 || !base::StringToSizeT(f[1], &index) ||
        !ParseHex64(f[2], &address) || index != dump->backtrace.size()) {
      return false;
    }
    dump->backtrace.push_back(address);
    return true;
  }
  if (tag == "end") {
    dump->complete = true;
    return f.size() == 1;
  }
  // A record of a kind this reader does not know.
  return true;
}

}  // namespace

CrashDump::CrashDump() = default;
CrashDump::CrashDump(const CrashDump&) = default;
CrashDump& CrashDump::operator=(const CrashDump&) = default;
CrashDump::~CrashDump() = default;

std::optional<std::string> CrashDump::FindAnnotation(
    std::string_view name) const {
  // With duplicate names, the first one in the dump wins.
  for (const auto& [key, value] : annotations) {
    if (key == name)
      return value;
  }
  return std::nullopt;
}

// The result points into crash_keys, so it is valid only while this dump lives and the vector is
// not changed. The first of several equal names is returned.
const CrashDump::CrashKey* CrashDump::FindCrashKey(
    std::string_view name) const {
  for (const CrashKey& key : crash_keys) {
    if (key.name == name)
      return &key;
  }
  return nullptr;
}

std::optional<CrashDump> ParseCrashDump(std::string_view text) {
  const size_t first_end = text.find('\n');
  // The magic line needs its line end too, so a file cut off inside it is no dump at all.
  if (first_end == std::string_view::npos ||
      text.substr(0, first_end) != kDumpMagicLine) {
    return std::nullopt;
  }
  CrashDump dump;
  size_t pos = first_end + 1;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // A last line without its line end was cut short: ignore it.
    if (end == std::string_view::npos)
      break;
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty())
      continue;
    // Blank lines are skipped before this check, so they alone may follow "end".
    if (dump.complete)
      return std::nullopt;  // Nothing may follow "end".
    if (!ParseRecord(line, &dump))
      return std::nullopt;
  }
  return dump;
}

std::optional<CrashDump> ReadCrashDumpFile(const base::FilePath& path) {
  std::string contents;
  if (!base::ReadRegularFileToString(path, &contents, kMaxDumpFileSize))
    return std::nullopt;
  return ParseCrashDump(contents);
}

bool IsRegularFileMode(unsigned mode) {
  return S_ISREG(mode);
}

std::string EscapeDumpField(std::string_view field) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // Escapes the separator, control characters including the line end, and '%' itself, without
    // which a literal "%20" would come back as a space. Bytes from 0x80 up pass unchanged, so
    // UTF-8 text stays readable. For example "a b" becomes "a%20b" and a line feed becomes "%0A".
    if (byte == '%' || byte == ' ' || byte < 0x20 || byte == 0x7f) {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xf]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<std::string> UnescapeDumpField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out.push_back(field[i]);
      continue;
    }
    // Two digits must follow the '%': in "ab%4" it is at index 2, and 2 + 2 >= 4 fails the field.
    if (i + 2 >= field.size())
      return std::nullopt;
    if (!base::IsHexDigit(field[i + 1]) || !base::IsHexDigit(field[i + 2]))
      return std::nullopt;
    // For "%2F" this is 2 * 16 + 15 = 47, the character '/'.
    out.push_back(static_cast<char>(base::HexDigitToInt(field[i + 1]) * 16 +
                                    base::HexDigitToInt(field[i + 2])));
    // Skips the two digits; the loop's own step moves past the '%'.
    i += 2;
  }
  return out;
}

}  // namespace crash_reporter
