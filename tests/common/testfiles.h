#pragma once

#include <QByteArray>
#include <QString>

// Whole files in one call: false or empty when the file cannot be written or read.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
