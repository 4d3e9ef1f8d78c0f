/*
 * Diverts log messages into a heap-held vector for as long as one object lives. The constructor
 * creates the vector before installing the handler, and the destructor puts the previous handler
 * back before freeing it. A mutex covers the vector because messages can come from several
 * threads.
 */
#include "base/test_support/scoped_log_capture.h"

#include <mutex>
#include <utility>

#include "base/check.h"

namespace base::test {

namespace {

std::mutex g_mutex;
std::vector<ScopedLogCapture::Message>* g_messages = nullptr;

bool Capture(logging::LogSeverity severity,
             const char* file,
             int line,
             size_t message_start,
             const std::string& str) {
  // Fatal messages must still reach standard error before the abort.
  if (severity >= logging::LOGGING_FATAL)
    return false;
  std::string text = str.substr(message_start);
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  std::lock_guard<std::mutex> lock(g_mutex);
  // A call already under way when the previous handler returns may get here after the vector is
  // freed; its message is dropped.
  if (g_messages)
    g_messages->push_back({severity, std::move(text)});
  return true;
}

}  // namespace

ScopedLogCapture::ScopedLogCapture() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    CHECK(!g_messages) << "only one ScopedLogCapture at a time";
    g_messages = new std::vector<Message>();
  }
  previous_ = logging::GetLogMessageHandler();
  logging::SetLogMessageHandler(&Capture);
}

ScopedLogCapture::~ScopedLogCapture() {
  logging::SetLogMessageHandler(previous_);
  std::lock_guard<std::mutex> lock(g_mutex);
  delete g_messages;
  g_messages = nullptr;
}

std::vector<ScopedLogCapture::Message> ScopedLogCapture::Take() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Swaps in an empty vector, so the next call returns only later messages.
  return std::exchange(*g_messages, {});
}

}  // namespace base::test
