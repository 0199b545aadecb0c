#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Stores every "key=value" argument (exactly one "="); later keys win.
// Returns the number of pairs stored.
int parseArguments(const QStringList &arguments, QMap<QString, QString> &map);

// The window to open first: frm from the command line, else the saved form.
QString startFormName(const QMap<QString, QString> &arguments, const QString &savedForm);
