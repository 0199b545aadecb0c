#pragma once

#include "textio/textencoding.h"

#include <QList>
#include <QString>
#include <QStringList>

// The encodings a join reads its inputs with. Each input is detected on its
// own; a weak answer (no name, or the detector's guess) that differs from the
// encoding the other inputs agree on gives way to it when the input's head
// decodes without an invalid byte in it: the parts of one split are short and
// the detector misreads the shorter ones. Every such change is logged.
// An input that cannot be read keeps codec nullptr and round None; -1 when the
// chosen name has no codec.
int agreeEncodings(const QStringList &paths, const QString &chosen, QList<TextEncoding> *encodings);
