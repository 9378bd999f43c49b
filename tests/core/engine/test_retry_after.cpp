// A 429 with a short Retry-After is asked once more inside the same attempt; a long one is the
// failure it is. Through the downloader, as a batch meets it.
#include "engine/paper_downloader.h"
#include "support/fake_world.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace vellumark;
using vellumark::test::FakeWorld;
using vellumark::test::RecordedRequest;
using vellumark::test::Reply;
using vellumark::test::TempWorkspace;

namespace {

// The two rows share one setup and differ in the header value alone. With "1" the first ask gets
// 429 and the second gets the record, so two requests are seen. With "120" the 429 is final after
// one request.
TEST(RetryAfter, SemanticScholarAnswersOnTheSecondAskOrFailsWhenTheWaitIsLong) {
    const struct {
        const char* retry_after;
        bool success;
        size_t asks;
    } cases[] = {{"1", true, 2}, {"120", false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.retry_after);
        FakeWorld world;
        std::atomic_int asked{0};
        const std::string pdf = to_std(world.url("arxiv", "files/paper.pdf"));
        world.route("semantic_scholar", "graph/.*", [&](const RecordedRequest&) {
            // The first call raises the counter to 1 and falls through to the 429. From the second
            // call on, the reply is a record whose open-access link points at the PDF route below,
            // so the download can finish. The counter is atomic, so it stays right even if the
            // handler runs on another thread.
            if (++asked > 1)
                return Reply::json(R"({"paperId":"p","openAccessPdf":{"url":")" + pdf +
                                   R"(","status":"GREEN"}})");
            Reply busy = Reply::json(R"({"message":"Too Many Requests"})", 429);
            busy.headers = {{"Retry-After", c.retry_after}};
            return busy;
        });
        world.route("arxiv", "files/paper\\.pdf", Reply::pdf(3000));
        TempWorkspace ws;
        const PaperDownloader downloader(ws.out_dir(), "me@lab.org", {}, {}, {}, {},
                                         world.endpoints(), [] {});
        const DownloadResult result = downloader.download("10.1000/busy");
        EXPECT_EQ(result.success, c.success);
        EXPECT_EQ(world.requests("semantic_scholar").size(), c.asks);
        // This must stop the test on failure, because the next line takes a reference to the
        // second entry.
        ASSERT_GE(result.attempts.size(), 2);
        const SourceAttempt& s2 = result.attempts[1];
        EXPECT_EQ(s2.source, "Semantic Scholar");
        if (c.success) {
            // A retry logged as an attempt of its own would make this count 3.
            EXPECT_EQ(result.attempts.size(), 2) << "one attempt, the wait inside it";
            EXPECT_EQ(s2.status, "OK");
        } else {
            EXPECT_EQ(s2.status, "FAIL");
            EXPECT_TRUE(s2.detail.startsWith("HTTP error 429")) << to_std(s2.detail);
        }
    }
}

} // namespace
