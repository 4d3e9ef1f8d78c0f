/*
 * Checks the rules for which pages, scopes and script types a service worker may have, then how a
 * context keeps and uses stored registrations. The first three tests run static functions over
 * tables of cases and need no context. The last two write registrations.json into a temporary
 * directory before they construct a context on it, because the context has to know those
 * registrations from the start. Both leave the script factory argument empty, since they work on
 * stored scripts alone.
 */
#include "content/public/browser/service_worker_context.h"

#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/functional/bind.h"
#include "gtest/gtest.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace content {
namespace {

TEST(ServiceWorkerContextTest, WhichPagesMayRegister) {
  struct Case {
    const char* document;
    bool allowed;
    const char* error;
  } cases[] = {
      {"https://example.com/app/", true, ""},
      {"http://localhost:8080/", true, ""},
      {"http://127.0.0.1:9/x.html", true, ""},
      {"http://example.com/", false, "Only secure origins are allowed."},
      {"http://10.0.0.1/", false, "Only secure origins are allowed."},
      {"file:///tmp/page.html", false,
       "The URL protocol of the current origin ('null') is not supported."},
      {"data:text/html,x", false,
       "The URL protocol of the current origin ('null') is not supported."},
  };
  for (const Case& c : cases) {
    const GURL url(c.document);
    std::string error;
    // Origin and URL come from the same string, so these cases cover pages whose origin agrees
    // with their address.
    EXPECT_EQ(c.allowed, ServiceWorkerContext::OriginCanRegister(
                             url::Origin::Create(url), url, &error))
        << c.document;
    EXPECT_EQ(c.error, error) << c.document;
  }
}

// Without an allowance the widest scope is the script's directory: /app/sw.js gives /app/, so
// /app/deeper/ fits, while /ap does not because it is shorter than the limit. An allowance is
// resolved against the script's URL, so "../other/" becomes /other/. It replaces the limit, which
// is why "/other/" still leaves "/" refused.
TEST(ServiceWorkerContextTest, ScopeWithinTheScriptsDirectoryOrItsAllowance) {
  struct Case {
    const char* scope;
    const char* script;
    const char* allowed;
    bool ok;
  } cases[] = {
      {"https://a.com/app/", "https://a.com/app/sw.js", "", true},
      {"https://a.com/app/deeper/", "https://a.com/app/sw.js", "", true},
      {"https://a.com/", "https://a.com/app/sw.js", "", false},
      {"https://a.com/ap", "https://a.com/app/sw.js", "", false},
      {"https://a.com/", "https://a.com/app/sw.js", "/", true},
      {"https://a.com/other/", "https://a.com/app/sw.js", "../other/", true},
      {"https://a.com/", "https://a.com/app/sw.js", "/other/", false},
      // An allowance of another origin allows nothing.
      {"https://a.com/", "https://a.com/app/sw.js", "https://b.com/", false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(c.ok, ServiceWorkerContext::ScopeIsAllowed(GURL(c.scope), GURL(c.script),
                                                         c.allowed, &error))
        << c.scope << " " << c.allowed;
    // An error text has to appear exactly when the scope is refused.
    EXPECT_EQ(c.ok, error.empty()) << error;
  }
  std::string error;
  // The result is left unused because the table already covers this case; here only the wording
  // counts. Both scopes in it are paths without the origin, and '/app/' is the script's path cut
  // after its last slash.
  ServiceWorkerContext::ScopeIsAllowed(GURL("https://a.com/"),
                                       GURL("https://a.com/app/sw.js"), "", &error);
  EXPECT_EQ(
      "The path of the provided scope ('/') is not under the max scope allowed "
      "('/app/'). Adjust the scope, move the Service Worker script, or use the "
      "Service-Worker-Allowed HTTP header to allow the scope.",
      error);
}

TEST(ServiceWorkerContextTest, ScriptMimeTypes) {
  for (const char* type : {"text/javascript", "application/javascript",
                           "application/x-javascript", "text/ecmascript"})
    EXPECT_TRUE(ServiceWorkerContext::IsJavaScriptMimeType(type)) << type;
  // The empty string is refused too, so a missing type does not pass as JavaScript.
  for (const char* type : {"text/plain", "text/html", "application/json", ""})
    EXPECT_FALSE(ServiceWorkerContext::IsJavaScriptMimeType(type)) << type;
}

// What a partition keeps on disk comes back at the next start, and a URL
// goes to the registration with the longest matching scope.
TEST(ServiceWorkerContextTest, StoredRegistrationsAndLongestScope) {
  // Declared before the contexts, so it is destroyed after them and the directory outlives
  // everything that uses it.
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  // Ids are stored as strings and read back as numbers. The third entry has a scope that is no
  // URL; it must not keep the two good ones from loading.
  const std::string json = R"({"registrations":[
    {"id":"1","scope":"https://a.com/","version_id":"2","script_url":"https://a.com/sw.js","script":"one"},
    {"id":"3","scope":"https://a.com/app/","version_id":"4","script_url":"https://a.com/app/sw.js","script":"two"},
    {"id":"5","scope":"not a url","version_id":"6","script_url":"x","script":""}]})";
  ASSERT_TRUE(base::WriteFile(dir.GetPath().Append("registrations.json"), json));
  ServiceWorkerContext context(dir.GetPath(), {});
  // A registration of 0 means that none matches. "/app" lacks the final slash, so only the scope
  // "/" covers it and it goes to 1; "/app/" lies in both scopes and goes to 3, the longer one.
  struct Case {
    const char* url;
    int64_t registration;
  } cases[] = {
      {"https://a.com/", 1},
      {"https://a.com/page.html", 1},
      {"https://a.com/app", 1},
      {"https://a.com/app/", 3},
      {"https://a.com/app/x/y.html", 3},
      {"https://b.com/app/", 0},
  };
  for (const Case& c : cases) {
    const auto* r = context.FindRegistrationForURL(GURL(c.url));
    EXPECT_EQ(c.registration, r ? r->id : 0) << c.url;
  }
  const auto* app = context.GetRegistration(3);
  // Stops the test here if either pointer is null, as the next lines read through both.
  ASSERT_TRUE(app && app->active);
  EXPECT_EQ("two", app->active->script);
  // A stored version is already activated when it comes back, with no new install.
  EXPECT_EQ(ServiceWorkerVersionState::kActivated, app->active->state);
  // Two of the three stored entries count, as the one with the bad scope is left out.
  EXPECT_EQ(2u, context.GetRegistrationsForOrigin(
                       url::Origin::Create(GURL("https://a.com/")))
                    .size());

  // Unregistering writes the store again.
  EXPECT_TRUE(context.Unregister(1));
  EXPECT_FALSE(context.Unregister(1));
  // The first context is still alive here, so the change must have reached the disk by the time
  // Unregister returned, not when the context is destroyed.
  ServiceWorkerContext again(dir.GetPath(), {});
  EXPECT_EQ(nullptr, again.GetRegistration(1));
  ASSERT_NE(nullptr, again.GetRegistration(3));
  EXPECT_EQ(3, again.FindRegistrationForURL(GURL("https://a.com/app/z"))->id);
}

// A renderer's reports only count for the versions it was given, and
// states follow each other in order.
TEST(ServiceWorkerContextTest, ReportsOfTheRunningRenderer) {
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  ASSERT_TRUE(base::WriteFile(
      dir.GetPath().Append("registrations.json"),
      R"({"registrations":[{"id":"1","scope":"https://a.com/","version_id":"2","script_url":"https://a.com/sw.js","script":"x"}]})"));
  ServiceWorkerContext context(dir.GetPath(), {});
  // Starts as true so that the check after the refused call shows that a refusal clears it.
  bool activate = true;
  // Nobody runs version 2 yet.
  EXPECT_FALSE(context.SetVersionState(2, 7, ServiceWorkerVersionState::kRedundant,
                                       &activate));
  EXPECT_FALSE(activate);
  // Ties version 2 to process 7, which the reports below depend on. A version the context does not
  // know, such as 99, cannot be adopted.
  EXPECT_TRUE(context.AdoptActiveVersion(2, 7));
  EXPECT_FALSE(context.AdoptActiveVersion(99, 7));
  // Process 8 was never given version 2, so its report changes nothing. The empty list also shows
  // that adoption alone does not count as running.
  context.WorkerStarted(2, 8);
  EXPECT_TRUE(context.GetRunningServiceWorkerInfos().empty());
  context.WorkerStarted(2, 7);
  // The map is keyed by version id (2), not by registration id (1). The assertion guards the at(2)
  // calls that follow.
  ASSERT_EQ(1u, context.GetRunningServiceWorkerInfos().count(2));
  EXPECT_EQ(7, context.GetRunningServiceWorkerInfos().at(2).render_process_id);
  EXPECT_EQ("https://a.com/", context.GetRunningServiceWorkerInfos().at(2).scope.spec());
  // An activated version cannot go back to installing.
  EXPECT_FALSE(context.SetVersionState(2, 7, ServiceWorkerVersionState::kInstalling,
                                       &activate));
  // Losing the process ends the running state of its versions without a report from the worker.
  context.ProcessGone(7);
  EXPECT_TRUE(context.GetRunningServiceWorkerInfos().empty());
}

}  // namespace
}  // namespace content
