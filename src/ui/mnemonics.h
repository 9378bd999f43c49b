// Keyboard mnemonics (Qt's "&" marks) for a group of texts that share one menu or menu bar: each
// text gets a letter of its own where it has one, the start of a word first. Texts written
// without such letters (Chinese, Japanese, Korean), or whose letters the other texts took, get
// the letter of the English text in brackets at their end, "ファイル(&F)", as programs in those
// languages do.
#pragma once

#include <QString>
#include <QStringList>

namespace vellumark {

// texts[i] is the shown text, english[i] the same entry's English text (which picks the letter
// of a text that has none); both lists are of one length. A "&" already in a text is kept as a
// literal ampersand.
QStringList with_mnemonics(const QStringList& texts, const QStringList& english);

// The text as it reads, without the marks: "&File" -> "File", "ファイル(&F)" -> "ファイル".
QString without_mnemonic(const QString& text);

} // namespace vellumark
