/*
 * Tests for control characters before the form; "10.1000/" then fails for want of a suffix, while
 * "10.1000.5/x" passes.
 */
#include "doi.h"

#include "text.h"

#include <QRegularExpression>

namespace vellumark {

QString doi_problem(const QString& doi) {
    if (has_control_character(doi))
        return QStringLiteral("holds a control character");
    static const QRegularExpression form(QStringLiteral(R"(^10\.\d+(?:\.\d+)*[/\\].+$)"));
    if (!form.match(doi).hasMatch())
        return QStringLiteral("not of the form 10.NNNN/suffix");
    return {};
}

} // namespace vellumark
