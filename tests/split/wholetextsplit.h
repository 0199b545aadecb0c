#pragma once

#include "settings/xcfgtextsplit.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The split in its plainest form, as a test oracle: the whole input decoded in
// one call, every part's text cut from it by the literal rules of the five
// ways, every part encoded in one call.
struct WholeTextSplit
{
    QList<QByteArray> parts; // the bytes of every part file, in order
    int code = 0;            // of the job: 0, or -1 with message
    QString message;
};

WholeTextSplit wholeTextSplit(const QByteArray &input, const XCfgTextSplit &settings);
