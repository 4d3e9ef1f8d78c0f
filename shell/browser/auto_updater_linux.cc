/*
 * Keeps the delegate pointer and otherwise does nothing: feed settings are discarded, so the feed
 * URL reads back empty.
 */
#include "shell/browser/auto_updater.h"

namespace auto_updater {

namespace {

// Not owned: whoever sets it must clear it before the delegate dies.
Delegate* g_delegate = nullptr;

}  // namespace

// static
Delegate* AutoUpdater::GetDelegate() {
  return g_delegate;
}

// static
void AutoUpdater::SetDelegate(Delegate* delegate) {
  g_delegate = delegate;
}

// static
std::string AutoUpdater::GetFeedURL() {
  return std::string();
}

// static
void AutoUpdater::SetFeedURL(const std::string& url, const HeaderMap& headers) {
}

// static
void AutoUpdater::CheckForUpdates() {}

// static
void AutoUpdater::QuitAndInstall() {}

}  // namespace auto_updater
