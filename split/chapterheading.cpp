#include "split/chapterheading.h"

#include <QRegularExpression>

namespace {
// Blanks that indent a heading or pad it.
const char kBlank[] = "[ \\t\\x{3000}]";
const char kNumber[] = "(?:[0-9０-９]++|[〇零一二三四五六七八九十百千万萬两兩壹贰貳叁參叄肆伍陆陸柒捌玖拾佰仟]++)";
// After a named heading: what may follow the word, so that 序号 or 前言不搭后语
// are no headings.
const char kNamedEnd[] = "(?![^ \\t\\x{3000}\\r\\n:：.．。、,，·\\-—_(（\\[【《「<0-9０-９〇零一二三四五六七八九十百千万两壹贰叁])";

// The line from its start (indentation included) to its end, the terminator left out.
QString headingLine(int maxLength)
{
    const QString blank = QString::fromUtf8(kBlank);
    const QString numbered = QStringLiteral("第%1*+%2%1*+[章回节節卷集部篇话話幕]").arg(blank, QString::fromUtf8(kNumber));
    const QString named =
        QStringLiteral("(?:序章|序言|序|楔子|引子|前言|尾声|尾聲|后记|後記|番外篇|番外)") + QString::fromUtf8(kNamedEnd);
    const QString english = QStringLiteral("(?:Chapter|CHAPTER)%1++(?:[0-9]++|[IVXLCDM]++|[ivxlcdm]++)(?![A-Za-z0-9])")
                                .arg(blank);
    // At most maxLength characters between the blanks, then the line's end.
    const QString length =
        QStringLiteral("(?=[^\\r\\n]{1,%1}(?<!%2)%2*+(?:[\\r\\n]|$))").arg(QString::number(maxLength), blank);
    // The first letters of all three first, a cheap test that most lines fail.
    return QStringLiteral("%1*+(?=[第序楔引前尾后後番C])%2(?:%3|%4|%5)[^\\r\\n]*+")
        .arg(blank, length, numbered, named, english);
}
}

namespace chapterheading {

QString expression(int maxLength)
{
    const QString line = headingLine(qBound(1, maxLength, MostMaxLength));
    // The first heading after only blank lines at the text's start is passed
    // over (skipped, so that no later start finds it); any other heading
    // starts a line.
    return QStringLiteral("^[ \\t\\x{3000}\\r\\n]*+%1(*SKIP)(*FAIL)|(?<![^\\r\\n])%1").arg(line);
}

QString lineExpression(int maxLength)
{
    return QStringLiteral("\\A%1\\z").arg(headingLine(qBound(1, maxLength, MostMaxLength)));
}

int maxLengthOf(const QString &pattern)
{
    static const QRegularExpression limit(QStringLiteral("\\{1,([0-9]{1,6})\\}"));
    const QRegularExpressionMatch match = limit.match(pattern);
    if (!match.hasMatch())
        return 0;
    const int maxLength = match.captured(1).toInt();
    return maxLength > 0 && expression(maxLength) == pattern ? maxLength : 0;
}
}
