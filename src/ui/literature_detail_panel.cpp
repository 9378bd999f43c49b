/*
 * Shows a paper's details, or the references found in a local PDF, as an HTML page with buttons
 * below. Choosing a paper or a PDF starts a worker on a thread of its own; its report comes back
 * to the GUI thread and is used if its request number is still the latest. What a page was drawn
 * from is kept (_page, _page_text, _info, _refs), so a language change redraws it without
 * fetching, while a theme change with a paper chosen fetches again. The references in _refs also
 * feed the download button.
 */
#include "literature_detail_panel.h"

#include "count_button.h"
#include "detail_html.h"
#include "detail_view.h"
#include "i18n.h"
#include "library_link.h"
#include "literature/fetch_worker.h"
#include "literature/local_pdf_worker.h"
#include "prompts.h"
#include "result_facts.h"
#include "text.h"
#include "theme_colours.h"

#include <QDeadlineTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <limits>

namespace vellumark {

namespace {

// How long starting a new fetch, or closing the panel, waits for a running one.
constexpr int STOP_WAIT_MS = 800;
constexpr qsizetype LOADING_HINT_CHARS = 80;
constexpr qsizetype LOCAL_TITLE_CHARS = 160;
constexpr qsizetype HEADING_CHARS = 200;

// One row of the details table: a translation key, the English text handed along with it, the raw
// value and its colour. The pointers are not owned, so they have to point to string literals.
struct LabelRow {
    const char* key;
    const char* fallback;
    QString value;
    Ink colour;
};

// The value goes in as finished HTML, so callers escape plain text first. The style is a whole
// attribute with its leading space, or empty. The three texts are filled in by one arg() call, so
// a "%1" inside a value is not replaced in turn.
QString label_row(const QString& label, const QString& value_html, const QString& style) {
    return QStringLiteral("<tr><td class=\"lbl\">%1</td><td class=\"val\"%2>%3</td></tr>")
        .arg(label, style, value_html);
}

} // namespace

LiteratureDetailPanel::LiteratureDetailPanel(QString lang, QString proxy, QString theme,
                                             QWidget* parent)
    : QWidget(parent)
    , _lang(std::move(lang))
    , _proxy(std::move(proxy))
    , _theme(std::move(theme)) {
    setObjectName(QStringLiteral("DetailPanel"));
    setMinimumWidth(220);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("DetailPanelHeader"));
    header->setFixedHeight(38);
    auto* header_layout = new QHBoxLayout(header);
    header_layout->setContentsMargins(12, 0, 8, 0);
    header_layout->setSpacing(6);
    _title = new QLabel(header);
    _title->setObjectName(QStringLiteral("DetailPanelTitle"));
    _spinner = new QLabel(QStringLiteral("⟳ ..."), header);
    _spinner->setObjectName(QStringLiteral("DetailSpinner"));
    _spinner->hide();
    header_layout->addWidget(_title);
    header_layout->addStretch();
    header_layout->addWidget(_spinner);
    layout->addWidget(header);

    _content = new DetailView(this);
    _content->setObjectName(QStringLiteral("DetailContent"));
    _content->setReadOnly(true);
    // Links open in the system's web browser, through the one seam tests answer.
    _content->setOpenLinks(false);
    connect(_content, &QTextBrowser::anchorClicked, this,
            [](const QUrl& address) { prompts::open_url(address); });
    // The page's body padding: the rich-text engine pads a document only by its margin.
    _content->document()->setDocumentMargin(12);
    layout->addWidget(_content, 1);

    // The citations button has a row of its own, so that its caption and count have the
    // panel's width in every language.
    auto* footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("DetailPanelFooter"));
    auto* footer_layout = new QVBoxLayout(footer);
    footer_layout->setContentsMargins(10, 6, 10, 8);
    footer_layout->setSpacing(6);
    // Hidden until there are references to download. The PDF button further down has no such
    // condition and stays visible.
    _download_btn = new CountButton(footer);
    _download_btn->setObjectName(QStringLiteral("PrimaryBtn"));
    _download_btn->hide();
    footer_layout->addWidget(_download_btn);
    _library_btn = new QPushButton(footer);
    _library_btn->setObjectName(QStringLiteral("DetailLibraryBtn"));
    _library_btn->hide();
    footer_layout->addWidget(_library_btn);
    _open_pdf_btn = new QPushButton(footer);
    _open_pdf_btn->setObjectName(QStringLiteral("DetailOpenPdfBtn"));
    footer_layout->addWidget(_open_pdf_btn);
    layout->addWidget(footer);

    connect(_open_pdf_btn, &QPushButton::clicked, this, &LiteratureDetailPanel::_open_local_pdf);
    connect(_download_btn, &QPushButton::clicked, this,
            &LiteratureDetailPanel::_on_download_citations);
    connect(_library_btn, &QPushButton::clicked, this,
            &LiteratureDetailPanel::_open_through_library);

    set_lang(_lang); // draws the empty page
}

LiteratureDetailPanel::~LiteratureDetailPanel() {
    const QDeadlineTimer deadline(STOP_WAIT_MS);
    // Direct children include fetch threads given up earlier and threads reading a PDF, neither of
    // which _fetch_thread holds.
    const auto threads = findChildren<QThread*>(Qt::FindDirectChildrenOnly);
    // All are told to quit before the first wait, and the waits share one deadline: three busy
    // threads hold up closing for 800 ms together, not 2400. A thread still running must lose its
    // parent, because destroying a running QThread ends the program.
    for (QThread* thread : threads)
        thread->quit();
    for (QThread* thread : threads)
        if (!thread->wait(deadline))
            thread->setParent(nullptr); // still in a network call: it deletes itself when done
}

QString LiteratureDetailPanel::_tr(const QString& key, const QString& fallback) const {
    return t(_lang, key, {{QStringLiteral("default"), fallback}});
}

QString LiteratureDetailPanel::_ink(Ink which) const {
    return ink(which, _theme).name();
}

QString LiteratureDetailPanel::_dl_text() const {
    return _tr(QStringLiteral("detail_dl_citations"), QStringLiteral("Download All Citations"));
}

// Redraws from what is kept and starts no fetch. The button's caption is rebuilt together with its
// count, so the last count is passed again. The constructor calls this too, which is why it comes
// after all the widgets are made there.
void LiteratureDetailPanel::set_lang(const QString& code) {
    _lang = code;
    _title->setText(
        _tr(QStringLiteral("detail_panel_title"), QStringLiteral("LITERATURE DETAILS")));
    setAccessibleName(_title->text());
    _content->setAccessibleName(_title->text());
    _download_btn->set_caption(_dl_text(), _dl_count);
    _open_pdf_btn->setText(_tr(QStringLiteral("detail_open_pdf"), QStringLiteral("Open PDF file")));
    _library_btn->setText(
        _tr(QStringLiteral("ctx_open_library"), QStringLiteral("Open through my library")));
    _redraw();
}

// Relies on _page naming the data that is current: _page_text for the loading and error pages,
// _info for a fetched paper, _refs for a local PDF.
void LiteratureDetailPanel::_redraw() {
    switch (_page) {
    case Page::Empty:
        _show_empty();
        break;
    case Page::Loading:
        _show_page(Page::Loading, _loading_html(_page_text));
        break;
    case Page::Info:
        _render_info(_info);
        break;
    case Page::Local:
        _render_local(_refs);
        break;
    case Page::Error:
        _show_page(Page::Error, _error_html(_page_text));
        break;
    }
}

void LiteratureDetailPanel::set_theme(const QString& theme) {
    _theme = theme;
    if (_current_doi) {
        // Fetched anew, not re-rendered; the button keeps its state until the fetch ends.
        _page_text = *_current_doi;
        _show_page(Page::Loading, _loading_html(_page_text));
        _start_fetch(*_current_doi);
        return;
    }
    // With no paper chosen, a PDF may still be being read; the new number makes its report stale,
    // so it cannot replace the empty page later.
    _next_request();
    _spinner->hide();
    _show_empty();
}

// Takes effect with the next fetch; none is started here.
void LiteratureDetailPanel::set_proxy(const QString& proxy) {
    _proxy = proxy;
}

// Also the source of the DOI links, which change when the page is next drawn.
void LiteratureDetailPanel::set_endpoints(const Endpoints& endpoints) {
    _endpoints = endpoints;
}

void LiteratureDetailPanel::set_library(const LibraryAccess& library) {
    _library = library;
    _show_library_button();
}

// Reads _result as it stands, for the library button and the facts on the page, so the row's
// result has to be in place before this call.
void LiteratureDetailPanel::set_literature(const QString& doi, const QString& title) {
    _current_title = title;
    // Compared before the new DOI is stored, since afterwards the two would match every time. An
    // empty optional equals no DOI, so the first paper is loaded.
    const bool shown = _current_doi == doi;
    _current_doi = doi;
    _show_library_button();
    // The same DOI again draws the kept page without a new fetch, an error page included.
    if (shown) {
        _redraw(); // the row's result may be another since it was shown (a retry)
        return;
    }
    _refs.clear();
    _show_loading(title.isEmpty() ? doi : title);
    _start_fetch(doi);
}

// A running worker is not stopped, but the new request number makes its report stale. With
// _current_doi empty, choosing the same paper afterwards loads it again instead of redrawing.
void LiteratureDetailPanel::clear() {
    _next_request();
    _current_doi.reset();
    _result.reset();
    _current_title.clear();
    _library_btn->hide();
    _refs.clear();
    _spinner->hide();
    _download_btn->hide();
    _show_empty();
}

// ---- pages ----

QString LiteratureDetailPanel::_empty_html() const {
    return detail_document(_theme,
                           QStringLiteral("<p class=\"empty\">%1</p>")
                               .arg(_tr(QStringLiteral("detail_empty"),
                                        QStringLiteral("Click a result row to view details"))));
}

// The hint is a title, a DOI or a file path. It is cut before it is escaped, so the cut cannot
// fall inside an escaped character. The run's facts are known already and show while the details
// load.
QString LiteratureDetailPanel::_loading_html(const QString& hint) const {
    return detail_document(
        _theme, QStringLiteral("<p class=\"empty\">%1</p>"
                               "<p class=\"empty\" style=\"font-size:10px;color:%3;\">%2</p>")
                        .arg(_tr(QStringLiteral("detail_loading"), QStringLiteral("Loading...")),
                             escape_angles(cut(hint, LOADING_HINT_CHARS)), _ink(Ink::DetailHint)) +
                    _facts_html());
}

QString LiteratureDetailPanel::_error_html(const QString& message) const {
    return detail_document(_theme,
                           QStringLiteral("<p class=\"empty\" style=\"color:%3;\">%1</p>"
                                          "<p class=\"empty\" style=\"font-size:10px;\">%2</p>")
                                   .arg(_tr(QStringLiteral("detail_fetch_error"),
                                            QStringLiteral("Failed to fetch details")),
                                        escape_angles(message), _ink(Ink::DetailError)) +
                               _facts_html());
}

// What the run found for the paper: a table under a heading of its own, below the paper's
// details, drawn from the result at every redraw so that a language switch reaches it too.
QString LiteratureDetailPanel::_facts_html() const {
    // Without a result nothing is added, not even the heading.
    if (!_result)
        return {};
    QString rows;
    // Escaped first, then broken into lines: the other way round the break tags would be escaped
    // and show as text.
    for (const auto& [label, text] : result_facts(*_result, _lang))
        rows += label_row(escape_html(label),
                          escape_html(text).replace(QLatin1Char('\n'), QStringLiteral("<br>")), {});
    return QStringLiteral("<h3>%1</h3><table>%2</table>")
        .arg(escape_html(t(_lang, QStringLiteral("detail_run_facts"))), rows);
}

QString LiteratureDetailPanel::_info_table(const LiteratureInfo& info) const {
    const LabelRow rows[] = {
        {"detail_authors", "Authors", info.authors, Ink::DetailAuthors},
        {"detail_journal", "Journal", info.journal, Ink::DetailJournal},
        {"detail_year", "Year", info.year, Ink::DetailYear},
        {"detail_vol", "Vol/Issue", vol_issue(info.volume, info.issue, info.pages),
         Ink::DetailPlain},
        {"detail_publisher", "Publisher", info.publisher, Ink::DetailPlain},
        {"detail_type", "Type", info.type, Ink::DetailPlain},
        {"detail_issn", "ISSN", info.issn, Ink::DetailPlain},
        {"detail_subjects", "Subjects", info.subjects, Ink::DetailPlain},
    };
    QString table;
    for (const LabelRow& row : rows) {
        // A missing value leaves out its whole row, so a paper without an ISSN shows no empty
        // label.
        if (row.value.isEmpty())
            continue;
        table += label_row(_tr(QString::fromLatin1(row.key), QString::fromLatin1(row.fallback)),
                           escape_html(row.value),
                           QStringLiteral(" style=\"color:%1;\"").arg(_ink(row.colour)));
    }
    // Kept out of the list above because its value is a link, already HTML, which the escaping
    // there would turn into visible markup.
    if (!info.doi.isEmpty())
        table += label_row(_tr(QStringLiteral("detail_doi"), QStringLiteral("DOI")),
                           doi_link(_endpoints.base(QStringLiteral("doi_resolver")), info.doi), {});
    return QStringLiteral("<table>%1</table>").arg(table);
}

QString LiteratureDetailPanel::_references_html(const QList<ReferenceEntry>& refs) const {
    if (refs.isEmpty())
        return {};
    // For 40 references, 25 of them with a DOI, the English text reads "(40  with DOI: 25)".
    const QString count =
        QStringLiteral("<span style=\"color:%4;font-weight:normal;\">(%1  %2: %3)</span>")
            .arg(QString::number(refs.size()),
                 _tr(QStringLiteral("detail_with_doi"), QStringLiteral("with DOI")),
                 QString::number(count_with_doi(refs)), _ink(Ink::DetailCount));
    // The largest possible limit leaves titles here at full length, whereas the page of a local
    // PDF passes LOCAL_TITLE_CHARS.
    return QStringLiteral("<h3>%1 %2</h3>")
               .arg(_tr(QStringLiteral("detail_references"), QStringLiteral("References")), count) +
           reference_items(refs, _endpoints.base(QStringLiteral("doi_resolver")),
                           std::numeric_limits<qsizetype>::max(), _untitled_html(),
                           _more_refs_text(refs));
}

QString LiteratureDetailPanel::_untitled_html() const {
    return QStringLiteral("<i style=\"color:%1;\">%2</i>")
        .arg(_ink(Ink::DetailUntitled), escape_html(t(_lang, QStringLiteral("detail_untitled"))));
}

QString LiteratureDetailPanel::_more_refs_text(const QList<ReferenceEntry>& refs) const {
    // Signed, so a list shorter than the limit gives a negative number and no text. Were the limit
    // 100, 130 references would give n = 30, and exactly 100 an empty string.
    const qsizetype hidden = refs.size() - MAX_SHOWN_REFERENCES;
    return hidden > 0 ? t(_lang, QStringLiteral("detail_more_refs"),
                          {{QStringLiteral("n"), QString::number(hidden)}})
                      : QString();
}

void LiteratureDetailPanel::_render_info(const LiteratureInfo& info) {
    // A title of a whole paragraph would fill the panel before any detail shows.
    const QString title = info.title.isEmpty() ? info.doi : info.title;
    QString heading = cut(title, HEADING_CHARS);
    // The ellipsis is added when the cut really shortened the text: a title of 250 characters gets
    // one, a title of 50 does not. Escaping comes after this, because it lengthens the text and
    // would upset the comparison.
    if (heading.size() < title.size())
        heading += u'…';
    heading = escape_html(heading);
    if (!info.cited_by.isEmpty())
        heading += QStringLiteral(" <span class=\"badge\">%1</span>")
                       .arg(escape_html(t(_lang, QStringLiteral("detail_cited"),
                                          {{QStringLiteral("n"), info.cited_by}})));
    QString body = QStringLiteral("<p class=\"heading\">%1</p>").arg(heading) + _info_table(info) +
                   _facts_html();
    // The abstract goes to abstract_html as it came, so that function has to return finished HTML.
    if (!info.abstract.isEmpty())
        body += QStringLiteral("<h3>%1</h3><div class=\"abstract\">%2</div>")
                    .arg(_tr(QStringLiteral("detail_abstract"), QStringLiteral("Abstract")),
                         abstract_html(info.abstract));
    body += _references_html(info.references);
    // Kept for later redraws. On a redraw info is _info itself and this copies it onto itself,
    // which is why the body is built from the reference and nothing in _info is cleared
    // beforehand.
    _info = info;
    _show_page(Page::Info, detail_document(_theme, body));
}

// A PDF in which no reference was found shows the error page, drawn here so that a language
// switch draws its message again too.
void LiteratureDetailPanel::_render_local(const QList<ReferenceEntry>& refs) {
    if (refs.isEmpty()) {
        _show_page(Page::Local, _error_html(t(_lang, QStringLiteral("detail_local_none"))));
        return;
    }
    const auto count = [this](const char* key, qsizetype n) {
        return escape_html(
            t(_lang, QLatin1String(key), {{QStringLiteral("n"), QString::number(n)}}));
    };
    const QString body =
        QStringLiteral("<p class=\"heading\">%1</p><h3>%2</h3>"
                       "<p style=\"color:%4;font-size:11px;\">%3</p>")
            .arg(escape_html(t(_lang, QStringLiteral("detail_local_heading"))),
                 count("detail_local_found", refs.size()),
                 count("detail_local_doi", count_with_doi(refs)), _ink(Ink::DetailLocalNote)) +
        reference_items(refs, _endpoints.base(QStringLiteral("doi_resolver")), LOCAL_TITLE_CHARS,
                        _untitled_html(), _more_refs_text(refs));
    _show_page(Page::Local, detail_document(_theme, body));
}

// Page kind and HTML change together here and nowhere else in the panel's drawing; setting the
// HTML directly would leave _redraw to bring back another page.
void LiteratureDetailPanel::_show_page(Page page, const QString& html) {
    _page = page;
    _content->setHtml(html);
}

void LiteratureDetailPanel::_show_empty() {
    _show_page(Page::Empty, _empty_html());
}

void LiteratureDetailPanel::_show_loading(const QString& hint) {
    // The bare hint is kept, not the HTML, so a redraw can set it into the page in another
    // language.
    _page_text = hint;
    _show_page(Page::Loading, _loading_html(hint));
    _download_btn->hide();
}

// Serves failed fetches and unreadable PDFs alike. On a redraw the text around the message is
// translated again, while the message stays as it was received.
void LiteratureDetailPanel::_show_error(const QString& message) {
    _page_text = message;
    _show_page(Page::Error, _error_html(message));
    _download_btn->hide();
}

void LiteratureDetailPanel::_show_download_button(qsizetype count) {
    // Remembered for set_lang, which has to rebuild the caption without counting again.
    _dl_count = count;
    _download_btn->set_caption(_dl_text(), count);
    _download_btn->show();
}

// ---- work in the background ----

quint64 LiteratureDetailPanel::_next_request() {
    // Raising the number is what makes earlier work stale. If request 7 is running and another
    // paper is chosen, the number becomes 8, and a report from 7 is dropped when it arrives.
    return ++_request;
}

// The worker must have no parent, or Qt refuses to move it to another thread. Both objects are
// deleted once the thread has finished, so no caller deletes them. The thread is returned
// unstarted, to let the caller connect the worker's signals first.
QThread* LiteratureDetailPanel::_new_worker_thread(QObject* worker) {
    auto* thread = new QThread(this);
    worker->moveToThread(thread);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    return thread;
}

// Stops the old fetch before the new one takes over _fetch_thread. A report of the old worker may
// already be queued for the GUI thread; the new number is taken before the event loop can deliver
// it, so it is dropped.
void LiteratureDetailPanel::_start_fetch(const QString& doi) {
    _stop_fetch();
    const quint64 request = _next_request();
    auto* worker = new FetchWorker(doi, _proxy, _endpoints);
    QThread* thread = _new_worker_thread(worker);
    // Run through the started signal, so the work happens on the new thread; a direct call would
    // block the window. The thread's event loop goes on until the worker emits finished, which has
    // to follow success and failure alike.
    connect(thread, &QThread::started, worker, &FetchWorker::run);
    connect(worker, &FetchWorker::finished, thread, &QThread::quit);
    // With the panel as context, the lambda runs on the GUI thread, where widgets may be touched,
    // and is disconnected when the panel is destroyed.
    connect(worker, &FetchWorker::done, this, [this, request](const LiteratureInfo& info) {
        if (_is_latest(request))
            _on_fetch_done(info);
    });
    connect(worker, &FetchWorker::error, this, [this, request](const QString& message) {
        if (_is_latest(request))
            _on_fetch_error(message);
    });
    // A QPointer, so the end of an abandoned thread clears its own handle, never a newer one.
    _fetch_thread = thread;
    _spinner->show();
    thread->start();
}

void LiteratureDetailPanel::_stop_fetch() {
    if (_fetch_thread && _fetch_thread->isRunning()) {
        // quit() ends the thread's event loop but cannot interrupt a run() in progress, so the
        // wait below can hold up the GUI thread for as long as 800 ms.
        _fetch_thread->quit();
        // A worker blocked in a network call is abandoned after the wait; its reports carry an
        // old request number and are dropped.
        _fetch_thread->wait(STOP_WAIT_MS);
    }
    // Lets go of the handle, not the thread: one still running stays a child of the panel and
    // deletes itself when it ends.
    _fetch_thread.clear();
}

void LiteratureDetailPanel::_on_fetch_done(const LiteratureInfo& info) {
    _spinner->hide();
    // The download button works from _refs whichever kind of page is shown, so the references are
    // kept here as well as in _info.
    _refs = info.references;
    _render_info(info);
    if (_refs.isEmpty())
        _download_btn->hide();
    else
        _show_download_button(_refs.size());
}

void LiteratureDetailPanel::_on_fetch_error(const QString& message) {
    _spinner->hide();
    _show_error(message);
}

void LiteratureDetailPanel::load_local_pdf(const QString& path) {
    // A running fetch is not stopped or waited for; the new number is enough to have its report
    // dropped. This thread is not put in _fetch_thread either, so a later fetch does not wait for
    // it, but the destructor does.
    const quint64 request = _next_request();
    _refs.clear();
    _show_loading(path);
    _spinner->show();
    auto* worker = new LocalPdfWorker(path);
    QThread* thread = _new_worker_thread(worker);
    connect(thread, &QThread::started, worker, &LocalPdfWorker::run);
    connect(worker, &LocalPdfWorker::finished, thread, &QThread::quit);
    connect(worker, &LocalPdfWorker::done, this,
            [this, request](const QList<ReferenceEntry>& refs) {
                if (_is_latest(request))
                    _on_local_pdf_done(refs);
            });
    connect(worker, &LocalPdfWorker::error, this, [this, request](const QString& message) {
        if (_is_latest(request))
            _on_fetch_error(message);
    });
    thread->start();
}

void LiteratureDetailPanel::_open_local_pdf() {
    const QString path = prompts::open_file_name(
        this, _tr(QStringLiteral("detail_open_pdf"), QStringLiteral("Open PDF file")),
        t(_lang, QStringLiteral("pdf_filter")));
    // A cancelled chooser leaves the page and any running work alone.
    if (!path.isEmpty())
        load_local_pdf(path);
}

void LiteratureDetailPanel::_on_local_pdf_done(const QList<ReferenceEntry>& refs) {
    _spinner->hide();
    _refs = refs;
    _render_local(_refs);
    // References without a DOI cannot be downloaded, so the button counts those with one and is
    // hidden when there are none, even though the page lists references.
    const qsizetype with_doi = count_with_doi(_refs);
    if (with_doi > 0)
        _show_download_button(with_doi);
    else
        _download_btn->hide();
}

void LiteratureDetailPanel::_show_library_button() {
    // Offered for a chosen paper that the run failed to get, and when a library is set up. The
    // conditions change separately, so set_library and set_literature both come through here.
    _library_btn->setVisible(_current_doi && _result && !_result->success && !_library.empty());
}

void LiteratureDetailPanel::_open_through_library() {
    if (!_current_doi)
        return;
    const QString failed = open_through_library(_library, *_current_doi, _current_title, _lang);
    // An empty text means the address was opened; otherwise the same message goes to the status
    // line and the log.
    if (failed.isEmpty())
        return;
    emit status_message(failed);
    emit log(failed, QStringLiteral("error"));
}

void LiteratureDetailPanel::_on_download_citations() {
    // Sends the DOIs in the order of the references. A fetched paper can show the button although
    // none of its references has a DOI; the user then gets a message and no signal is sent.
    QStringList dois;
    for (const ReferenceEntry& ref : _refs)
        if (!ref.doi.isEmpty())
            dois << ref.doi;
    if (dois.isEmpty()) {
        prompts::information(
            this, _tr(QStringLiteral("detail_panel_title"), QStringLiteral("Literature Details")),
            _tr(QStringLiteral("detail_no_doi_refs"),
                QStringLiteral("No DOI-bearing references found for this paper.")));
        return;
    }
    emit download_citations(dois);
}

} // namespace vellumark
