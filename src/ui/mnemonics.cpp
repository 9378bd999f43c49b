#include "mnemonics.h"

#include <QRegularExpression>
#include <QSet>

namespace vellumark {

namespace {

// Letters a person types with Alt on their own keyboard; the ideographic and syllabic scripts
// are typed through an input method instead.
bool typeable(QChar c) {
    if (!c.isLetterOrNumber())
        return false;
    const QChar::Script script = c.script();
    return script != QChar::Script_Han && script != QChar::Script_Hiragana &&
           script != QChar::Script_Katakana && script != QChar::Script_Hangul;
}

// The position of the letter to mark: the first free letter that starts a word, else any free
// letter; -1 when there is none.
qsizetype pick(const QString& text, const QSet<QChar>& taken) {
    qsizetype any = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!typeable(c) || taken.contains(c.toLower()))
            continue;
        if (i == 0 || !text[i - 1].isLetterOrNumber())
            return i;
        if (any < 0)
            any = i;
    }
    return any;
}

bool has_typeable(const QString& text) {
    for (const QChar c : text)
        if (typeable(c) && c.isLetter())
            return true;
    return false;
}

// A letter for a text that has none of its own left: the English text's, else any free one.
QChar suffix_letter(const QString& english, const QSet<QChar>& taken) {
    if (const qsizetype at = pick(english, taken); at >= 0)
        return english[at].toUpper();
    for (const QChar c : QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
        if (!taken.contains(c.toLower()))
            return c;
    return {};
}

} // namespace

QStringList with_mnemonics(const QStringList& texts, const QStringList& english) {
    QSet<QChar> taken;
    QStringList marked;
    for (qsizetype n = 0; n < texts.size(); ++n) {
        QString text = texts[n];
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const qsizetype at = has_typeable(texts[n]) ? pick(text, taken) : -1;
        if (at >= 0) {
            taken.insert(text[at].toLower());
            text.insert(at, QLatin1Char('&'));
        } else if (const QChar letter = suffix_letter(english.value(n), taken); !letter.isNull()) {
            taken.insert(letter.toLower());
            text += QStringLiteral("(&") + letter + QLatin1Char(')');
        }
        marked << text;
    }
    return marked;
}

QString without_mnemonic(const QString& text) {
    static const QRegularExpression suffix(QStringLiteral(R"(\(&[^&]\)$)"));
    QString plain = text;
    plain.remove(suffix);
    QString out;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (plain[i] == QLatin1Char('&') && i + 1 < plain.size())
            ++i;
        out += plain[i];
    }
    return out;
}

} // namespace vellumark
