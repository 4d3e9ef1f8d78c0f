/*
 * Posts pending crash dumps to an HTTP server on this machine and files them under the completed
 * directory. A pass checks client, consent, database, pending dumps and URL in that order, then
 * takes the dumps oldest first: each is parsed, wrapped in a multipart form, posted, logged and
 * moved. The upload log is also what the rate limit reads to learn when the last upload happened.
 * One lock lets a single pass run at a time; another guards the scheduler flags, which turn
 * requests made during a pass into one further pass instead of another thread.
 */
#include "crash/crash_upload.h"

#include <arpa/inet.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "base/files/file_enumerator.h"
#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/rand_util.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "base/threading/platform_thread.h"
#include "base/time/time.h"
#include "crash/crash_dump.h"
#include "crash/crash_reporter_client.h"
#include "crash/crash_upload_list.h"
#include "net/http/http_post.h"

namespace crash_reporter {

namespace {

constexpr char kPendingDir[] = "pending";
constexpr char kCompletedDir[] = "completed";
constexpr char kClientIdFile[] = "client_id";
constexpr size_t kClientIdLength = 36;
constexpr base::TimeDelta kUploadTimeout = base::Seconds(30);
// With rate limiting on, at most one upload per this interval.
constexpr base::TimeDelta kRateLimitInterval = base::Hours(1);

// Accepts only four decimal parts. Short forms such as "127.1" are refused, and so are leading
// zeros, because some parsers read "010" as octal 8. `octets` may be partly written when the
// result is false.
bool ParseStrictIPv4(std::string_view host, uint8_t octets[4]) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      parts.push_back(host.substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.size() != 4)
    return false;
  for (size_t i = 0; i < 4; ++i) {
    const std::string_view part = parts[i];
    if (part.empty() || part.size() > 3 ||
        !std::all_of(part.begin(), part.end(),
                     [](char c) { return base::IsAsciiDigit(c); }) ||
        (part.size() > 1 && part[0] == '0')) {
      return false;
    }
    unsigned value = 0;
    if (!base::StringToUint(part, &value) || value > 255)
      return false;
    octets[i] = static_cast<uint8_t>(value);
  }
  return true;
}

bool IsLoopbackHost(const std::string& host) {
  if (base::EqualsCaseInsensitiveASCII(host, "localhost"))
    return true;
  uint8_t octets[4];
  if (ParseStrictIPv4(host, octets))
    return octets[0] == 127;
  in6_addr v6;
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1)
    return memcmp(&v6, &in6addr_loopback, sizeof(v6)) == 0;
  return false;
}

// Form-data names are quoted; the HTML form encoding escapes these three.
std::string EscapeFormName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '"')
      out += "%22";
    else if (c == '\r')
      out += "%0D";
    else if (c == '\n')
      out += "%0A";
    else
      out.push_back(c);
  }
  return out;
}

// Entry n is n after eight shift steps with the bit-reversed CRC-32 polynomial that gzip uses. For
// n = 128, seven shifts leave 1 and the eighth gives 0xedb88320. The function-local static is
// built once, even with concurrent first calls.
const std::array<uint32_t, 256>& Crc32Table() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// The register starts as all ones, so leading zero bytes affect the result, and is inverted at the
// end. Empty data gives 0.
uint32_t Crc32(std::string_view data) {
  const auto& table = Crc32Table();
  uint32_t c = 0xffffffffu;
  for (char byte : data)
    c = table[(c ^ static_cast<uint8_t>(byte)) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

// Writes the low byte first whatever the machine's byte order: 0x12345678 becomes 78 56 34 12.
void AppendLittleEndian32(std::string* out, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A failed read or any length other than 36 yields the empty string, and FormFields() then leaves
// the "guid" field out.
std::string ReadClientId(const base::FilePath& database) {
  std::string id;
  if (!base::ReadRegularFileToString(database.Append(kClientIdFile), &id,
                                     kClientIdLength) ||
      id.size() != kClientIdLength) {
    return std::string();
  }
  return id;
}

std::vector<base::FilePath> PendingDumps(const base::FilePath& database) {
  std::vector<std::pair<base::Time, base::FilePath>> found;
  base::FileEnumerator dumps(database.Append(kPendingDir), false,
                             base::FileEnumerator::FILES,
                             std::string("*") + kDumpFileExtension);
  for (base::FilePath path = dumps.Next(); !path.empty(); path = dumps.Next()) {
    // Keeps out entries that merely have a matching name, such as a FIFO called "x.dmp".
    if (IsRegularFileMode(dumps.GetInfo().stat().st_mode))
      found.emplace_back(dumps.GetInfo().GetLastModifiedTime(), path);
  }
  // Pairs compare by time first and path second, so dumps with equal times still get a fixed
  // order.
  std::sort(found.begin(), found.end());  // Oldest first.
  std::vector<base::FilePath> result;
  for (auto& entry : found)
    result.push_back(std::move(entry.second));
  return result;
}

// The form fields of one dump: its own annotations first, then what the
// uploading client adds (a child's dump lacks the browser's global
// annotations), then its crash keys and the client id. The first field of
// a name wins.
std::vector<std::pair<std::string, std::string>> FormFields(
    const CrashDump& dump,
    CrashReporterClient* client,
    const std::string& client_id) {
  std::vector<std::pair<std::string, std::string>> fields;
  // The set only tells whether a name is taken. The vector keeps the order of insertion, which is
  // both the precedence and the order in the form.
  std::set<std::string> seen;
  auto add = [&](const std::string& name, const std::string& value) {
    if (seen.insert(name).second)
      fields.emplace_back(name, value);
  };
  for (const auto& [name, value] : dump.annotations)
    add(name, value);
  std::map<std::string, std::string> client_annotations;
  client->GetProcessSimpleAnnotations(&client_annotations);
  for (const auto& [name, value] : client_annotations)
    add(name, value);
  for (const CrashDump::CrashKey& key : dump.crash_keys)
    add(key.name, key.value);
  if (!client_id.empty())
    add("guid", client_id);
  return fields;
}

// Compares all entries instead of relying on the last line being the newest. A log that can't be
// read or has no entries gives nullopt, which the rate limit treats as no earlier upload.
std::optional<base::Time> NewestUploadTime(const base::FilePath& log) {
  std::string text;
  if (!base::ReadRegularFileToString(log, &text))
    return std::nullopt;
  std::optional<base::Time> newest;
  for (const UploadList::UploadInfo& info : ParseUploadLog(text)) {
    if (!newest || info.upload_time > *newest)
      newest = info.upload_time;
  }
  return newest;
}

// WriteFile creates the log for its first line; used later it would replace the earlier entries.
// The check and the write are not one step, so callers must hold PassLock(), as the upload pass
// does.
bool AppendToLog(const base::FilePath& log, const std::string& line) {
  if (base::PathExists(log))
    return base::AppendToFile(log, line);
  return base::WriteFile(log, line);
}

// kDropped lets the pass go on to the next dump. kFailed ends the pass and leaves the dump in the
// pending directory.
enum class DumpUpload { kUploaded, kDropped, kFailed };

// Handles one dump; PassLock() must be held. Both failure returns come before any file is moved or
// logged, so a failed dump is found again by the next pass.
DumpUpload UploadOne(const base::FilePath& dump_path,
                     const base::FilePath& database,
                     const UploadTarget& target,
                     CrashReporterClient* client) {
  const std::string local_id = dump_path.BaseName().RemoveExtension().value();
  const base::FilePath completed =
      database.Append(kCompletedDir).Append(dump_path.BaseName());

  std::string contents;
  std::optional<CrashDump> dump;
  // The raw text is kept because it is attached unchanged; the parsed form only supplies the form
  // fields.
  if (base::ReadRegularFileToString(dump_path, &contents, kMaxDumpFileSize)) {
    dump = ParseCrashDump(contents);
  }
  if (!dump) {
    // It would fail the same way every time: set it aside, not uploaded.
    LOG(WARNING) << "Not a readable crash dump, not uploaded: "
                 << dump_path.value();
    base::CreateDirectory(completed.DirName());
    base::Move(dump_path, completed);
    return DumpUpload::kDropped;
  }

  // A boundary that occurred in the attached dump would end that part early, so a new one is drawn
  // until the dump lacks it. Twelve random bytes make 24 hex digits, 49 characters with the
  // prefix, within the 70 that MIME allows.
  std::string boundary;
  do {
    boundary = "----KestruneCrashBoundary" +
               base::HexEncode(base::RandBytesAsString(12));
  } while (contents.find(boundary) != std::string::npos);
  std::string body =
      BuildMultipartBody(FormFields(*dump, client, ReadClientId(database)),
                         dump_path.BaseName().value(), contents, boundary);

  std::string product, version, channel;
  client->GetProductNameAndVersion(&product, &version, &channel);
  std::vector<std::pair<std::string, std::string>> headers = {
      {"User-Agent", (product.empty() ? "crash-reporter" : product) + "/" +
                         (version.empty() ? "0" : version)},
      {"Content-Type", "multipart/form-data; boundary=" + boundary},
  };
  // The body and the header must change together: without the header the server would try to read
  // gzip bytes as a form.
  if (client->GetShouldCompressUploads()) {
    body = GzipWithoutCompression(body);
    headers.emplace_back("Content-Encoding", "gzip");
  }

  net::HttpResponse response;
  std::string error;
  if (!net::HttpPost(target, headers, body, kUploadTimeout, &response,
                     &error)) {
    LOG(WARNING) << "Crash report upload failed: " << error;
    return DumpUpload::kFailed;
  }
  // Only 2xx counts as accepted. A redirect such as 302 is a failure too, and the dump stays
  // pending.
  if (response.status_code < 200 || response.status_code > 299) {
    LOG(WARNING) << "Crash report upload failed: HTTP status "
                 << response.status_code;
    return DumpUpload::kFailed;
  }

  // The trimmed response body is taken as the report id. Commas and line feeds inside it would
  // shift the log's fields or split the entry, so "ab,c" is logged as "ab_c".
  std::string report_id(
      base::TrimWhitespaceASCII(response.body, base::TRIM_ALL));
  // The id goes into a comma-separated log line.
  std::replace(report_id.begin(), report_id.end(), ',', '_');
  std::replace(report_id.begin(), report_id.end(), '\n', '_');
  const base::FilePath log = database.Append(client->GetReporterLogFilename());
  // The fields are upload time in seconds, report id and local id, as in "1700000000,ab_c,name"
  // for a dump called "name.dmp". NewestUploadTime() gets the time back through ParseUploadLog().
  const std::string line =
      base::NumberToString(static_cast<int64_t>(base::Time::Now().ToTimeT())) +
      "," + report_id + "," + local_id + "\n";
  // A log failure does not change the outcome: the server already has the report, so the dump must
  // still leave the pending directory.
  if (!AppendToLog(log, line))
    LOG(ERROR) << "Cannot write the crash upload log " << log.value();
  base::CreateDirectory(completed.DirName());
  if (!base::Move(dump_path, completed)) {
    // Never upload the same dump twice.
    base::DeleteFile(dump_path);
  }
  VLOG(1) << "Uploaded crash report " << local_id << " as " << report_id;
  return DumpUpload::kUploaded;
}

// Never destroyed, so a worker still running while the process exits does not lock a dead mutex.
std::mutex& PassLock() {
  static base::NoDestructor<std::mutex> lock;
  return *lock;
}

// `running` is set from just before a worker is started until it finds nothing more to do. `again`
// is set only while `running` is true and asks that worker for another pass. Both are guarded by
// `lock`.
struct Scheduler {
  std::mutex lock;
  bool running = false;
  bool again = false;
};

Scheduler& GetScheduler() {
  static base::NoDestructor<Scheduler> scheduler;
  return *scheduler;
}

}  // namespace

// `target` may be null and is written only for kAllowed. The scheme is judged before the rest is
// parsed, so an https URL with a malformed host still reports kHttpsUnavailable.
UploadUrlStatus CheckUploadUrl(std::string_view url, UploadTarget* target) {
  for (char c : url) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
    // refused as control characters.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
      return UploadUrlStatus::kInvalid;
  }
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos)
    return UploadUrlStatus::kInvalid;
  const std::string scheme = base::ToLowerASCII(url.substr(0, scheme_end));
  if (scheme == "https")
    return UploadUrlStatus::kHttpsUnavailable;
  if (scheme != "http")
    return UploadUrlStatus::kInvalid;

  std::string_view rest = url.substr(scheme_end + 3);
  rest = rest.substr(0, rest.find('#'));
  const size_t authority_end = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, authority_end);
  std::string path(authority_end == std::string_view::npos
                       ? std::string_view()
                       : rest.substr(authority_end));
  if (path.empty() || path[0] != '/')
    path.insert(0, "/");
  // No user information: "http://127.0.0.1@elsewhere/" must not pass for
  // a loopback URL.
  if (authority.find('@') != std::string_view::npos)
    return UploadUrlStatus::kInvalid;

  std::string_view host;
  std::string_view port_text;
  // An IPv6 address contains colons itself, so the port is looked for only after the bracket:
  // "[::1]:8080" gives host "::1" and port "8080". A bracketed name such as "[localhost]" fails
  // the address check.
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos)
      return UploadUrlStatus::kInvalid;
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':')
        return UploadUrlStatus::kInvalid;
      port_text = after.substr(1);
    }
    in6_addr v6;
    if (inet_pton(AF_INET6, std::string(host).c_str(), &v6) != 1)
      return UploadUrlStatus::kInvalid;
  } else {
    const size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos)
      port_text = authority.substr(colon + 1);
    if (host.find(':') != std::string_view::npos)
      return UploadUrlStatus::kInvalid;
  }
  if (host.empty())
    return UploadUrlStatus::kInvalid;

  unsigned port = 80;
  if (!port_text.empty()) {
    if (port_text.size() > 5 ||
        !std::all_of(port_text.begin(), port_text.end(),
                     [](char c) { return base::IsAsciiDigit(c); }) ||
        !base::StringToUint(port_text, &port) || port == 0 || port > 65535) {
      return UploadUrlStatus::kInvalid;
    }
  }

  const std::string host_string(host);
  if (!IsLoopbackHost(host_string))
    return UploadUrlStatus::kNotLoopback;
  if (target) {
    target->host = host_string;
    target->port = static_cast<uint16_t>(port);
    target->path = std::move(path);
  }
  return UploadUrlStatus::kAllowed;
}

// Field values and file contents go in unescaped, so the caller must pick a boundary that occurs
// in none of them. The line break before each delimiter belongs to the delimiter, not to the
// value, and the last delimiter is marked by a trailing "--".
std::string BuildMultipartBody(
    const std::vector<std::pair<std::string, std::string>>& fields,
    std::string_view file_name,
    std::string_view file_contents,
    std::string_view boundary) {
  std::string body;
  const std::string delimiter = "--" + std::string(boundary) + "\r\n";
  for (const auto& [name, value] : fields) {
    body += delimiter;
    body += "Content-Disposition: form-data; name=\"" + EscapeFormName(name) +
            "\"\r\n\r\n";
    body += value;
    body += "\r\n";
  }
  body += delimiter;
  body += "Content-Disposition: form-data; name=\"";
  body += kDumpFormFieldName;
  body += "\"; filename=\"" + EscapeFormName(file_name) + "\"\r\n";
  body += "Content-Type: application/octet-stream\r\n\r\n";
  body += file_contents;
  body += "\r\n--" + std::string(boundary) + "--\r\n";
  return body;
}

// Wraps the data in valid gzip framing using stored deflate blocks, so the output is larger than
// the input: 10 header bytes, 5 per block and 8 trailer bytes. 70000 bytes become blocks of 65535
// and 4465, 70028 bytes in all.
std::string GzipWithoutCompression(std::string_view data) {
  constexpr size_t kMaxStoredBlock = 65535;
  // Magic, deflate, no flags, no time, no extra flags, unknown system.
  std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
  size_t offset = 0;
  // The body runs at least once because a deflate stream needs a final block; empty data gets one
  // of length 0.
  do {
    const size_t length = std::min(kMaxStoredBlock, data.size() - offset);
    const bool last = offset + length == data.size();
    // BFINAL in bit 0, BTYPE 00 (stored); the rest of the byte is padding.
    out.push_back(last ? '\x01' : '\x00');
    // A stored block carries its length and the complement, low byte first. 4465 is 0x1171,
    // written as 71 11 and then 8e ee.
    const uint16_t len = static_cast<uint16_t>(length);
    const uint16_t nlen = static_cast<uint16_t>(~len);
    out.push_back(static_cast<char>(len & 0xff));
    out.push_back(static_cast<char>(len >> 8));
    out.push_back(static_cast<char>(nlen & 0xff));
    out.push_back(static_cast<char>(nlen >> 8));
    out.append(data.substr(offset, length));
    offset += length;
  } while (offset < data.size());
  // The gzip trailer holds the CRC and the size modulo 2^32, both of the data before wrapping.
  AppendLittleEndian32(&out, Crc32(data));
  AppendLittleEndian32(&out, static_cast<uint32_t>(data.size()));
  return out;
}

// `uploaded` keeps its count when a later dump ends the pass, so a result can report both
// successful uploads and a failure or rate limit.
UploadPassResult UploadPendingReportsNow() {
  // Held through the network calls, so two passes in this process can't send the same dump, and a
  // second caller waits for the first. The mutex is not recursive: a client method called from
  // here must not start a pass itself.
  std::lock_guard<std::mutex> pass_guard(PassLock());
  using Outcome = UploadPassResult::Outcome;
  UploadPassResult result;

  CrashReporterClient* client = GetCrashReporterClient();
  if (!client) {
    result.outcome = Outcome::kNoClient;
    return result;
  }
  if (!client->GetCollectStatsConsent()) {
    result.outcome = Outcome::kUploadsDisabled;
    return result;
  }
  base::FilePath database;
  if (!client->GetCrashDumpLocation(&database)) {
    result.outcome = Outcome::kNoDatabase;
    return result;
  }
  std::vector<base::FilePath> pending = PendingDumps(database);
  // Returning before the URL is examined avoids logging a warning about it when there is nothing
  // to send.
  if (pending.empty())
    return result;

  const std::string url = client->GetUploadUrl();
  if (url.empty()) {
    result.outcome = Outcome::kNoUploadUrl;
    return result;
  }
  UploadTarget target;
  switch (CheckUploadUrl(url, &target)) {
    case UploadUrlStatus::kAllowed:
      break;
    case UploadUrlStatus::kHttpsUnavailable:
      LOG(WARNING) << "Crash reports are not uploaded to " << url
                   << ": https is not available in this build; "
                   << pending.size() << " report(s) stay pending";
      result.outcome = Outcome::kUrlRefused;
      return result;
    case UploadUrlStatus::kNotLoopback:
      LOG(WARNING) << "Crash reports are not uploaded to " << url
                   << ": only http URLs on this machine are supported; "
                   << pending.size() << " report(s) stay pending";
      result.outcome = Outcome::kUrlRefused;
      return result;
    case UploadUrlStatus::kInvalid:
      LOG(WARNING) << "Crash reports are not uploaded: invalid upload URL "
                   << url;
      result.outcome = Outcome::kUrlRefused;
      return result;
  }

  const bool rate_limit = client->GetShouldRateLimit();
  const base::FilePath log = database.Append(client->GetReporterLogFilename());
  for (const base::FilePath& dump : pending) {
    if (rate_limit) {
      // Read again for each dump because UploadOne() has just added to the log. With three good
      // dumps and no recent upload, the first is sent and the second finds the new entry, so the
      // pass ends with one upload and kRateLimited. A dropped dump writes no entry and does not
      // use up the interval.
      std::optional<base::Time> newest = NewestUploadTime(log);
      if (newest && base::Time::Now() - *newest < kRateLimitInterval) {
        result.outcome = Outcome::kRateLimited;
        return result;
      }
    }
    switch (UploadOne(dump, database, target, client)) {
      case DumpUpload::kUploaded:
        ++result.uploaded;
        break;
      case DumpUpload::kDropped:
        break;
      case DumpUpload::kFailed:
        // The server is down or refusing; try again on the next pass.
        result.outcome = Outcome::kUploadFailed;
        return result;
    }
  }
  return result;
}

// Returns without waiting for the upload. A request made while a worker runs only sets `again`, so
// many such requests lead to one more pass.
void ScheduleUploadPendingReports() {
  Scheduler& scheduler = GetScheduler();
  {
    std::lock_guard<std::mutex> guard(scheduler.lock);
    if (scheduler.running) {
      scheduler.again = true;
      return;
    }
    // Set before the thread exists, so a second caller can't start another one in between.
    scheduler.running = true;
  }
  const bool started = base::PlatformThread::RunOnNewThread(base::BindOnce([] {
    Scheduler& scheduler = GetScheduler();
    for (;;) {
      UploadPendingReportsNow();
      // Testing `again` and clearing `running` under one lock loses no request: it either arrives
      // earlier and is seen here, or later and starts a new worker. The guard ends with each
      // iteration, so the lock is free during the next pass.
      std::lock_guard<std::mutex> guard(scheduler.lock);
      if (!scheduler.again) {
        scheduler.running = false;
        return;
      }
      scheduler.again = false;
    }
  }));
  if (!started) {
    // The reports stay pending for the next time uploads are scheduled.
    LOG(ERROR) << "Cannot start a thread to upload crash reports";
    // `again` is cleared as well, since requests that arrived during the failed start have no
    // worker to serve them.
    std::lock_guard<std::mutex> guard(scheduler.lock);
    scheduler.running = false;
    scheduler.again = false;
  }
}

}  // namespace crash_reporter
