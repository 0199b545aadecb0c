/*
 * Joins items into one line and logs it through Qt, in the default category for information and in
 * a named category each for failures and warnings. A message handler passes the category it
 * receives to the two tests at the end to tell these lines apart.
 */
#include "tasks/logitems.h"

#include <QDebug>
#include <QLoggingCategory>

#include <cstring>

namespace {
const char FailureCategory[] = "textsplit.failure";
Q_LOGGING_CATEGORY(lcFailure, FailureCategory)
const char WarningCategory[] = "textsplit.warning";
Q_LOGGING_CATEGORY(lcWarning, WarningCategory)
}

namespace logitems {
bool enabled()
{
    // The default category is the one qInfo() writes to.
    return QLoggingCategory::defaultCategory()->isInfoEnabled();
}

namespace {
QString lineOf(const QStringList &items)
{
    QString line;
    for (const QString &item : items) {
        line += item;
        line += QLatin1Char(' ');
    }
    return line;
}
}

void info(const QStringList &items)
{
    if (!enabled())
        return;
    qInfo().noquote().nospace() << lineOf(items);
}

void failure(const QStringList &items)
{
    qCWarning(lcFailure).noquote().nospace() << lineOf(items);
}

void warning(const QStringList &items)
{
    qCWarning(lcWarning).noquote().nospace() << lineOf(items);
}

bool isWarningCategory(const char *category)
{
    // Compares the text, not the pointer; a null category matches nothing.
    return category && std::strcmp(category, WarningCategory) == 0;
}

bool isFailureCategory(const char *category)
{
    return category && std::strcmp(category, FailureCategory) == 0;
}
}
