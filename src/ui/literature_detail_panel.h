// The right-hand pane of the main window: metadata, abstract and references of the selected
// paper, fetched in the background, with one button that queues every cited paper with a DOI.
#pragma once

#include "literature/reference_entry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

QT_BEGIN_NAMESPACE
class QLabel;
class QPushButton;
class QTextBrowser;
QT_END_NAMESPACE

namespace vellumark {

class LiteratureDetailPanel : public QWidget {
    Q_OBJECT

public:
    explicit LiteratureDetailPanel(QString lang = QStringLiteral("zh"), QString proxy = {},
                                   QString theme = QStringLiteral("dark"),
                                   QWidget* parent = nullptr);

    void set_lang(const QString& code);
    void set_theme(const QString& theme);
    void set_proxy(const QString& proxy);
    void set_literature(const QString& doi, const QString& title = {});
    void clear();

signals:
    void download_citations(const QStringList& dois);

private:
    QString _tr(const QString& key, const QString& fallback) const;
    void _show_empty();

    QString _lang;
    QString _proxy;
    QString _theme;
    std::optional<QString> _current_doi;
    QList<ReferenceEntry> _refs;

    QLabel* _title = nullptr;
    QLabel* _spinner = nullptr;
    QTextBrowser* _content = nullptr;
    QPushButton* _download_btn = nullptr;
};

} // namespace vellumark
