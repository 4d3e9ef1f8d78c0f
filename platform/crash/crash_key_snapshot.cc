#include "crash/crash_key_snapshot.h"

#include <string.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "base/no_destructor.h"
#include "base/strings/string_number_conversions.h"
#include "components/crash/core/common/crash_key.h"
#include "crash/crash_dump.h"

namespace crash_reporter::internal {

namespace {

constexpr char kTruncatedRecord[] = "crash-keys-truncated\n";

// Static storage: no allocation at crash time, and untouched pages cost
// nothing.
char g_buffers[2][kCrashKeySnapshotSize];
std::atomic<size_t> g_sizes[2];
std::atomic<int> g_published{0};
std::atomic<int> g_readers{0};

struct Limits {
  std::mutex lock;  // Also serialises updates.
  std::map<std::string, size_t, std::less<>> by_name;
  size_t default_limit = 0;
};

Limits& GetLimits() {
  static base::NoDestructor<Limits> limits;
  return *limits;
}

}  // namespace

void UpdateCrashKeySnapshot() {
  Limits& limits = GetLimits();
  // Read under the lock too, so that concurrent updates publish in the
  // order they read the table.
  std::lock_guard<std::mutex> guard(limits.lock);
  const auto keys = GetCrashKeysForReport();

  std::string records;
  bool truncated = false;
  const size_t room = kCrashKeySnapshotSize - (sizeof(kTruncatedRecord) - 1);
  for (const auto& [name, value] : keys) {
    auto it = limits.by_name.find(name);
    const size_t limit =
        it != limits.by_name.end() ? it->second : limits.default_limit;
    std::string record = "crash-key " + EscapeDumpField(name) + " " +
                         (limit ? base::NumberToString(limit) : "-") + " " +
                         EscapeDumpField(value) + "\n";
    if (records.size() + record.size() > room) {
      truncated = true;
      break;
    }
    records += record;
  }
  if (truncated)
    records += kTruncatedRecord;

  // A reader may be using the published buffer, and would be using the
  // other one too if a later update published it; so nothing is written
  // while one is active. The seq_cst order between a reader's announcement
  // and its load of g_published makes this check sufficient.
  if (g_readers.load() > 0)
    return;
  const int target = 1 - g_published.load();
  memcpy(g_buffers[target], records.data(), records.size());
  g_sizes[target].store(records.size());
  g_published.store(target);
}

void BeginCrashKeySnapshotRead(const char** data, size_t* size) {
  g_readers.fetch_add(1);
  const int published = g_published.load();
  *data = g_buffers[published];
  *size = g_sizes[published].load();
}

void EndCrashKeySnapshotRead() {
  g_readers.fetch_sub(1);
}

void ResetCrashKeySnapshotReadersAfterFork() {
  g_readers.store(0);
}

void SetCrashKeyLengthLimit(std::string_view name, size_t limit) {
  Limits& limits = GetLimits();
  std::lock_guard<std::mutex> guard(limits.lock);
  limits.by_name[std::string(name)] = limit;
}

void SetDefaultCrashKeyLengthLimit(size_t limit) {
  Limits& limits = GetLimits();
  std::lock_guard<std::mutex> guard(limits.lock);
  limits.default_limit = limit;
}

}  // namespace crash_reporter::internal
