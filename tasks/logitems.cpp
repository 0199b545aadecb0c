#include "tasks/logitems.h"

#include <QDebug>
#include <QLoggingCategory>

namespace logitems {
bool enabled()
{
    return QLoggingCategory::defaultCategory()->isInfoEnabled();
}

void info(const QStringList &items)
{
    if (!enabled())
        return;
    QString line;
    for (const QString &item : items) {
        line += item;
        line += QLatin1Char(' ');
    }
    qInfo().noquote().nospace() << line;
}
}
