/*
 * Reads the command line into a key/value map and picks the name of the first form from it.
 */
#include "app/arguments.h"

int parseArguments(const QStringList &arguments, QMap<QString, QString> &map)
{
    int stored = 0;
    for (const QString &argument : arguments) {
        const QStringList pieces = argument.split(QLatin1Char('='), Qt::KeepEmptyParts, Qt::CaseSensitive);
        if (pieces.size() != 2)
            continue;
        map.insert(pieces.at(0), pieces.at(1));
        ++stored;
    }
    return stored;
}

QString startFormName(const QMap<QString, QString> &arguments, const QString &savedForm)
{
    const QString frm = arguments.value(QStringLiteral("frm"));
    // A missing frm and an empty one ("frm=") both lead to the saved form.
    return frm.isEmpty() ? savedForm : frm;
}
