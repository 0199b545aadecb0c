#pragma once

#include "tasks/outcome.h"

#include <QByteArray>
#include <QString>

class QTextCodec;
class SplitSource;

// The input's first lines, which every later part repeats: their length in
// code units, their text, and their bytes as the input holds them (or
// encoded, in a shift-state encoding).
struct RepeatedHeader
{
    // The longest header repeated, in code units: it is held in memory whole.
    static constexpr qint64 MaxUnits = qint64(1) << 20;

    qint64 units = -1; // -1: not read
    QString text;
    QByteArray bytes;
};

// Finds the first `lines` lines at the text's start (with records, CSV
// records of fields split by *records), keeping them in the source (nothing
// is let go), and keeps their text and the bytes a part gets.
Valued<RepeatedHeader> readRepeatedHeader(SplitSource &source, int lines, const QChar *records = nullptr);
