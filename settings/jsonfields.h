#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Lenient readers for the configuration file: a missing or wrongly typed value
// reads as empty, 0 or false, never as an error.
namespace jsonfields {
QString readString(const QJsonObject &obj, const QString &key);
int readInt(const QJsonObject &obj, const QString &key);
bool readBool(const QJsonObject &obj, const QString &key);
QStringList readStringList(const QJsonObject &obj, const QString &key);
}
