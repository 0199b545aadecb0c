#include "tasks/logitems.h"

#include <QDebug>

namespace logitems {
void info(const QStringList &items)
{
    QString line;
    for (const QString &item : items) {
        line += item;
        line += QLatin1Char(' ');
    }
    qInfo().noquote().nospace() << line;
}
}
