#pragma once

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

QString pick(QRandomGenerator &random, const QStringList &from);
QByteArray pick(QRandomGenerator &random, const QList<QByteArray> &from);

// Bytes that decoders find hard: marks, cut and invalid sequences, encoded
// surrogates, lone surrogate units, terminators.
QByteArray randomBytes(QRandomGenerator &random, int count);
