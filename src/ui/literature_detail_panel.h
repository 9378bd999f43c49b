// The right-hand pane of the main window: metadata, abstract and references of the selected
// paper, fetched in the background, with one button that queues every cited paper with a DOI.
// It also lists the references cut out of a local PDF, and offers a paper the run could not get
// through the user's library.
#pragma once

#include "engine/library_access.h"
#include "engine/records.h"
#include "literature/literature_info.h"
#include "literature/reference_entry.h"
#include "net/endpoints.h"
#include "theme_colours.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

QT_BEGIN_NAMESPACE
class QLabel;
class QPushButton;
class QThread;
QT_END_NAMESPACE

namespace vellumark {

class CountButton;
class DetailView;

class LiteratureDetailPanel : public QWidget {
    Q_OBJECT

public:
    explicit LiteratureDetailPanel(QString lang = QStringLiteral("zh"), QString proxy = {},
                                   QString theme = QStringLiteral("dark"),
                                   QWidget* parent = nullptr);
    // Waits a bounded time for running work; a thread still running then is left to end and
    // delete itself, its reports going nowhere.
    ~LiteratureDetailPanel() override;

    void set_lang(const QString& code);
    void set_theme(const QString& theme);
    void set_proxy(const QString& proxy);
    // The service addresses of the next fetch and of the DOI links (the public ones at start).
    void set_endpoints(const Endpoints& endpoints);
    // The user's library, offered for a paper the run could not get when it is set.
    void set_library(const LibraryAccess& library);
    void set_literature(const QString& doi, const QString& title = {});
    // What the run found for the paper next shown (why it failed, what kind of copy it is),
    // shown below its details in the interface language; set before set_literature. None for a
    // row the run has not reached.
    void set_result(std::optional<DownloadResult> result) { _result = std::move(result); }
    void clear();

    // Shows the references cut out of a local PDF; the current DOI stays.
    void load_local_pdf(const QString& path);

public slots:
    // Asks for a PDF file and loads it; the footer button and the window's Tools menu call it.
    void _open_local_pdf();

signals:
    void download_citations(const QStringList& dois);
    void status_message(const QString& text);
    void log(const QString& message, const QString& level);

private:
    QString _tr(const QString& key, const QString& fallback) const;
    // What the reference list says of the references it does not show; empty when it shows all.
    QString _more_refs_text(const QList<ReferenceEntry>& refs) const;
    QString _dl_text() const;
    // The mark of a reference with neither title nor author.
    QString _untitled_html() const;
    // The colour's name in the panel's theme, for a page's inline styles.
    QString _ink(Ink which) const;

    QString _empty_html() const;
    QString _loading_html(const QString& hint) const;
    QString _error_html(const QString& message) const;
    QString _facts_html() const;
    QString _info_table(const LiteratureInfo& info) const;
    QString _references_html(const QList<ReferenceEntry>& refs) const;
    // What the page shows, so that a language switch can draw it again in the new language.
    enum class Page { Empty, Loading, Info, Local, Error };
    void _redraw();
    void _render_info(const LiteratureInfo& info);
    void _render_local(const QList<ReferenceEntry>& refs);
    void _show_page(Page page, const QString& html);
    void _show_empty();
    void _show_loading(const QString& hint);
    void _show_error(const QString& message);
    void _show_download_button(qsizetype count);

    // Every page request (a selection, a theme change, a local PDF, clear) gets the next
    // number; a worker's report carries its request's number and is shown only while that
    // request is the latest, so an abandoned fetch never replaces a newer page.
    quint64 _next_request();
    bool _is_latest(quint64 request) const { return request == _request; }

    void _start_fetch(const QString& doi);
    void _stop_fetch();
    void _on_fetch_done(const LiteratureInfo& info);
    void _on_fetch_error(const QString& message);
    void _on_local_pdf_done(const QList<ReferenceEntry>& refs);
    void _on_download_citations();
    void _show_library_button();
    void _open_through_library();
    // A new thread owned by the panel that deletes itself, and the worker, when it ends.
    QThread* _new_worker_thread(QObject* worker);

    QString _lang;
    QString _proxy;
    QString _theme;
    Endpoints _endpoints;
    std::optional<QString> _current_doi;
    QString _current_title;
    LibraryAccess _library;
    QList<ReferenceEntry> _refs;
    Page _page = Page::Empty;
    LiteratureInfo _info;                  // of the Info page
    QString _page_text;                    // the Loading page's hint, the Error page's message
    qsizetype _dl_count = 0;               // the citations the button offers
    std::optional<DownloadResult> _result; // of the row shown
    quint64 _request = 0;

    // The running metadata fetch; its worker is deleted when the thread ends. Local-PDF
    // threads are not held: nothing stops them, and the panel's end waits for all its threads.
    QPointer<QThread> _fetch_thread;

    QLabel* _title = nullptr;
    QLabel* _spinner = nullptr;
    DetailView* _content = nullptr;
    QPushButton* _open_pdf_btn = nullptr;
    QPushButton* _library_btn = nullptr;
    CountButton* _download_btn = nullptr;
};

} // namespace vellumark
