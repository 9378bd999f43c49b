// A detail panel pointed at a fake world, with what its tests read: the page as a reader sees
// it (text, colours, links), the button, the busy label, and a gate that holds an answer back.
#pragma once

#include "literature_detail_panel.h"
#include "prompts.h"
#include "support/fake_world.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vellumark::test {

// Holds the answers of a route until opened; never longer than a bound, so a failing test
// cannot hang the server.
class Gate {
public:
    void wait() {
        std::unique_lock lock(_mutex);
        _opened.wait_for(lock, std::chrono::seconds(20), [this] { return _open; });
    }
    void open() {
        {
            std::lock_guard lock(_mutex);
            _open = true;
        }
        _opened.notify_all();
    }
    Handler holding(Reply reply) {
        return [this, reply](const RecordedRequest&) {
            wait();
            return reply;
        };
    }

private:
    std::mutex _mutex;
    std::condition_variable _opened;
    bool _open = false;
};

inline Json crossref_work(const Json& message) {
    return {{"status", "ok"}, {"message-type", "work"}, {"message", message}};
}

inline Reply crossref_reply(const Json& message) {
    return Reply::json(crossref_work(message).dump());
}

class DetailPanelTest : public ::testing::Test {
protected:
    Gate gate;
    Gate second_gate;
    FakeWorld world;
    TempWorkspace ws;
    LiteratureDetailPanel panel{QStringLiteral("en"), {}, QStringLiteral("dark")};

    static void SetUpTestSuite() {
        qputenv("VELLUMARK_PDFTEXT", QByteArrayLiteral(VELLUMARK_PDFTEXT_PATH));
    }

    void SetUp() override {
        prompts::begin_test_mode();
        panel.set_endpoints(world.endpoints());
        panel.show();
    }

    void TearDown() override {
        gate.open();
        second_gate.open();
    }

    // Crossref answers for one DOI; the path is matched decoded, so the slash is literal.
    void crossref_answers(const std::string& doi, const Json& message) {
        world.route("crossref", "works/" + regex_escape(doi), crossref_reply(message));
    }

    static std::string regex_escape(const std::string& text) {
        std::string out;
        for (char c : text) {
            if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos)
                out += '\\';
            out += c;
        }
        return out;
    }

    QTextBrowser* content() const {
        return panel.findChild<QTextBrowser*>(QStringLiteral("DetailContent"));
    }
    QPushButton* download_button() const {
        return panel.findChild<QPushButton*>(QStringLiteral("PrimaryBtn"));
    }
    QPushButton* open_pdf_button() const {
        return panel.findChild<QPushButton*>(QStringLiteral("DetailOpenPdfBtn"));
    }
    QLabel* spinner() const { return panel.findChild<QLabel*>(QStringLiteral("DetailSpinner")); }

    QString page_text() const { return content()->toPlainText(); }

    // Every fetch and extraction has ended and its thread is gone, so every report is in.
    void wait_idle() {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return panel.findChildren<QThread*>().isEmpty(); }, 30'000));
    }

    void wait_for_text(const QString& text) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return page_text().contains(text); }, 30'000))
            << page_text().toStdString();
    }

    // The first piece of the page that holds the text.
    QTextFragment fragment_of(const QString& text) const {
        const QTextDocument* doc = content()->document();
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().text().contains(text))
                    return it.fragment();
        ADD_FAILURE() << "no piece of the page holds " << text.toStdString();
        return {};
    }
    QTextCharFormat format_of(const QString& text) const { return fragment_of(text).charFormat(); }
    // Where the text starts in the document.
    int position_of(const QString& text) const {
        const QTextFragment piece = fragment_of(text);
        return piece.position() + int(piece.text().indexOf(text));
    }

    // The link targets of the page, in page order.
    QStringList links() const {
        QStringList hrefs;
        const QTextDocument* doc = content()->document();
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isAnchor())
                    hrefs << it.fragment().charFormat().anchorHref();
        return hrefs;
    }

    QString colour_of(const QString& text) const {
        return format_of(text).foreground().color().name();
    }
};

} // namespace vellumark::test
