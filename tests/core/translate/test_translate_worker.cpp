#include "net/endpoints.h"
#include "support/fake_server.h"
#include "support/test_utils.h"
#include "translate/translate_worker.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <utility>
#include <vector>

using namespace vellumark;
using vellumark::test::FakeServer;
using vellumark::test::RecordedRequest;
using vellumark::test::Reply;

namespace {

// Google's answer: one segment per sentence, [translated, original, null, null, score].
Reply google_answer(const std::vector<std::string>& pieces) {
    Json segments = Json::array();
    for (const std::string& piece : pieces)
        segments.push_back({piece, "original", nullptr, nullptr, 10});
    const Json answer = {segments, nullptr, "en", nullptr, nullptr, nullptr, 1.0, Json::array()};
    return Reply::json(answer.dump());
}

Json mymemory_body(const std::string& translated, const Json& status = 200) {
    return {{"responseData", {{"translatedText", translated}, {"match", 0.85}}},
            {"quotaFinished", false},
            {"mtLangSupported", nullptr},
            {"responseDetails", ""},
            {"responseStatus", status},
            {"responderId", nullptr},
            {"exception_code", nullptr},
            {"matches", Json::array()}};
}

Reply mymemory_answer(const std::string& translated, const Json& status = 200) {
    return Reply::json(mymemory_body(translated, status).dump());
}

struct Outcome {
    std::vector<std::pair<int, QString>> results;
    QStringList logs;
    int pauses = 0;
    int finished = 0;
};

class TranslateTest : public ::testing::Test {
protected:
    FakeServer google, mymemory;

    Endpoints endpoints() const {
        Endpoints e = Endpoints().set_pacing(false);
        e.set("google_translate", google.base());
        e.set("mymemory", mymemory.base());
        return e;
    }

    Outcome translate(const QList<TranslateItem>& items,
                      const QString& lang = QStringLiteral("de")) {
        TranslateWorker worker(items, lang, endpoints());
        Outcome run;
        worker.set_pause([&run] { ++run.pauses; });
        QObject::connect(&worker, &TranslateWorker::result, [&run](int row, const QString& text) {
            run.results.emplace_back(row, text);
        });
        QObject::connect(&worker, &TranslateWorker::log,
                         [&run](const QString& line) { run.logs << line; });
        QSignalSpy finished(&worker, &TranslateWorker::finished);
        worker.run();
        run.finished = int(finished.count());
        return run;
    }

    Outcome translate_one(const QString& title, const QString& lang = QStringLiteral("de")) {
        return translate({{0, title}}, lang);
    }
};

const QString FAILED = QStringLiteral("   ✕ Translation failed: ");
const QString DONE = QStringLiteral("   ✓ Translated: ");

TEST(TranslationTarget, InterfaceCodesMapToServiceCodes) {
    for (const char* own :
         {"en", "ja", "ko", "fr", "de", "es", "pt", "ru", "it", "nl", "pl", "tr", "ar", "id", "hi"})
        EXPECT_EQ(translation_target(own), own);
    for (const char* other : {"zh", "zh-TW", "sv", "", "EN"})
        EXPECT_EQ(translation_target(other), "zh-CN") << other;
}

TEST_F(TranslateTest, BothServicesGetTheTargetLanguage) {
    struct Case {
        const char* lang;
        const char* google_tl;
        const char* mymemory_pair;
    } cases[] = {
        {"zh", "zh-CN", "en|zh-CN"},
        {"ja", "ja", "en|ja"},
        {"pt", "pt", "en|pt"},
        {"sv", "zh-CN", "en|zh-CN"},
    };
    google.route("/translate_a/single", Reply::json("{}", 503));
    mymemory.route("/get", mymemory_answer("translated"));
    for (const Case& c : cases) {
        google.clear_requests();
        mymemory.clear_requests();
        const Outcome run = translate_one(QStringLiteral("Title"), c.lang);
        ASSERT_EQ(google.requests().size(), 1u) << c.lang;
        ASSERT_EQ(mymemory.requests().size(), 1u) << c.lang;
        EXPECT_EQ(google.requests()[0].param("tl"), c.google_tl);
        EXPECT_EQ(mymemory.requests()[0].param("langpair"), c.mymemory_pair);
        ASSERT_EQ(run.results.size(), 1u);
        EXPECT_EQ(run.results[0].second, "translated");
    }
}

TEST_F(TranslateTest, GoogleRequestAndJoinedSegments) {
    Json answer = Json::parse(R"([[["  Tiefes ","Deep",null,null,10],[],[null,"x"],["","y"],
                                   ["Lernen: a/b  ","learning",null,null,3]],null,"en"])");
    google.route("/translate_a/single", Reply::json(answer.dump()));
    const QString title = QString::fromUtf8("Deep learning: a/b ü~ (2019)+x");
    const Outcome run = translate({{7, title}});

    ASSERT_EQ(google.requests().size(), 1u);
    const RecordedRequest r = google.requests()[0];
    EXPECT_EQ(r.raw_query, "client=gtx&sl=auto&tl=de&dt=t&q="
                           "Deep%20learning:%20a/b%20%C3%BC~%20%282019%29%2Bx");
    EXPECT_EQ(QString::fromStdString(r.param("q")), title);
    EXPECT_EQ(r.header("User-Agent"), "Mozilla/5.0");
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_TRUE(mymemory.requests().empty());
    ASSERT_EQ(run.results.size(), 1u);
    EXPECT_EQ(run.results[0], std::make_pair(7, QStringLiteral("Tiefes Lernen: a/b")));
    EXPECT_EQ(run.logs, QStringList{DONE + title + " → Tiefes Lernen: a/b"});
    EXPECT_EQ(run.pauses, 1);
    EXPECT_EQ(run.finished, 1);
}

TEST_F(TranslateTest, GoogleReturningTheTitleUnchangedIsAFailureWithoutMyMemory) {
    google.route("/translate_a/single", google_answer({"Already German"}));
    mymemory.route("/get", mymemory_answer("Something else"));
    const Outcome run = translate_one(QStringLiteral("Already German"));
    EXPECT_TRUE(run.results.empty());
    EXPECT_EQ(run.logs, QStringList{FAILED + "Already German"});
    EXPECT_TRUE(mymemory.requests().empty());
    EXPECT_EQ(run.pauses, 1);
}

TEST_F(TranslateTest, AnyGoogleFailureFallsBackToMyMemory) {
    const Reply replies[] = {
        Reply::json(R"({"error":"Too Many Requests"})", 429),
        Reply::json("[[[\"Caf\xff\",\"x\"]]]"), // invalid UTF-8
        Reply::html("<html><body>Our systems have detected unusual traffic</body></html>"),
        Reply::json(R"({"sentences":[{"trans":"x"}]})"),
        Reply::json(R"([["flat text"]])"),
        Reply::json(R"([])"),
        Reply::json(R"([[]])"),
        Reply::json(R"([[["   ","x"]]])"),
    };
    mymemory.route("/get", mymemory_answer("Von MyMemory"));
    for (const Reply& reply : replies) {
        google.route("/translate_a/single", reply);
        mymemory.clear_requests();
        const Outcome run = translate_one(QStringLiteral("From MyMemory"));
        EXPECT_EQ(mymemory.requests().size(), 1u) << reply.body;
        ASSERT_EQ(run.results.size(), 1u) << reply.body;
        EXPECT_EQ(run.results[0].second, "Von MyMemory");
    }
    const RecordedRequest r = mymemory.requests().at(0);
    EXPECT_EQ(r.raw_path, "/get");
    EXPECT_EQ(r.raw_query.rfind("q=From%20MyMemory&langpair=en", 0), 0u) << r.raw_query;
    EXPECT_EQ(r.header("User-Agent"), "Mozilla/5.0");
}

TEST_F(TranslateTest, MyMemoryAnswersThatAreNoTranslation) {
    google.route("/translate_a/single", Reply::json("{}", 503));
    const std::string title = "Learning to Rank";
    struct Case {
        const char* name;
        Reply reply;
        bool translated;
    } cases[] = {
        {"other case only", mymemory_answer("LEARNING to rank"), false},
        {"empty", mymemory_answer(""), false},
        {"no responseData", Reply::json(R"({"responseData":null,"responseStatus":200})"), false},
        {"quota used up",
         mymemory_answer("MYMEMORY WARNING: YOU USED ALL AVAILABLE FREE TRANSLATIONS FOR TODAY. "
                         "NEXT AVAILABLE IN  10 HOURS"),
         false},
        {"query too long",
         mymemory_answer("QUERY LENGTH LIMIT EXCEEDED. MAX ALLOWED QUERY : 500 CHARS", "403"),
         false},
        {"invalid UTF-8", Reply::json("{\"responseData\":{\"translatedText\":\"Apprendre \xc3\"}}"),
         false},
        {"error status", Reply::json(mymemory_body("Apprendre").dump(), 500), false},
        {"a translation", mymemory_answer("Apprendre à classer"), true},
        {"status as text", mymemory_answer("Apprendre à classer", "200"), true},
    };
    for (const Case& c : cases) {
        mymemory.route("/get", c.reply);
        const Outcome run = translate_one(QString::fromStdString(title), QStringLiteral("fr"));
        EXPECT_EQ(run.results.size(), c.translated ? 1u : 0u) << c.name;
        EXPECT_EQ(run.logs.value(0).startsWith(c.translated ? DONE : FAILED), true) << c.name;
    }
}

TEST_F(TranslateTest, LongTitleGoesWholeToGoogleAndCutToMyMemory) {
    // 600 characters, one of them outside the BMP right at the 500th place.
    const QString title = QString(499, 'a') + QString::fromUtf8("𝛼") + QString(100, 'b');
    const QString sent_to_mymemory = QString(499, 'a') + QString::fromUtf8("𝛼");
    google.route("/translate_a/single", Reply::json("[]"));
    // MyMemory echoes the text it got: that differs from the whole title, so it counts.
    mymemory.route("/get", [](const RecordedRequest& r) { return mymemory_answer(r.param("q")); });
    const Outcome run = translate_one(title);

    ASSERT_EQ(google.requests().size(), 1u);
    EXPECT_EQ(QString::fromStdString(google.requests()[0].param("q")), title);
    ASSERT_EQ(mymemory.requests().size(), 1u);
    EXPECT_EQ(QString::fromStdString(mymemory.requests()[0].param("q")), sent_to_mymemory);
    ASSERT_EQ(run.results.size(), 1u);
    EXPECT_EQ(run.results[0].second, sent_to_mymemory);
    EXPECT_EQ(run.logs, QStringList{DONE + QString(50, 'a') + " → " + QString(50, 'a')});
}

TEST_F(TranslateTest, LogCutsTitleAndTranslationAtFiftyCharacters) {
    const QString title = QStringLiteral("0123456789").repeated(8);
    google.route("/translate_a/single", google_answer({std::string(70, 'z')}));
    mymemory.route("/get", mymemory_answer("unused"));
    Outcome run = translate_one(title);
    EXPECT_EQ(run.logs, QStringList{DONE + title.left(50) + " → " + QString(50, 'z')});

    google.route("/translate_a/single", Reply::json("{}", 503));
    mymemory.route("/get", Reply::json("{}", 503));
    run = translate_one(title);
    EXPECT_EQ(run.logs, QStringList{FAILED + title.left(50)});
    EXPECT_TRUE(run.results.empty());
}

TEST_F(TranslateTest, BlankTitlesAreSkippedWithoutCallLogOrPause) {
    google.route("/translate_a/single", google_answer({"Titel"}));
    const Outcome run = translate({{0, QStringLiteral("   ")},
                                   {1, QStringLiteral("Title")},
                                   {2, QStringLiteral("\t \n")},
                                   {3, QString()},
                                   {4, QStringLiteral("Title")}});
    EXPECT_EQ(google.requests().size(), 2u);
    EXPECT_EQ(run.logs.size(), 2);
    EXPECT_EQ(run.pauses, 2) << "a pause after each translated item, the last one included";
    ASSERT_EQ(run.results.size(), 2u);
    EXPECT_EQ(run.results[0].first, 1);
    EXPECT_EQ(run.results[1].first, 4);
    EXPECT_EQ(run.finished, 1);
}

TEST_F(TranslateTest, NoProxyEvenWhenTheEnvironmentNamesOne) {
    FakeServer proxy;
    proxy.route(".*", google_answer({"via proxy"}));
    google.route("/translate_a/single", google_answer({"direct"}));
    const QByteArray names[] = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
    for (const QByteArray& name : names)
        qputenv(name.constData(), proxy.base().toUtf8());
    const Outcome run = translate_one(QStringLiteral("Title"));
    for (const QByteArray& name : names)
        qunsetenv(name.constData());
    EXPECT_TRUE(proxy.requests().empty());
    ASSERT_EQ(run.results.size(), 1u);
    EXPECT_EQ(run.results[0].second, "direct");
}

// A stop asked for during one title's translation ends the run after it: that title still
// reports, the next is never sent, and the run finishes as usual.
TEST_F(TranslateTest, AStopEndsTheRunBeforeTheNextTitle) {
    TranslateWorker worker({{0, QStringLiteral("first")}, {1, QStringLiteral("second")}},
                           QStringLiteral("de"), endpoints());
    google.route("/translate_a/single", [&worker](const RecordedRequest&) {
        worker.stop();
        return google_answer({"erste"});
    });
    worker.set_pause([] {});
    QSignalSpy results(&worker, &TranslateWorker::result);
    QSignalSpy finished(&worker, &TranslateWorker::finished);
    worker.run();
    ASSERT_EQ(results.count(), 1);
    EXPECT_EQ(results[0][1].toString(), QStringLiteral("erste"));
    EXPECT_EQ(google.requests().size(), 1u);
    EXPECT_EQ(finished.count(), 1);
}

} // namespace
