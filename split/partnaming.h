#pragma once

#include <QList>
#include <QString>

// Part names built from a template of fields: {stem} (the input's name before
// its last dot), {n} (the part's number), {ext} (the extension after that dot)
// and {title} (the text that opens the part, when parts are named after it).
namespace partnaming {

// The most digits a part's number may be padded to.
constexpr int MostDigits = 9;

enum class TemplateProblem {
    None,
    NoNumber,      // without {n} two parts would have one name
    UnknownField,  // {something} that is no field
    TitleTwice,    // names could no longer be told apart by their number
    NumberAtTitle, // {n} and {title} with no character but digits between them
};

TemplateProblem checkTemplate(const QString &pattern);

// A template read once for the names of one input's parts.
class NameTemplate
{
public:
    NameTemplate() = default;
    NameTemplate(const QString &pattern, const QString &file);
    bool isEmpty() const { return m_pieces.isEmpty(); }

    // Part n's name: the number padded to `digits`, the fixed text's
    // characters that no file system accepts as "_", and a "." right before an
    // empty {ext} or {title} left out. At most MaxFileNameBytes: the title
    // gives way first, then the stem, where a character ends.
    QString name(qint64 n, int digits, const QString &title) const;

    enum class Field { Text, Stem, Number, Ext, Title, Unknown };
    struct Piece
    {
        Field field = Field::Text;
        QString text; // of a fixed text, already fit for a name
    };

private:
    QString filled(QStringView stem, const QString &number, QStringView title) const;

    QList<Piece> m_pieces;
    QString m_stem;
    QString m_ext;
};

} // namespace partnaming
