/*
 * Runs a TranslateWorker against fake Google and MyMemory servers and checks what it emits, logs
 * and sends. A typical test sets the routes, calls translate() or translate_one(), and reads the
 * Outcome gathered from the worker's signals and pause hook; the requests are read from the
 * servers. Google is asked first, and MyMemory when Google gives no usable answer. Routes must be
 * in place before the call, since the whole run happens inside it. The language mapping and the
 * entity decoding also have tests of their own that need no server.
 */
#include "config.h"
#include "net/endpoints.h"
#include "support/fake_server.h"
#include "support/test_utils.h"
#include "translate/html_entities.h"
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
    // The braces build an array here, since the elements are not pairs of key and value. The
    // translation sits in the first element; the others are filler around it.
    const Json answer = {segments, nullptr, "en", nullptr, nullptr, nullptr, 1.0, Json::array()};
    return Reply::json(answer.dump());
}

// The status goes into responseStatus inside the body and leaves the HTTP status alone. It is a
// Json so that a test can send a number or a text such as "403".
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

// A failed title leaves a log line but no entry in results, and a blank one leaves neither.
struct Outcome {
    // The row given with the item, then the translated text.
    std::vector<std::pair<int, QString>> results;
    QStringList logs;
    int pauses = 0;
    int finished = 0;
};

class TranslateTest : public ::testing::Test {
protected:
    FakeServer google, mymemory;

    // Built anew for each translate() call, so a test can change contact between two runs and the
    // next one uses it.
    Endpoints endpoints() const {
        Endpoints e = Endpoints().set_pacing(false).set_contact(contact);
        e.set("google_translate", google.base());
        e.set("mymemory", mymemory.base());
        return e;
    }

    QString contact = QString::fromLatin1(config::PLACEHOLDER_EMAIL);

    // Calls run() directly on the test's thread, so the signals reach the lambdas as plain calls
    // and the Outcome is complete when this returns.
    Outcome translate(const QList<TranslateItem>& items,
                      const QString& lang = QStringLiteral("de")) {
        TranslateWorker worker(items, lang, endpoints());
        Outcome run;
        // Puts a counter in place of the wait after a title, so that tests lose no time and can
        // check how often it would have waited.
        worker.set_pause([&run] { ++run.pauses; });
        QObject::connect(&worker, &TranslateWorker::result, [&run](int row, const QString& text) {
            run.results.emplace_back(row, text);
        });
        QObject::connect(&worker, &TranslateWorker::log,
                         [&run](const QString& line) { run.logs << line; });
        // Has to exist before run(), since a spy counts only what is emitted after its creation.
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
    // Whatever is not in the list above becomes zh-CN: zh itself, zh-TW, a code without support,
    // an empty one, and EN, so the comparison minds case.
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
    // With Google failing, a title reaches both services, so one run shows both language
    // parameters.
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
    // The empty segment, the null and the empty text add nothing. The other two join to "  Tiefes
    // Lernen: a/b  ", which is trimmed as a whole; trimming the pieces before joining would lose
    // the space between the words.
    Json answer = Json::parse(R"([[["  Tiefes ","Deep",null,null,10],[],[null,"x"],["","y"],
                                   ["Lernen: a/b  ","learning",null,null,3]],null,"en"])");
    google.route("/translate_a/single", Reply::json(answer.dump()));
    const QString title = QString::fromUtf8("Deep learning: a/b ü~ (2019)+x");
    // Row 7 for the first item, so a result carrying the list position instead of the row would be
    // noticed.
    const Outcome run = translate({{7, title}});

    ASSERT_EQ(google.requests().size(), 1u);
    const RecordedRequest r = google.requests()[0];
    // The plus must go out as %2B, since a bare one in a query can be read as a space. The ü is
    // sent as its two UTF-8 bytes, while colon, slash and tilde stay bare.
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

// An unchanged title is taken as Google's final word: it is logged as failed, and MyMemory is not
// asked although it would have had another text. The pause still follows, as a service was called.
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
    // The answers go wrong at different points: the HTTP status, the encoding, the format, the
    // JSON shape at several depths, and last a translation made of blanks alone.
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
        // Keeps the count at one for each reply, and leaves the request of the last one for the
        // checks after the loop.
        mymemory.clear_requests();
        const Outcome run = translate_one(QStringLiteral("From MyMemory"));
        EXPECT_EQ(mymemory.requests().size(), 1u) << reply.body;
        ASSERT_EQ(run.results.size(), 1u) << reply.body;
        EXPECT_EQ(run.results[0].second, "Von MyMemory");
    }
    const RecordedRequest r = mymemory.requests().at(0);
    EXPECT_EQ(r.raw_path, "/get");
    // rfind from position 0 tests how the query starts, so the encoding of the bar, the target
    // language and what follows are left open.
    EXPECT_EQ(r.raw_query.rfind("q=From%20MyMemory&langpair=en", 0), 0u) << r.raw_query;
    EXPECT_EQ(r.header("User-Agent"), "Mozilla/5.0");
}

// The quota warning comes with HTTP 200 and responseStatus 200, so the status alone cannot tell it
// from a translation. A good body under HTTP 500 is refused in turn. responseStatus may be the
// text "200" as well as the number. A text that differs from the title in case alone counts as no
// translation.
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
        // value(0) gives an empty string when there is no log line, so the check fails instead of
        // reading past the list.
        EXPECT_EQ(run.logs.value(0).startsWith(c.translated ? DONE : FAILED), true) << c.name;
    }
}

TEST_F(TranslateTest, LogCutsTitleAndTranslationAtFiftyCharacters) {
    const QString title = QStringLiteral("0123456789").repeated(8);
    google.route("/translate_a/single", google_answer({std::string(70, 'z')}));
    mymemory.route("/get", mymemory_answer("unused"));
    Outcome run = translate_one(title);
    // 80 characters of title and 70 of translation are each cut to 50, with nothing added to mark
    // the cut.
    EXPECT_EQ(run.logs, QStringList{DONE + title.left(50) + " → " + QString(50, 'z')});

    // With both services down the failure line is reached, which cuts the title in the same way.
    google.route("/translate_a/single", Reply::json("{}", 503));
    mymemory.route("/get", Reply::json("{}", 503));
    run = translate_one(title);
    EXPECT_EQ(run.logs, QStringList{FAILED + title.left(50)});
    EXPECT_TRUE(run.results.empty());
}

// Rows 0, 2 and 3 hold spaces, mixed white space and a null string. The two results keep the rows
// 1 and 4 of their items and are not renumbered.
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
    // Unset before the assertions: a failing ASSERT leaves the test at once, and the variables
    // would then reach later tests in the same process.
    for (const QByteArray& name : names)
        qunsetenv(name.constData());
    EXPECT_TRUE(proxy.requests().empty());
    ASSERT_EQ(run.results.size(), 1u);
    EXPECT_EQ(run.results[0].second, "direct");
}

// A stop asked for during one title's translation ends the run after it: that title still
// reports, the next is never sent, and the run finishes as usual.
TEST_F(TranslateTest, AStopEndsTheRunBeforeTheNextTitle) {
    // Built here and not through translate(), because the route handler needs the worker itself to
    // stop it.
    TranslateWorker worker({{0, QStringLiteral("first")}, {1, QStringLiteral("second")}},
                           QStringLiteral("de"), endpoints());
    // The handler runs while run() waits for the first answer, so the stop falls in the middle of
    // a title.
    google.route("/translate_a/single", [&worker](const RecordedRequest&) {
        worker.stop();
        return google_answer({"erste"});
    });
    worker.set_pause([] {});
    QSignalSpy results(&worker, &TranslateWorker::result);
    QSignalSpy finished(&worker, &TranslateWorker::finished);
    worker.run();
    ASSERT_EQ(results.count(), 1);
    // Argument 0 of the signal is the row, argument 1 the text.
    EXPECT_EQ(results[0][1].toString(), QStringLiteral("erste"));
    EXPECT_EQ(google.requests().size(), 1u);
    EXPECT_EQ(finished.count(), 1);
}

// Decoding is a single pass, so an escaped ampersand followed by lt; ends as the text of an entity
// and not as a less-than sign. Numbers that name no character stay as written: 0, D800, which is a
// surrogate, and 1114112, hexadecimal 110000, one past the last code point. Unknown names and an
// entity without its semicolon stay too. 128512 lies above 65535, so its character takes two
// UTF-16 units.
TEST(HtmlEntities, DecodedOnceAndUnknownOnesKept) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"l&#39;apprentissage", "l'apprentissage"},
        {"l&#x27;a &#X27;b", "l'a 'b"},
        {"R&amp;D &lt;i&gt; &quot;x&quot;", "R&D <i> \"x\""},
        {"caf&eacute; &Eacute;t&eacute;", "café Été"},
        {"a&nbsp;b", "a\u00a0b"},
        {"&#128512;", "😀"},
        {"&amp;lt;", "&lt;"},
        {"a & b; &bogus; &#0; &#1114112; &#xD800; &amp",
         "a & b; &bogus; &#0; &#1114112; &#xD800; &amp"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_html_entities(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(TranslateTest, EntitiesInEitherServicesTranslationAreDecoded) {
    // The blank at the end of the first piece is what separates the two once they are joined.
    google.route("/translate_a/single",
                 google_answer({"L&#39;apprentissage &amp; ", "la m&eacute;moire"}));
    const Outcome from_google = translate_one(QStringLiteral("Learning and memory"));
    ASSERT_EQ(from_google.results.size(), 1u);
    EXPECT_EQ(from_google.results[0].second, QString::fromUtf8("L'apprentissage & la mémoire"));
    EXPECT_TRUE(from_google.logs.value(0).endsWith(QString::fromUtf8("la mémoire")));

    // An empty array holds no translation, so MyMemory is asked.
    google.route("/translate_a/single", Reply::json("[]"));
    mymemory.route("/get", mymemory_answer("Caf&eacute; &quot;noir&quot;"));
    const Outcome from_mymemory = translate_one(QStringLiteral("Black coffee"));
    ASSERT_EQ(from_mymemory.results.size(), 1u);
    EXPECT_EQ(from_mymemory.results[0].second, QString::fromUtf8("Café \"noir\""));
}

TEST_F(TranslateTest, MyMemoryGetsTheUsersAddressButNeverThePlaceholder) {
    google.route("/translate_a/single", Reply::json("[]"));
    mymemory.route("/get", mymemory_answer("Hallo"));
    for (const char* address : {"me@lab.org", config::PLACEHOLDER_EMAIL}) {
        SCOPED_TRACE(address);
        contact = QString::fromLatin1(address);
        mymemory.clear_requests();
        translate_one(QStringLiteral("Hello"));
        ASSERT_EQ(mymemory.requests().size(), 1u);
        const RecordedRequest r = mymemory.requests()[0];
        // The address travels in the parameter de. For the placeholder it must be absent and not
        // merely empty, hence the count.
        if (contact == QLatin1String(config::PLACEHOLDER_EMAIL))
            EXPECT_EQ(r.params.count("de"), 0u);
        else
            EXPECT_EQ(r.param("de"), "me@lab.org");
    }
}

// MyMemory's limit is 500 bytes of UTF-8: a longer q is refused with a 403 in the answer.
TEST_F(TranslateTest, MyMemoryGetsAtMost500BytesCutBetweenCharacters) {
    google.route("/translate_a/single", Reply::json("[]"));
    // size() of a std::string counts bytes, the unit of the limit. The T: in front keeps the echo
    // different from the title, which would otherwise count as untranslated, and lets the result
    // show what was sent.
    mymemory.route("/get", [](const RecordedRequest& r) {
        const std::string q = r.param("q");
        if (q.size() > 500)
            return mymemory_answer("QUERY LENGTH LIMIT EXCEEDED. MAX ALLOWED QUERY : 500 CHARS",
                                   "403");
        return mymemory_answer("T:" + q);
    });
    const QString alpha = QString::fromUtf8("𝛼"), e = QString::fromUtf8("é"),
                  smile = QString::fromUtf8("😀");
    // 499 letters plus a four-byte one make 503 bytes, so that one goes, and the bb behind it is
    // not pulled forward into the gap. 250 two-byte letters fill the 500 exactly. ab and 124 faces
    // make 2 + 496 = 498, and one more would make 502.
    const struct {
        const char* name;
        QString title;
        QString sent;
    } cases[] = {
        {"ASCII", QString(600, 'a'), QString(500, 'a')},
        {"four bytes across the limit", QString(499, 'a') + alpha + "bb", QString(499, 'a')},
        {"two-byte letters", e.repeated(300), e.repeated(250)},
        {"four-byte characters", "ab" + smile.repeated(130), "ab" + smile.repeated(124)},
        {"short", QStringLiteral("short title"), QStringLiteral("short title")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mymemory.clear_requests();
        const Outcome run = translate_one(c.title);
        ASSERT_EQ(google.requests().size(), 1u);
        EXPECT_EQ(QString::fromStdString(google.requests()[0].param("q")), c.title)
            << "Google gets the whole title";
        // Cleared once checked, so that the next case again finds a single request.
        google.clear_requests();
        ASSERT_EQ(mymemory.requests().size(), 1u);
        const std::string q = mymemory.requests()[0].param("q");
        EXPECT_EQ(QString::fromStdString(q), c.sent);
        EXPECT_LE(q.size(), 500u);
        ASSERT_EQ(run.results.size(), 1u);
        EXPECT_EQ(run.results[0].second, "T:" + c.sent);
    }
}

} // namespace
