#include "literature_detail_panel.h"

#include "i18n.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace vellumark {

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

    _content = new QTextBrowser(this);
    _content->setObjectName(QStringLiteral("DetailContent"));
    _content->setOpenExternalLinks(true);
    layout->addWidget(_content, 1);

    auto* footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("DetailPanelFooter"));
    auto* footer_layout = new QHBoxLayout(footer);
    footer_layout->setContentsMargins(10, 6, 10, 8);
    footer_layout->setSpacing(6);
    footer_layout->addStretch();
    _download_btn = new QPushButton(footer);
    _download_btn->setObjectName(QStringLiteral("PrimaryBtn"));
    _download_btn->hide();
    footer_layout->addWidget(_download_btn);
    layout->addWidget(footer);

    set_lang(_lang);
    _show_empty();
}

QString LiteratureDetailPanel::_tr(const QString& key, const QString& fallback) const {
    return t(_lang, key, {{QStringLiteral("default"), fallback}});
}

void LiteratureDetailPanel::set_lang(const QString& code) {
    _lang = code;
    _title->setText(_tr(QStringLiteral("detail_panel_title"), QStringLiteral("LITERATURE DETAILS")));
    _download_btn->setText(
        _tr(QStringLiteral("detail_dl_citations"), QStringLiteral("Download All Citations")));
}

void LiteratureDetailPanel::set_theme(const QString& theme) { _theme = theme; }

void LiteratureDetailPanel::set_proxy(const QString& proxy) { _proxy = proxy; }

void LiteratureDetailPanel::set_literature(const QString& doi, const QString& title) {
    Q_UNUSED(title);
    _current_doi = doi;
}

void LiteratureDetailPanel::clear() {
    _current_doi.reset();
    _refs.clear();
    _download_btn->hide();
    _show_empty();
}

void LiteratureDetailPanel::_show_empty() {
    _content->setPlainText(
        _tr(QStringLiteral("detail_empty"), QStringLiteral("Click a result row to view details")));
}

} // namespace vellumark
