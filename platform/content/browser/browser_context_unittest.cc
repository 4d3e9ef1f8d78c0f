/*
 * Checks that browser contexts keep their zoom levels, renderer processes and storage partitions
 * apart. A small context subclass supplies a path and an in-memory flag and logs the partition
 * paths it is asked to make zoom delegates for. Pages created on such contexts are then compared
 * by the zoom map and the process they were given.
 */
#include "content/public/browser/browser_context.h"

#include <memory>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "content/public/browser/host_zoom_map.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/site_instance.h"
#include "content/public/browser/storage_partition.h"
#include "content/public/browser/web_contents.h"
#include "content/test_support/browser_task_environment.h"
#include "gtest/gtest.h"

namespace content {
namespace {

// Records the delegates the context is asked for.
class TestBrowserContext : public BrowserContext {
 public:
  TestBrowserContext(const std::string& path, bool in_memory)
      : path_(path), in_memory_(in_memory) {}

  base::FilePath GetPath() override { return path_; }
  bool IsOffTheRecord() override { return in_memory_; }
  std::unique_ptr<ZoomLevelDelegate> CreateZoomLevelDelegate(
      const base::FilePath& partition_path) override {
    // Appends instead of keeping the last path, so that a second request for the same partition
    // shows up as an extra entry.
    delegate_paths.push_back(partition_path.value());
    return nullptr;
  }

  std::vector<std::string> delegate_paths;

 private:
  const base::FilePath path_;
  const bool in_memory_;
};

// A null context is passed on as it is; the page then uses the default zoom map.
std::unique_ptr<WebContents> PageOf(BrowserContext* context) {
  WebContents::CreateParams params;
  params.browser_context = context;
  return WebContents::Create(params);
}

class BrowserContextTest : public testing::Test {
 protected:
  // The default map belongs to the process, not to a test, so it has to be dropped between tests.
  void TearDown() override { HostZoomMap::ResetDefaultForTesting(); }

  BrowserTaskEnvironment env_;
};

TEST_F(BrowserContextTest, PagesOfTwoContextsHaveTheirOwnZoomAndProcesses) {
  // Declared before the pages and so destroyed after them: each page points to its context.
  TestBrowserContext a("/data/a", false);
  TestBrowserContext b("/data/b", false);
  std::unique_ptr<WebContents> a1 = PageOf(&a);
  std::unique_ptr<WebContents> a2 = PageOf(&a);
  std::unique_ptr<WebContents> b1 = PageOf(&b);
  std::unique_ptr<WebContents> none = PageOf(nullptr);

  EXPECT_EQ(&a, a1->GetBrowserContext());
  HostZoomMap* map_a = HostZoomMap::GetForWebContents(a1.get());
  EXPECT_EQ(map_a, HostZoomMap::GetForWebContents(a2.get()));
  EXPECT_EQ(map_a, HostZoomMap::GetDefaultForBrowserContext(&a));
  HostZoomMap* map_b = HostZoomMap::GetForWebContents(b1.get());
  EXPECT_NE(map_a, map_b);
  EXPECT_EQ(HostZoomMap::GetDefault(),
            HostZoomMap::GetForWebContents(none.get()));
  EXPECT_NE(map_a, HostZoomMap::GetDefault());
  // Each context's delegate is made once, for its own directory.
  EXPECT_EQ(std::vector<std::string>{"/data/a"}, a.delegate_paths);
  EXPECT_EQ(std::vector<std::string>{"/data/b"}, b.delegate_paths);

  // Set by host alone, the level 2.0 is also found when https is asked for, while map_b still
  // answers 0.0 for the same host.
  map_a->SetZoomLevelForHost("x.test", 2.0);
  EXPECT_EQ(2.0, map_a->GetZoomLevelForHostAndScheme("https", "x.test"));
  EXPECT_EQ(0.0, map_b->GetZoomLevelForHostAndScheme("https", "x.test"));

  // A renderer serves the pages of one context only.
  for (WebContents* page : {a1.get(), a2.get(), b1.get()}) {
    RenderProcessHost* process = page->GetPrimaryMainFrame()->GetProcess();
    EXPECT_EQ(page->GetBrowserContext(), process->GetBrowserContext());
  }
  // Whether a1 and a2 share a process is left open.
  EXPECT_NE(a1->GetPrimaryMainFrame()->GetProcess(),
            b1->GetPrimaryMainFrame()->GetProcess());
}

TEST_F(BrowserContextTest, AStoragePartitionInMemoryHasNoDirectory) {
  TestBrowserContext disk("/data/a", false);
  // Has a path of its own, so the empty partition path below comes from the in-memory flag.
  TestBrowserContext memory("/data", true);
  StoragePartition* partition = disk.GetDefaultStoragePartition();
  EXPECT_EQ(partition, disk.GetDefaultStoragePartition());
  EXPECT_EQ(&disk, partition->browser_context());
  EXPECT_FALSE(partition->IsInMemory());
  EXPECT_EQ("/data/a", partition->GetPath().value());
  EXPECT_TRUE(memory.GetDefaultStoragePartition()->IsInMemory());
  EXPECT_TRUE(memory.GetDefaultStoragePartition()->GetPath().empty());
}

}  // namespace
}  // namespace content
