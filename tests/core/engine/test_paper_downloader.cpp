/*
 * Runs the paper downloader against a fake server and a temporary workspace, and checks the file
 * it saves, the attempts it records and the requests it sends. A download first looks up the
 * title, then asks the built-in sources in order and after them the plugins, until one yields a
 * PDF. The fixture writes progress calls and pauses into one shared list of events, so tests can
 * compare their exact order. Services that a test has not routed answer 404, which lets the chain
 * run on to the plugins. Other tests call the file naming, the session, the work lookup and the
 * PDF fetch directly.
 */
#include "engine/paper_downloader.h"
#include "support/fake_world.h"
#include "support/files.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"
#include "text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

using namespace vellumark;
using vellumark::test::FakeWorld;
using vellumark::test::RecordedRequest;
using vellumark::test::Reply;
using vellumark::test::TempWorkspace;

namespace {

const QString DOI = QStringLiteral("10.1000/xyz");
const QString EMAIL = QStringLiteral("reader@uni.example.org");

// The order is the order of the chain. Tests below count on ten entries, such as index 10 for the
// first plugin, so adding a source means changing those numbers as well.
const QStringList BUILT_IN = {
    "Unpaywall", "Semantic Scholar", "PubMed Central", "Europe PMC",   "arXiv",
    "CORE",      "OA Button",        "CrossRef",       "DOI Redirect", "DOAJ"};

// Yields the same result for whatever DOI it is asked. A nullopt content with a reason plays a
// source that found nothing. Both values are captured by copy, so the entry may outlive the
// arguments.
SourceEntry fixed_source(const QString& name, std::optional<QByteArray> content,
                         QString reason = {}) {
    return {name, [content, reason](const QString&, HttpSession&) {
                return SourceResult{content, reason, std::nullopt};
            }};
}

// A template, so that a test can also throw something that is no std::exception, such as an int.
template <typename Error> SourceEntry throwing_source(const QString& name, Error error) {
    // The return type has to be written out: the body only throws, so it would be deduced as void
    // and would not fit a source.
    return {name, [error](const QString&, HttpSession&) -> SourceResult {
                throw error;
            }};
}

QByteArray pdf(size_t size) {
    return QByteArray::fromStdString(test::pdf_bytes(size));
}

// Every entry of the folder, hidden ones included: half-written files have nowhere to hide.
QStringList entries(const QString& dir) {
    // Folders are listed too, and QDir sorts by name, so the expected lists have to be in that
    // order.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

QStringList names_of(const QList<SourceAttempt>& attempts) {
    QStringList names;
    for (const SourceAttempt& a : attempts)
        names << a.source;
    return names;
}

// Each test gets its own workspace, world and event list, so files and recorded requests do not
// carry over between tests.
class DownloaderTest : public ::testing::Test {
protected:
    // In place of a real wait, the pause only adds an event, which keeps the tests fast and makes
    // the pauses countable. The function holds this, so the downloader must not outlive the
    // fixture.
    PaperDownloader downloader(QList<SourceEntry> plugins = {}) {
        return PaperDownloader(ws.out_dir(), EMAIL, {}, {}, {}, std::move(plugins),
                               world.endpoints(), [this] { events << QStringLiteral("pause"); });
    }
    // Builds a new downloader for each call; the temporary lives until the download has returned.
    // Two runs in one test therefore share the folder and the world, but no downloader.
    DownloadResult run(const QString& doi, QList<SourceEntry> plugins = {}) {
        return downloader(std::move(plugins))
            .download(doi, [this](const QString& d, const QString& source, const QString& status,
                                  const QString& detail) {
                seen_dois << d;
                // An event reads status:source, with :detail added if there is one, for example
                // trying:Unpaywall and then success:Unpaywall:10.1000_xyz.pdf.
                events << status + ':' + source + (detail.isEmpty() ? QString() : ':' + detail);
            });
    }
    // Unpaywall names one PDF address of the world.
    void unpaywall_has_pdf(const std::string& doi_regex = "10\\.1000/xyz") {
        // The PDF is served under the same service name, so counting the requests to unpaywall
        // without a path covers both the lookup and the file.
        world.route("unpaywall", "v2/" + doi_regex,
                    Reply::json(R"({"is_oa": true, "best_oa_location": {"url_for_pdf": ")" +
                                to_std(world.url("unpaywall", "files/paper.pdf")) + R"("}})"));
        // Large enough to pass the check for more than 1024 bytes.
        world.route("unpaywall", "files/paper\\.pdf", Reply::pdf(2048));
    }

    TempWorkspace ws;
    FakeWorld world;
    QStringList events;
    QStringList seen_dois;
};

} // namespace

// Both conditions are needed: 1024 bytes with the marker are one too few, while 2048 bytes without
// it, or with its fourth character wrong, fail in spite of their size.
TEST(PdfTest, NeedsMoreThan1024BytesStartingWithPdfMarker) {
    struct Case {
        QByteArray content;
        bool pdf;
    } cases[] = {
        {pdf(1024), false},
        {pdf(1025), true},
        {pdf(1 << 20), true},
        {QByteArray(2048, 'x'), false},
        {"%PDx" + QByteArray(2048, 'x'), false},
        {QByteArray(), false},
        {"%PDF", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PaperDownloader::_is_pdf(c.content), c.pdf)
            << c.content.left(8).toStdString() << " size " << c.content.size();
}

// The first DOI of a batch keeps the plain name, and later ones that map to the same name get a
// number from 2 upwards.
TEST(FileName, DoisOfABatchWhoseNamesCoincideGetNamesOfTheirOwn) {
    const struct {
        QStringList dois;
        QStringList names; // in the order of the DOIs
    } cases[] = {
        {{"10.1000/a:b", "10.1000/a_b"}, {"10.1000_a_b.pdf", "10.1000_a_b (2).pdf"}},
        {{"10.1000/a_b", "10.1000/a:b", "10.1000/a?b"},
         {"10.1000_a_b.pdf", "10.1000_a_b (2).pdf", "10.1000_a_b (3).pdf"}},
        // A suffixed name that another DOI of the batch makes itself is passed over.
        {{"10.1000/x", "10.1000:x", "10.1000/x (2)"},
         {"10.1000_x.pdf", "10.1000_x (3).pdf", "10.1000_x (2).pdf"}},
        {{"10.1000/a", " 10.1000/a ", "10.1000/b"},
         {"10.1000_a.pdf", "10.1000_a.pdf", "10.1000_b.pdf"}},
    };
    // In the third batch, 10.1000:x would be next in line for 10.1000_x (2).pdf, but 10.1000/x (2)
    // makes that name by itself, so the former moves on to (3), although the other comes later in
    // the list.
    for (const auto& c : cases) {
        const QHash<QString, QString> names = batch_file_names(c.dois);
        QStringList got;
        // The names are keyed by the trimmed DOI, so the same DOI with blanks around it finds the
        // same entry and shares one file.
        for (const QString& doi : c.dois)
            got << names.value(doi.trimmed());
        EXPECT_EQ(got, c.names) << c.dois.join(' ').toStdString();
    }
}

// The third row holds all nine characters, each replaced by one underscore. Dots, brackets,
// semicolons, # and % stay. With its slashes gone, 10.1/../../x is one plain name that cannot
// climb out of a folder.
TEST(FileName, NineCharactersBecomeUnderscores) {
    struct Case {
        const char* doi;
        const char* name;
    } cases[] = {
        {"10.1000/xyz", "10.1000_xyz.pdf"},
        {"10.1000/a:b", "10.1000_a_b.pdf"},
        {"a\\b/c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j.pdf"},
        {"10.1002/(SICI)1;2-#+%", "10.1002_(SICI)1;2-#+%.pdf"},
        {"10.1/../../x", "10.1_.._.._x.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PaperDownloader::_file_name(QString::fromUtf8(c.doi)), QString::fromUtf8(c.name));
}

TEST_F(DownloaderTest, ConstructorMakesTheFolderAndRefusesAFile) {
    // None of the three levels exists yet, so the missing parents have to be made as well.
    const QString nested = ws.path("a/b/c");
    PaperDownloader made(nested);
    EXPECT_TRUE(QFileInfo(nested).isDir());

    vellumark::test::write_file(ws.path("file"), {});
    // A folder cannot be made below a plain file, and the constructor reports this by throwing
    // instead of leaving it to the first download.
    EXPECT_THROW(PaperDownloader(ws.path("file/sub")), std::runtime_error);
}

// Only the names are read here and no source is called, so the plugins need no content.
TEST_F(DownloaderTest, ChainIsTheTenBuiltInSourcesThenPlugins) {
    QStringList names;
    for (const SourceEntry& s :
         downloader({fixed_source("P1", {}), fixed_source("P2", {})}).chain())
        names << s.name;
    EXPECT_EQ(names, BUILT_IN + QStringList({"P1", "P2"}));
}

TEST_F(DownloaderTest, FirstSourceSucceedingGivesOneAttemptAndNoPause) {
    unpaywall_has_pdf();
    const DownloadResult r = run(DOI);

    ASSERT_TRUE(r.success) << r.error.toStdString();
    EXPECT_EQ(r.source, "Unpaywall");
    const QString path = QDir(ws.out_dir()).absoluteFilePath("10.1000_xyz.pdf");
    EXPECT_EQ(r.path, path);
    EXPECT_EQ(QFileInfo(path).size(), 2048);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.attempts, (QList<SourceAttempt>{{"Unpaywall", "OK", "10.1000_xyz.pdf"}}));
    // A success ends the chain without a pause event, as there is no next source to wait for.
    EXPECT_EQ(events, (QStringList{"trying:Unpaywall", "success:Unpaywall:10.1000_xyz.pdf"}));
    // The second source in the chain was not asked.
    EXPECT_TRUE(world.requests("semantic_scholar").empty());
}

// Nothing is routed, so each source fails in its own way, and the details below are those of the
// individual sources.
TEST_F(DownloaderTest, EverySourceFailingGivesTenAttemptsInOrderWithAPauseAfterEach) {
    const DownloadResult r = run(DOI);

    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.error, "All sources exhausted");
    EXPECT_EQ(r.source, "");
    EXPECT_EQ(r.path, "");
    EXPECT_EQ(names_of(r.attempts), BUILT_IN);
    QStringList expected_events;
    for (const SourceAttempt& a : r.attempts) {
        EXPECT_EQ(a.status, "FAIL") << a.source.toStdString() << ": " << a.detail.toStdString();
        // Three events for each attempt. The detail in the event must be the one recorded in the
        // attempt, and the last source is followed by a pause like the others.
        expected_events << "trying:" + a.source << "failed:" + a.source + ':' + a.detail << "pause";
    }
    EXPECT_EQ(events, expected_events);
    // The five index services that answer 404 everywhere:
    EXPECT_EQ(r.attempts[0].detail, "DOI not in Unpaywall");
    EXPECT_EQ(r.attempts[1].detail, "not indexed");
    EXPECT_TRUE(r.attempts[2].detail.startsWith("HTTP error 404"))
        << r.attempts[2].detail.toStdString();
    EXPECT_EQ(r.attempts[3].detail, "HTTP 404");
    EXPECT_EQ(r.attempts[4].detail, "no arXiv preprint found");
    EXPECT_TRUE(QDir(ws.out_dir()).isEmpty());
}

// A source that throws is recorded as ERROR, one that returns no usable PDF as FAIL, and neither
// stops the chain.
TEST_F(DownloaderTest, ErrorsBadContentAndTheSizeLimitAreRecordedAndTheChainGoesOn) {
    // Longer than the 120 characters kept of a detail, both for exception texts and for a source's
    // own reason.
    const std::string long_error(300, 'e');
    const DownloadResult r =
        run(DOI, {throwing_source("Thrower", std::runtime_error(long_error)),
                  throwing_source("Odd thrower", 42),
                  fixed_source("Html", QByteArray("<html><body>Login</body></html>")),
                  fixed_source("Reasoned", std::nullopt, "quota used up"),
                  fixed_source("Rambler", std::nullopt, to_qstring(long_error)),
                  fixed_source("Short", pdf(1024)), fixed_source("Exact", pdf(1025))});

    ASSERT_TRUE(r.success);
    EXPECT_EQ(r.source, "Exact");
    // Skips the ten built-in sources, which find nothing here, so the list starts at the first
    // plugin.
    const QList<SourceAttempt> tail = r.attempts.mid(10);
    // Content that is not a PDF and comes without a reason is recorded as no PDF. The plugin with
    // 1024 bytes falls one short, the one with 1025 is saved.
    EXPECT_EQ(tail, (QList<SourceAttempt>{
                        {"Thrower", "ERROR", QString(120, 'e')},
                        {"Odd thrower", "ERROR", "unknown error"},
                        {"Html", "FAIL", "no PDF"},
                        {"Reasoned", "FAIL", "quota used up"},
                        {"Rambler", "FAIL", QString(120, 'e')},
                        {"Short", "FAIL", "no PDF"},
                        {"Exact", "OK", "10.1000_xyz.pdf"},
                    }));
    // Ten built-in sources and six failing plugins make sixteen; the seventh plugin succeeds and
    // adds none.
    EXPECT_EQ(events.count("pause"), 16);
    EXPECT_EQ(QFileInfo(r.path).size(), 1025);
}

TEST_F(DownloaderTest, UnwritablePdfIsAnErrorAndTheChainGoesOn) {
    unpaywall_has_pdf();
    // A folder where the PDF should go makes every write of that name fail.
    ASSERT_TRUE(QDir(ws.out_dir()).mkpath("10.1000_xyz.pdf"));
    const DownloadResult r = run(DOI, {fixed_source("Plugin", pdf(4096))});

    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.error, "All sources exhausted");
    // Ten built-in sources and one plugin. Only the first and the last hold a PDF and so reach the
    // write, which is why the loop looks at just these two.
    ASSERT_EQ(r.attempts.size(), 11);
    for (const SourceAttempt& a : {r.attempts.first(), r.attempts.last()}) {
        EXPECT_EQ(a.status, "ERROR") << a.source.toStdString();
        EXPECT_FALSE(a.detail.isEmpty());
        EXPECT_LE(a.detail.size(), 120);
    }
    // A failed write does not end the run: the source after Unpaywall was still asked.
    EXPECT_FALSE(world.requests("semantic_scholar").empty());
    EXPECT_TRUE(QFileInfo(QDir(ws.out_dir()).filePath("10.1000_xyz.pdf")).isDir());
    EXPECT_EQ(entries(ws.out_dir()), QStringList{"10.1000_xyz.pdf"}) << "no streamed file is left";
}

TEST_F(DownloaderTest, CandidatesStreamIntoTheOutputFolderAndOnlyTheAcceptedPdfStays) {
    const std::string served = test::pdf_bytes(300000);
    // The list of addresses is put together when the request comes in, in the order of the names.
    // Three unusable candidates stand before the good one, so all of them have to be tried.
    world.route("unpaywall", "v2/.*", [&](const RecordedRequest&) {
        std::string locations;
        for (const char* name : {"page", "short", "gone", "paper"})
            locations += std::string(locations.empty() ? "" : ",") + R"({"url_for_pdf": ")" +
                         to_std(world.url("files", name)) + R"("})";
        return Reply::json(R"({"is_oa": true, "oa_locations": [)" + locations + "]}");
    });
    world.route("files", "page", Reply::html("<html>" + std::string(5000, ' ') + "</html>"));
    // One byte short of the smallest size accepted.
    world.route("files", "short", Reply::pdf(1024));
    Reply gone = Reply::pdf(4096);
    // The body would pass as a PDF, so only the status can rule this candidate out.
    gone.status = 404;
    world.route("files", "gone", gone);
    Reply paper = Reply::pdf(served.size());
    // The body is compressed for the transfer, while the saved file must equal the uncompressed
    // bytes.
    paper.gzip = true;
    world.route("files", "paper", paper);
    vellumark::test::write_file(QDir(ws.out_dir()).filePath("10.1000_xyz.pdf"), "an old copy");

    const DownloadResult r = run(DOI);

    ASSERT_TRUE(r.success) << r.error.toStdString();
    EXPECT_EQ(r.source, "Unpaywall");
    // One request for each candidate: none was skipped and none was asked twice.
    EXPECT_EQ(world.requests("files").size(), 4u);
    EXPECT_EQ(vellumark::test::read_all(r.path), QByteArray::fromStdString(served));
    // The earlier copy is replaced under its own name, and nothing is left of the rejected bodies.
    EXPECT_EQ(entries(ws.out_dir()), QStringList{"10.1000_xyz.pdf"});
}

TEST_F(DownloaderTest, StreamedPdfGetsANewFilesPermissionsOrKeepsThoseOfTheFileItReplaces) {
    unpaywall_has_pdf("10\\.1000/.*");
    // An ordinary file written in the same process shows which permissions a new file gets here,
    // so the test does not depend on the umask.
    const QString reference = ws.path("reference");
    vellumark::test::write_file(reference, "any new file");
    const QString replaced = QDir(ws.out_dir()).filePath("10.1000_old.pdf");
    vellumark::test::write_file(replaced, "an old copy");
    ASSERT_TRUE(QFile::setPermissions(replaced, QFile::ReadOwner | QFile::WriteOwner));
    // Read back instead of repeating the flags set above, since Qt may report more of them, such
    // as those for the current user.
    const QFile::Permissions owner_only = QFile::permissions(replaced);

    const DownloadResult fresh = run(DOI);
    const DownloadResult again = run("10.1000/old");

    ASSERT_TRUE(fresh.success && again.success);
    EXPECT_EQ(QFile::permissions(fresh.path), QFile::permissions(reference));
    EXPECT_EQ(again.path, replaced);
    EXPECT_EQ(QFile::permissions(replaced), owner_only);
    // The size shows that the content was replaced even though the permissions stayed.
    EXPECT_EQ(QFileInfo(replaced).size(), 2048);
}

TEST_F(DownloaderTest, AStreamedBodyLivesBesideThePdfsAndGoesWhenTheSourceFails) {
    world.route("files", "paper", Reply::pdf(8000));
    QString seen_at;
    bool existed = false;
    // The lambda notes where the streamed body lies while the response is still alive. The
    // exception then destroys the response, and the file has to go with it.
    const SourceEntry streams_then_throws = {
        "Streamer", [&](const QString&, HttpSession& session) -> SourceResult {
            const FileResponse got = session.get_file(world.url("files", "paper"));
            seen_at = QFileInfo(got.body.path()).absolutePath();
            existed = QFileInfo::exists(got.body.path());
            throw std::runtime_error("broke after the download");
        }};
    // The body is moved into the result, which from then on owns the file; when the result is
    // refused, the file must go too.
    const SourceEntry streams_wrong_status = {
        "Wrong status", [&](const QString&, HttpSession& session) {
            FileResponse got = session.get_file(world.url("files", "missing"));
            return SourceResult::found(std::move(got.body)); // a 404 page is not a PDF
        }};
    const DownloadResult r = run(DOI, {streams_then_throws, streams_wrong_status});

    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.attempts.at(10), (SourceAttempt{"Streamer", "ERROR", "broke after the download"}));
    EXPECT_EQ(r.attempts.at(11), (SourceAttempt{"Wrong status", "FAIL", "no PDF"}));
    EXPECT_EQ(seen_at, QDir(ws.out_dir()).absolutePath());
    EXPECT_TRUE(existed);
    // Neither the body dropped by the exception nor the one refused as no PDF is left, and hidden
    // files are counted as well.
    EXPECT_EQ(entries(ws.out_dir()), QStringList());
}

// A source may hand over bytes in memory or a file already on disk; both must end up complete
// under the name made from the DOI.
TEST_F(DownloaderTest, PluginBytesAndStreamedFilesAreBothSaved) {
    world.route("files", "paper", Reply::pdf(6000));
    const SourceEntry streams = {"Streamer", [&](const QString&, HttpSession& session) {
                                     FileResponse got =
                                         session.get_file(world.url("files", "paper"));
                                     return SourceResult::found(std::move(got.body));
                                 }};
    const DownloadResult bytes = run(DOI, {fixed_source("Bytes", pdf(3000))});
    // A different DOI, so that the second run does not overwrite the first file.
    const DownloadResult streamed = run("10.1000/other", {streams});

    ASSERT_TRUE(bytes.success);
    EXPECT_EQ(bytes.source, "Bytes");
    EXPECT_EQ(vellumark::test::read_all(bytes.path), pdf(3000));
    ASSERT_TRUE(streamed.success);
    EXPECT_EQ(streamed.source, "Streamer");
    EXPECT_EQ(vellumark::test::read_all(streamed.path), pdf(6000));
    EXPECT_EQ(entries(ws.out_dir()), (QStringList{"10.1000_other.pdf", "10.1000_xyz.pdf"}));
}

TEST_F(DownloaderTest, DoiIsTrimmedEverywhere) {
    unpaywall_has_pdf();
    const DownloadResult r = run(" \t 10.1000/xyz \n");

    EXPECT_EQ(r.doi, DOI);
    EXPECT_TRUE(r.path.endsWith("/10.1000_xyz.pdf"));
    // Each DOI passed to the progress callback must be the trimmed one. The next check is needed
    // because zero equals zero when the callback is not called.
    EXPECT_EQ(seen_dois.count(DOI), seen_dois.size());
    EXPECT_FALSE(seen_dois.isEmpty());
    // This is the title lookup. CrossRef as a source is not reached, since Unpaywall already has
    // the PDF.
    ASSERT_EQ(world.requests("crossref").size(), 1u);
    EXPECT_EQ(world.requests("crossref")[0].path, "/crossref/works/10.1000/xyz");
    EXPECT_EQ(world.requests("unpaywall", "v2/.*").at(0).path, "/unpaywall/v2/10.1000/xyz");
}

TEST_F(DownloaderTest, TitleIsLookedUpBeforeAnySource) {
    world.route("crossref", "works/.*",
                Reply::json(R"({"status":"ok","message":{"title":["Deep Sea Worms"]}})"));
    const DownloadResult r = run(DOI);

    EXPECT_EQ(r.title, "Deep Sea Worms");
    // Requests to all services in the order they arrived, so the first one shows what happens
    // before any source. The title is kept although no source finds a PDF.
    const auto all = world.server.requests();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].path, "/crossref/works/10.1000/xyz");
    EXPECT_EQ(all[0].raw_query, "mailto=" + to_std(EMAIL));
}

// Anything that is missing, of the wrong type or not a good answer leaves its own field at the
// default, which is an empty text or the year 0, and does not throw.
TEST_F(DownloaderTest, WorkLookupTakesTheFirstTitleTheYearAndThePublisherOrNothing) {
    const std::string long_title(250, 'T');
    struct Case {
        const char* name;
        Reply reply;
        QString title;
        // Rows that name no year or publisher thus expect none to be found.
        int year = 0;
        QString publisher = {};
    } cases[] = {
        {"first of several", Reply::json(R"({"message":{"title":["One","Two"]}})"), "One"},
        {"cut to 200", Reply::json(R"({"message":{"title":[")" + long_title + R"("]}})"),
         QString(200, 'T')},
        {"empty list", Reply::json(R"({"message":{"title":[]}})"), ""},
        {"no title", Reply::json(R"({"message":{}})"), ""},
        {"title is text", Reply::json(R"({"message":{"title":"Plain"}})"), ""},
        {"not found", Reply::text("Resource not found.", 404), ""},
        {"not JSON", Reply::html("<html>busy</html>"), ""},
        {"server error", Reply::json(R"({"message":{"title":["X"]}})", 500), ""},
        {"issued and publisher",
         Reply::json(R"({"message":{"title":["T"],"publisher":"Elsevier BV",)"
                     R"("issued":{"date-parts":[[2019,3,1]]}}})"),
         "T", 2019, "Elsevier BV"},
        {"partial date", Reply::json(R"({"message":{"issued":{"date-parts":[[2021]]}}})"), "",
         2021},
        {"empty issue date, print date",
         Reply::json(R"({"message":{"issued":{"date-parts":[[null]]},)"
                     R"("published-print":{"date-parts":[[2007,5]]}}})"),
         "", 2007},
        {"year as text", Reply::json(R"({"message":{"issued":{"date-parts":[["2019"]]}}})"), ""},
        {"publisher not text", Reply::json(R"({"message":{"publisher":["A"]}})"), ""},
    };
    // Two rows are easily misread. An issue date of [[null]] counts as no date, so the print date
    // gives 2007. With status 500 the title X is ignored although the body is well formed.
    for (const auto& c : cases) {
        FakeWorld w; // before the session: a server outlives no kept-alive connection to it
        w.route("crossref", "works/.*", c.reply);
        const auto session = PaperDownloader::_session({}, {});
        const auto work = PaperDownloader::_get_work(DOI, EMAIL, *session, w.endpoints());
        EXPECT_EQ(work.title, c.title) << c.name;
        EXPECT_EQ(work.year, c.year) << c.name;
        EXPECT_EQ(work.publisher, c.publisher) << c.name;
    }
    // No fake server stands behind this address, so the lookup meets a failed connection and must
    // still return an empty title.
    const Endpoints down = Endpoints().set("crossref", "http://127.0.0.1:1");
    EXPECT_EQ(
        PaperDownloader::_get_work(DOI, EMAIL, *PaperDownloader::_session({}, {}), down).title, "");
}

TEST_F(DownloaderTest, SessionSendsBrowserHeadersCookiesAndUsesTheProxy) {
    world.route("crossref", "echo", Reply::text("ok"));
    // Blanks around names and values are trimmed, and the part without an equals sign is dropped,
    // which leaves sid=42 and lang=en.
    const auto session = PaperDownloader::_session({}, QStringLiteral(" sid = 42 ; junk; lang=en"));
    ASSERT_EQ(session->get(world.url("crossref", "echo")).status, 200);
    const RecordedRequest req = world.requests("crossref").at(0);
    EXPECT_EQ(req.header("User-Agent"),
              "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/122.0.0.0 Safari/537.36");
    EXPECT_EQ(req.header("Accept"),
              "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    EXPECT_EQ(req.header("Accept-Language"), "en-US,en;q=0.9");
    EXPECT_EQ(req.header("Connection"), "keep-alive");
    EXPECT_EQ(req.header("Cookie"), "sid=42; lang=en");

    // A client sends a proxy the full address as its target, hence the route with a scheme and a
    // host. Names under .invalid do not resolve, so the reply can only have come through the
    // proxy.
    world.server.route("http://journal\\.invalid/paper", Reply::text("via proxy"));
    const auto proxied = PaperDownloader::_session(world.server.base(), {});
    EXPECT_EQ(proxied->get("http://journal.invalid/paper").body, "via proxy");
    EXPECT_EQ(world.server.requests().back().target, "http://journal.invalid/paper");
}

TEST_F(DownloaderTest, FetchTakesOnlyWebAddressesAndNeverReadsLocalFiles) {
    const QString secret = ws.path("secret.pdf");
    // A valid PDF of sufficient size, so it would be accepted if it were read; only the kind of
    // address can keep it out.
    vellumark::test::write_file(secret, pdf(4096));
    // The first address is a normal web address, so the check has to hold for the target of a
    // redirect too.
    world.route("arxiv", "to-file", Reply::redirect("file://" + to_std(secret)));
    world.route("arxiv", "ok\\.pdf", Reply::pdf(3000));
    world.route("arxiv", "page", Reply::html("<html>" + std::string(3000, ' ') + "</html>"));
    Reply gone = Reply::pdf(3000); // PDF bytes, but not a 200
    gone.status = 410;
    world.route("arxiv", "gone", gone);
    const auto session = PaperDownloader::_session({}, {});

    struct Case {
        QString url;
        bool pdf;
    } cases[] = {
        {world.url("arxiv", "ok.pdf"), true},
        {"file://" + secret, false},
        {secret, false},
        {world.url("arxiv", "to-file"), false},
        {world.url("arxiv", "page"), false},
        {world.url("arxiv", "gone"), false},
        {"ftp://127.0.0.1/x.pdf", false},
        {"not an address", false},
        {"", false},
    };
    // Only the first address gives a PDF. The others, down to an empty string, must give an empty
    // result and must not throw.
    for (const auto& c : cases)
        EXPECT_EQ(PaperDownloader::_fetch_pdf(c.url, *session).has_value(), c.pdf)
            << c.url.toStdString();
}

// Both calls share one session, so the second also shows that the Referer of the first does not
// stick to it.
TEST_F(DownloaderTest, FetchSendsTheRefererOnlyWhenGiven) {
    world.route("arxiv", "p\\.pdf", Reply::pdf(2000));
    const auto session = PaperDownloader::_session({}, {});
    ASSERT_TRUE(
        PaperDownloader::_fetch_pdf(world.url("arxiv", "p.pdf"), *session, "http://land/x"));
    ASSERT_TRUE(PaperDownloader::_fetch_pdf(world.url("arxiv", "p.pdf"), *session));
    const auto reqs = world.requests("arxiv");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].header("Referer"), "http://land/x");
    EXPECT_FALSE(reqs[1].has_header("Referer"));
}

TEST_F(DownloaderTest, HostileDoiStaysOneFileInsideTheOutputFolder) {
    const DownloadResult r = run("10.1/../../x", {fixed_source("Plugin", pdf(2000))});
    ASSERT_TRUE(r.success);
    EXPECT_EQ(QFileInfo(r.path).absolutePath(), QDir(ws.out_dir()).absolutePath());
    EXPECT_EQ(QFileInfo(r.path).fileName(), "10.1_.._.._x.pdf");
    // The dots in the DOI did not lead to a file in the folder at the root of the workspace.
    EXPECT_EQ(QDir(ws.dir.path()).entryList(QDir::Files), QStringList());
}

TEST_F(DownloaderTest, ThrowingProgressCallbackDoesNotEscape) {
    unpaywall_has_pdf();
    const DownloadResult r = downloader().download(
        DOI, [](const QString&, const QString&, const QString&, const QString&) {
            // Thrown at the very first progress call, before any source has answered; the download
            // must still go through and record its attempt.
            throw std::logic_error("observer broke");
        });
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.attempts.size(), 1);
}

// The characters are removed, not replaced by underscores. This covers those below the blank, 007f
// and the range up to 009f, while 00a0 and beyond stay. Of an escape sequence only the control
// character goes, so [31m is left in the name.
TEST(FileName, ControlCharactersAreDropped) {
    struct Case {
        QString doi;
        const char* name;
    } cases[] = {
        {QStringLiteral("10.1234/ok") + QChar(0) + QChar(0), "10.1234_ok.pdf"},
        {QStringLiteral("10.1234/a\u001b[31mb\u0007"), "10.1234_a[31mb.pdf"},
        {QStringLiteral("10.1234/a\nb\rc\td"), "10.1234_abcd.pdf"},
        {QStringLiteral("10.1234/a\u007fb\u0085c\u009bd\u009fe"), "10.1234_abcde.pdf"},
        {QStringLiteral("10.1234/\u00a0caf\u00e9"), "10.1234_\u00a0caf\u00e9.pdf"}, // printable
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaperDownloader::_file_name(c.doi), QString::fromUtf8(c.name))
            << c.doi.toStdString();
}

// The DOI is checked before anything else happens, so a refused one leaves no request, no attempt
// and no file.
TEST_F(DownloaderTest, InvalidDoiAsksNoServiceAndNoSource) {
    bool plugin_called = false;
    const SourceEntry plugin{QStringLiteral("Plugin"), [&](const QString&, HttpSession&) {
                                 plugin_called = true;
                                 return SourceResult{pdf(2000), {}, std::nullopt};
                             }};
    struct Case {
        QString doi;
        const char* reason;
    } cases[] = {
        {QStringLiteral("victim.txt") + QChar(0), "holds a control character"},
        {QStringLiteral("10.1234/x\u001b]0;title\u0007"), "holds a control character"},
        {QStringLiteral("../victim.txt"), "not of the form 10.NNNN/suffix"},
    };
    for (const Case& c : cases) {
        const DownloadResult r = run(c.doi, {plugin});
        EXPECT_FALSE(r.success) << c.doi.toStdString();
        EXPECT_EQ(r.error, QStringLiteral("Invalid DOI (%1)").arg(QLatin1String(c.reason)));
        // The DOI handed back in the result has lost its control characters, so it can be shown or
        // logged.
        EXPECT_FALSE(has_control_character(r.doi)) << c.doi.toStdString();
        EXPECT_TRUE(r.attempts.isEmpty());
    }
    EXPECT_FALSE(plugin_called);
    // Not even the title lookup at CrossRef was sent.
    EXPECT_TRUE(world.server.requests().empty());
    EXPECT_TRUE(entries(ws.out_dir()).isEmpty());
}

TEST_F(DownloaderTest, TitleFromTheAnswerLosesItsControlCharacters) {
    world.route("crossref", "works/.*",
                Reply::json(R"({"message":{"title":["Deep\u001b[2J Sea\u0007\tWorms\r\nX"]}})"));
    EXPECT_EQ(run(DOI).title, "Deep[2J Sea\tWormsX");
}

// A file is removed only if it has the leading dot, the vellumark prefix and the part ending, and
// is old as well. Each row that stays lacks at least one of these.
TEST_F(DownloaderTest, StalePartFilesGoWhenARunStartsAndNothingElseDoes) {
    const QDateTime two_days_ago = QDateTime::currentDateTime().addDays(-2);
    struct Case {
        const char* name;
        bool old;
        bool stays;
    } cases[] = {
        {".vellumark-0123456789abcdef.part", true, false},
        {".vellumark-fedcba9876543210.part", false, true}, // may belong to a run still going
        {"vellumark-0123456789abcdef.part", true, true},
        {".vellumark-0123456789abcdef.pdf", true, true},
        {"paper.part", true, true},
        {"10.1000_xyz.pdf", true, true},
    };
    // No downloader has been built yet, so the output folder may not exist.
    QDir().mkpath(ws.out_dir());
    for (const Case& c : cases) {
        QFile file(QDir(ws.out_dir()).filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("partial");
        // Written out before the time is set, as a later write on closing would make the file look
        // new again.
        file.flush();
        if (c.old) {
            // Qt sets the time only on an open file, so this has to come before the file is closed
            // at the end of the loop body.
            ASSERT_TRUE(file.setFileTime(two_days_ago, QFileDevice::FileModificationTime));
        }
    }
    // Building the downloader is enough to remove the old files; no download has to be started.
    downloader();
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(QDir(ws.out_dir()).filePath(QString::fromLatin1(c.name))),
                  c.stays)
            << c.name;
}
