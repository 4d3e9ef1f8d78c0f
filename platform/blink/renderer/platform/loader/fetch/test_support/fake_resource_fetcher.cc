/*
 * Plays a network from memory. Fetch logs the request, picks a fixture and creates a Load, whose
 * steps run as separate tasks: the response, then one chunk per task, then the end. A held load
 * has no task queued and waits in held_ until Release schedules its next step. Tasks and held_
 * refer to loads through weak pointers, as the caller owns the handle and may destroy it at any
 * point. The fetcher itself must outlive its loads, which update its counters through a plain
 * pointer.
 */
#include "blink/renderer/platform/loader/fetch/test_support/fake_resource_fetcher.h"

#include <algorithm>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"
#include "base/time/time.h"
#include "net/base/net_errors.h"

namespace blink {

// Leaves the active count exactly once: in Finish when it runs to its end, or in the destructor,
// which also counts a cancellation.
class FakeResourceFetcher::Load : public FetchHandle {
 public:
  Load(FakeResourceFetcher* fetcher, FetchClient* client, GURL url,
       std::optional<Fixture> fixture)
      : fetcher_(fetcher),
        client_(client),
        url_(std::move(url)),
        fixture_(std::move(fixture)) {
    fetcher_->max_active_ = std::max(fetcher_->max_active_, ++fetcher_->active_);
  }
  ~Load() override {
    if (!finished_) {
      --fetcher_->active_;
      ++fetcher_->cancelled_;
    }
  }

  base::WeakPtr<Load> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }
  const GURL& url() const { return url_; }
  const std::optional<Fixture>& fixture() const { return fixture_; }

  // Does one piece of work per call and tells from responded_ and offset_ which piece is next.
  void Step() {
    // The client may destroy this load from inside its calls, so members are touched after a call
    // only if this pointer still holds.
    base::WeakPtr<Load> self = GetWeakPtr();
    // Neither case sends a response first: a URL without a fixture fails as not found, a fixture
    // with net_error fails with that.
    if (!fixture_ || fixture_->net_error) {
      Finish(fixture_ ? fixture_->net_error : net::ERR_FILE_NOT_FOUND);
      return;
    }
    if (!responded_) {
      responded_ = true;
      ResourceResponse response;
      response.url = fixture_->final_url.empty() ? url_
                                                 : GURL(fixture_->final_url);
      response.mime_type = fixture_->mime_type.empty()
                               ? GuessMimeType(url_)
                               : fixture_->mime_type;
      response.charset = fixture_->charset;
      response.content_length = static_cast<int64_t>(fixture_->body.size());
      response.http_status_code = fixture_->http_status;
      response.status_text = fixture_->status_text;
      response.headers = fixture_->headers;
      // With one hop the list has three entries: the requested URL, the hop and the final URL.
      // Without hops it stays empty.
      if (!fixture_->redirect_hops.empty()) {
        response.url_list.push_back(url_);
        for (const std::string& hop : fixture_->redirect_hops)
          response.url_list.push_back(GURL(hop));
        response.url_list.push_back(response.url);
      }
      client_->DidReceiveResponse(response);
      if (self && fixture_->hold_body)
        fetcher_->held_.push_back(self);
      else if (self)
        ScheduleStep(0);
      return;
    }
    const std::string& body = fixture_->body;
    if (offset_ < body.size()) {
      // A chunk size of 0 sends the body in one call. An empty body does not get here and goes
      // straight to the end, without a data call.
      size_t n = fixture_->chunk_size ? fixture_->chunk_size : body.size();
      n = std::min(n, body.size() - offset_);
      std::string_view chunk(body.data() + offset_, n);
      // Advanced before the client is called, because the load may be gone afterwards.
      offset_ += n;
      client_->DidReceiveData(chunk);
      if (self)
        ScheduleStep(0);
      return;
    }
    Finish(fixture_->error_after_body);
  }

  // Also used with a delay of 0, so that the client hears from a new task and not from inside
  // Fetch or its own previous call.
  void ScheduleStep(int delay_ms) {
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostDelayedTask(
        FROM_HERE, base::BindOnce(&Load::Step, GetWeakPtr()),
        base::Milliseconds(delay_ms));
  }

 private:
  void Finish(int net_error) {
    // Set before the client is called: it may destroy the load from there, and the destructor
    // would otherwise lower the count again and report a cancellation.
    finished_ = true;
    --fetcher_->active_;
    client_->DidFinishLoading(net_error);
  }

  FakeResourceFetcher* fetcher_;
  FetchClient* client_;
  GURL url_;
  std::optional<Fixture> fixture_;
  bool responded_ = false;
  bool finished_ = false;
  size_t offset_ = 0;
  base::WeakPtrFactory<Load> weak_factory_{this};
};

FakeResourceFetcher::FakeResourceFetcher() = default;
FakeResourceFetcher::~FakeResourceFetcher() = default;

void FakeResourceFetcher::Serve(const std::string& url, Fixture fixture) {
  fixtures_[GURL(url).spec()] = std::move(fixture);
}

void FakeResourceFetcher::Serve(const std::string& url,
                                const std::string& body,
                                const std::string& mime_type) {
  Fixture fixture;
  fixture.body = body;
  fixture.mime_type = mime_type;
  Serve(url, std::move(fixture));
}

void FakeResourceFetcher::ServeGenerated(
    std::function<std::optional<Fixture>(const GURL& url)> generator) {
  generator_ = std::move(generator);
}

std::unique_ptr<FetchHandle> FakeResourceFetcher::Fetch(
    const ResourceRequest& request, FetchClient* client) {
  full_requests_.push_back(request);
  requests_.push_back(std::string(RequestDestinationName(request.destination)) +
                      " " + request.url.possibly_invalid_spec());
  // The load gets a copy, so a later Serve for the same URL does not change a load under way.
  std::optional<Fixture> fixture;
  auto it = fixtures_.find(request.url.possibly_invalid_spec());
  if (it != fixtures_.end())
    fixture = it->second;
  else if (generator_)
    fixture = generator_(request.url);
  auto load = std::make_unique<Load>(this, client, request.url, fixture);
  if (fixture && fixture->hold)
    held_.push_back(load->GetWeakPtr());
  else
    load->ScheduleStep(fixture ? fixture->delay_ms : 0);
  return load;
}

// Schedules the steps instead of running them, so the clients hear nothing until the test runs its
// tasks. A fixture with both hold and hold_body needs two releases: one for the response, one for
// the body.
bool FakeResourceFetcher::Release(const std::string& url) {
  std::string spec = GURL(url).spec();
  bool any = false;
  std::vector<base::WeakPtr<Load>> still_held;
  for (base::WeakPtr<Load>& load : held_) {
    // The load was destroyed while it waited; its entry is dropped and does not count as released.
    if (!load)
      continue;
    if (load->url().spec() == spec) {
      load->ScheduleStep(load->fixture()->delay_ms);
      any = true;
    } else {
      still_held.push_back(load);
    }
  }
  held_ = std::move(still_held);
  return any;
}

size_t FakeResourceFetcher::RequestCount(const std::string& url) const {
  std::string spec = GURL(url).spec();
  size_t n = 0;
  for (const std::string& r : requests_) {
    if (r.substr(r.find(' ') + 1) == spec)
      ++n;
  }
  return n;
}

// Takes what follows the last dot of the path, so "/a.min.js" gives "js". Without a dot, or with
// an ending not in the table, the type is application/octet-stream. The match is case-sensitive.
std::string FakeResourceFetcher::GuessMimeType(const GURL& url) {
  std::string path = url.path();
  std::string ext = path.substr(path.rfind('.') == std::string::npos
                                    ? path.size()
                                    : path.rfind('.') + 1);
  static const std::map<std::string, std::string> kTypes = {
      {"html", "text/html"},  {"htm", "text/html"},
      {"js", "text/javascript"}, {"mjs", "text/javascript"},
      {"css", "text/css"},    {"png", "image/png"},
      {"gif", "image/gif"},   {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"}, {"txt", "text/plain"},
      {"json", "application/json"}, {"svg", "image/svg+xml"},
  };
  auto it = kTypes.find(ext);
  return it == kTypes.end() ? "application/octet-stream" : it->second;
}

}  // namespace blink
