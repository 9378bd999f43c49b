// Reading a context menu as the prompts seam recorded it.
#pragma once

#include "prompts.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace vellumark::test {

// The entries of a menu as "text|on" or "text|off" lines, separators as "-".
inline QStringList menu_shape(const QList<prompts::MenuEntry>& entries) {
    QStringList lines;
    for (const prompts::MenuEntry& e : entries)
        lines << (e.separator
                      ? QStringLiteral("-")
                      : e.text + (e.enabled ? QStringLiteral("|on") : QStringLiteral("|off")));
    return lines;
}

// Whether the menu offers the entry of that text for choosing; a failure when it has none.
inline bool menu_offers(const QList<prompts::MenuEntry>& entries, const QString& text) {
    for (const prompts::MenuEntry& e : entries)
        if (e.text == text)
            return e.enabled;
    ADD_FAILURE() << "no entry " << text.toStdString();
    return false;
}

} // namespace vellumark::test
