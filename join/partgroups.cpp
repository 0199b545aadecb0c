#include "join/partgroups.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

// What a default part name says: which text it was cut from, and where.
struct PartName
{
    QString text; // folder, stem and extension: the same for every part of one split
    qint64 number = 0;
};

std::optional<PartName> partNameOf(const QString &path)
{
    // The stem is greedy: "a.01.02.txt" is part 2 of "a.01.txt".
    static const QRegularExpression form(QStringLiteral("^(.+)\\.(\\d{2,18})(\\.[^.]*)?$"));
    const QFileInfo info(path);
    const QRegularExpressionMatch match = form.match(info.fileName());
    if (!match.hasMatch())
        return std::nullopt;
    // A separator no file name holds keeps folder, stem and extension apart.
    const QString text = info.absolutePath() + QLatin1Char('\0') + match.captured(1) + QLatin1Char('\0')
        + match.captured(3);
    return PartName{ text, match.captured(2).toLongLong() };
}

struct Numbered
{
    qint64 number;
    int index;
};

// Runs of consecutive numbers, two parts or more each.
void addRuns(QList<Numbered> parts, QList<QList<int>> *groups)
{
    std::stable_sort(parts.begin(), parts.end(),
                     [](const Numbered &a, const Numbered &b) { return a.number < b.number; });
    QList<int> run;
    for (qsizetype i = 0; i <= parts.size(); ++i) {
        if (i < parts.size() && (run.isEmpty() || parts.at(i).number == parts.at(i - 1).number + 1)) {
            run.append(parts.at(i).index);
            continue;
        }
        if (run.size() >= 2)
            groups->append(run);
        run.clear();
        if (i < parts.size())
            run.append(parts.at(i).index);
    }
}

} // namespace

QList<QList<int>> splitPartGroups(const QStringList &paths)
{
    QHash<QString, QList<Numbered>> byText;
    QStringList texts; // in the order first met, so that groups come in the inputs' order
    for (int i = 0; i < paths.size(); ++i) {
        const std::optional<PartName> name = partNameOf(paths.at(i));
        if (!name)
            continue;
        if (!byText.contains(name->text))
            texts.append(name->text);
        byText[name->text].append({ name->number, i });
    }
    QList<QList<int>> groups;
    for (const QString &text : texts)
        addRuns(byText.value(text), &groups);
    return groups;
}
