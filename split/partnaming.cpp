/*
 * Turns a name pattern into a list of fixed texts and fields, then fills that list once per part.
 * piecesOf() does the parsing for both checkTemplate(), which judges a pattern, and the
 * NameTemplate constructor, which keeps the pieces with the input's stem and extension. The
 * constructor does not check the pattern itself. name() then tries fillings through filled() until
 * one fits the byte limit.
 */
#include "split/partnaming.h"

#include "split/splitpaths.h"
#include "tasks/filenamefit.h"

#include <QList>

#include <algorithm>
#include <utility>

namespace partnaming {

namespace {
using Field = NameTemplate::Field;
using Piece = NameTemplate::Piece;

Field fieldNamed(QStringView name)
{
    if (name == u"stem")
        return Field::Stem;
    if (name == u"n")
        return Field::Number;
    if (name == u"ext")
        return Field::Ext;
    if (name == u"title")
        return Field::Title;
    return Field::Unknown;
}

// A "{" without a "}" after it is fixed text.
QList<Piece> piecesOf(const QString &pattern)
{
    QList<Piece> pieces;
    QString text;
    qsizetype i = 0;
    while (i < pattern.size()) {
        // The first "}" closes the field, so "{a{n}" is one unknown field named "a{n", not a text
        // followed by a number.
        const qsizetype close = pattern.at(i) == u'{' ? pattern.indexOf(u'}', i + 1) : -1;
        if (close < 0) {
            text += pattern.at(i++);
            continue;
        }
        // Pending text goes in before the field to keep the pattern's order: "{stem}_{n}" gives
        // Stem, Text "_", Number.
        if (!text.isEmpty())
            pieces.append({ Field::Text, std::exchange(text, QString()) });
        pieces.append({ fieldNamed(QStringView(pattern).sliced(i + 1, close - i - 1)), QString() });
        i = close + 1;
    }
    if (!text.isEmpty())
        pieces.append({ Field::Text, text });
    return pieces;
}

bool hasNonDigit(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isDigit(); });
}

// Between {n} and a {title} on either side, a fixed character that is no
// digit marks where the number ends, so that no two parts share a name.
bool numberStandsApart(const QList<Piece> &pieces)
{
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (pieces.at(i).field != Field::Number)
            continue;
        // Both directions are walked until a text with a non-digit ends the search. "{n}-{title}"
        // passes at the "-", while "{n}5{title}" fails: with the title "1x", part 1 would begin
        // "151x", and digits alone show no boundary. Other fields between the two, such as {stem},
        // are passed over and separate nothing.
        for (const int step : { -1, 1 }) {
            for (qsizetype k = i + step; k >= 0 && k < pieces.size(); k += step) {
                const Piece &piece = pieces.at(k);
                if (piece.field == Field::Title)
                    return false;
                if (piece.field == Field::Text && hasNonDigit(piece.text))
                    break;
            }
        }
    }
    return true;
}

bool fits(const QString &name)
{
    return fileNameBytes(name) <= MaxFileNameBytes;
}
} // namespace

QString NameTemplate::filled(QStringView stem, const QString &number, QStringView title) const
{
    QString name;
    for (const Piece &piece : m_pieces) {
        switch (piece.field) {
        case Field::Text:
            name += piece.text;
            break;
        case Field::Stem:
            name += stem;
            break;
        case Field::Number:
            name += number;
            break;
        case Field::Ext:
        case Field::Title: {
            const QStringView value = piece.field == Field::Ext ? QStringView(m_ext) : title;
            // With no extension, "{stem}_{n}.{ext}" gives "a_001", not "a_001.". The test looks at
            // the name built so far, so it drops one dot whichever piece put it there.
            if (value.isEmpty() && name.endsWith(u'.'))
                name.chop(1);
            name += value;
            break;
        }
        case Field::Unknown:
            break;
        }
    }
    return name;
}

TemplateProblem checkTemplate(const QString &pattern)
{
    const QList<Piece> pieces = piecesOf(pattern);
    const auto count = [&](Field field) {
        return std::count_if(pieces.begin(), pieces.end(), [&](const Piece &p) { return p.field == field; });
    };
    if (count(Field::Unknown) > 0)
        return TemplateProblem::UnknownField;
    if (count(Field::Number) == 0)
        return TemplateProblem::NoNumber;
    if (count(Field::Title) > 1)
        return TemplateProblem::TitleTwice;
    if (!numberStandsApart(pieces))
        return TemplateProblem::NumberAtTitle;
    return TemplateProblem::None;
}

NameTemplate::NameTemplate(const QString &pattern, const QString &file)
{
    for (Piece piece : piecesOf(pattern)) {
        if (piece.field == Field::Text)
            piece.text = fitForName(piece.text);
        m_pieces.append(piece);
    }
    const NameParts parts = namePartsOf(file);
    m_stem = parts.stem;
    m_ext = parts.ext;
}

QString NameTemplate::name(qint64 n, int digits, const QString &title) const
{
    const QString number = partNumberText(n, digits);
    const QString whole = filled(m_stem, number, title);
    if (fits(whole))
        return whole;
    // Each trial fills the whole name, so the bytes of the other fields and a dropped dot count
    // towards the limit. Trimming comes after the cut and can only shorten the result; a title
    // left empty by it falls through to the stem.
    const QString shortTitle = leadingFit(title, [&](QStringView t) {
        return fits(filled(m_stem, number, t));
    }).trimmed();
    if (!shortTitle.isEmpty())
        return filled(m_stem, number, shortTitle);
    const QString shortStem = leadingFit(m_stem, [&](QStringView stem) {
        return fits(filled(stem, number, QStringView()));
    });
    // The number is passed unshortened in every filling, since it is what tells the parts apart.
    return filled(shortStem, number, QStringView());
}

} // namespace partnaming
