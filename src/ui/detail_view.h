// The detail panel's page: a read-only rich text view that a screen reader reads as a document
// holding the page's text.
#pragma once

#include <QTextBrowser>

namespace vellumark {

class DetailView : public QTextBrowser {
    Q_OBJECT

public:
    explicit DetailView(QWidget* parent = nullptr);

    // The page's text as a reader hears it: without the marks the rich-text engine puts around
    // a table and its cells (characters for private use).
    QString reader_text() const;
};

} // namespace vellumark
