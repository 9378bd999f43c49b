// The fake world for the repository sources: the five services under their prefixes, and a
// folder of candidate files ("/files/...") answering the ways publishers' servers really do.
#pragma once

#include "engine/sources.h"
#include "net/session.h"
#include "support/fake_world.h"
#include "support/source_pdf.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumark::test {

inline const QString DOI = QStringLiteral("10.1000/xyz");

// Records what each request asked for (timeouts, headers) before handing it to a real session.
class RecordingSession : public HttpSession {
public:
    struct Call {
        QString url;
        RequestOptions options;
    };

    HttpResponse get(const QString& url, const RequestOptions& options = {}) override {
        calls.push_back({url, options});
        return _session.get(url, options);
    }

    FileResponse get_file(const QString& url, const RequestOptions& options = {}) override {
        calls.push_back({url, options});
        return _session.get_file(url, options);
    }

    std::vector<Call> calls;

private:
    Session _session;
};

// One row of a source's table: what its service answers and how the source must end.
struct SourceCase {
    const char* name;
    Reply answer;
    const char* reason; // the expected reason; empty for a PDF found
    bool found;
    std::vector<std::string> fetched; // the candidate paths requested, in order
};

class RepositorySourcesTest : public ::testing::Test {
protected:
    RepositorySourcesTest() {
        FakeServer& server = world.server;
        server.route("/files/ok\\.pdf", Reply::pdf());
        server.route("/files/other\\.pdf", Reply::pdf(4096));
        server.route("/files/html\\.pdf",
                     Reply::html("<html><body>Enable JavaScript</body></html>"));
        server.route("/files/denied\\.pdf", Reply::html("<html>Just a moment...</html>", 403));
        server.route("/files/short\\.pdf", Reply::pdf(1024));
        server.route("/files/moved", Reply::redirect(to_std(server.url("/files/ok.pdf"))));
        Reply stub = Reply::html("<html><script>location='x'</script></html>");
        stub.content_type = "application/pdf"; // only the bytes decide
        server.route("/files/stub\\.pdf", stub);
    }

    // The text with every "$BASE" replaced by the fake server's address.
    std::string with_base(std::string text) const {
        const std::string base = to_std(world.server.base());
        for (size_t at = text.find("$BASE"); at != std::string::npos; at = text.find("$BASE", at))
            text.replace(at, 5, base);
        return text;
    }

    Reply json(const char* text, int status = 200) const {
        return Reply::json(with_base(text), status);
    }
    Reply html(const char* text, int status = 200) const {
        return Reply::html(with_base(text), status);
    }

    // The paths of the candidate files requested since the last clear, in order.
    std::vector<std::string> fetched() const {
        std::vector<std::string> paths;
        for (const RecordedRequest& r : world.server.requests_matching("/files/.*"))
            paths.push_back(r.path);
        return paths;
    }

    static void expect_outcome(const SourceResult& result, bool found, const QString& reason) {
        if (found) {
            const std::optional<QByteArray> pdf = pdf_of(result);
            ASSERT_TRUE(pdf.has_value());
            EXPECT_TRUE(pdf->startsWith("%PDF"));
            EXPECT_GT(pdf->size(), 1024);
        } else {
            EXPECT_FALSE(result.has_pdf());
        }
        EXPECT_EQ(result.reason, reason);
    }

    // Plays every case through the source, the service's route answering the case's answer.
    template <typename Call>
    void run_cases(const std::string& service, const std::string& route,
                   const std::vector<SourceCase>& cases, Call call) {
        for (const SourceCase& c : cases) {
            SCOPED_TRACE(c.name);
            world.route(service, route, c.answer);
            world.server.clear_requests();
            const SourceResult result = call();
            expect_outcome(result, c.found, QString::fromUtf8(c.reason));
            EXPECT_EQ(fetched(), c.fetched);
            EXPECT_EQ(world.requests(service).size(), 1u) << "one query to the service";
        }
    }

    FakeWorld world;
    Endpoints endpoints = world.endpoints();
    RecordingSession session;
};

} // namespace vellumark::test
