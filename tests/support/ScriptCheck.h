#pragma once
// Whether a text is written in the script of an interface language.

#include <QString>

#include "ChineseConv.h"

namespace qen::test {

// The characters of `text` that only the other Chinese script writes so: for Simplified (0)
// those of Traditional, for Traditional (1) those of Simplified. A character the conversion of
// the whole text (by phrases) keeps, or one both scripts write (a variant the conversion only
// prefers), is neither. Empty for any other language.
inline QString OtherScriptCharacters(int language, const QString& text) {
    if (language != 0 && language != 1) return {};
    const auto toOwn = [&](const QString& t) { return language == 0 ? BIG5toGB(t) : GBtoBIG5(t); };
    const auto toOther = [&](const QString& t) { return language == 0 ? GBtoBIG5(t) : BIG5toGB(t); };
    const QString own = toOwn(text);
    if (own == text) return {};
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.isSurrogate() || (own.size() == text.size() && own[i] == ch)) continue;
        if (toOwn(QString(ch)) != QString(ch) && toOther(QString(ch)) == QString(ch) && !out.contains(ch)) out += ch;
    }
    return out;
}

}  // namespace qen::test
