#pragma once

#include "tasks/outcome.h"
#include "textio/textencoding.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The encodings a join reads its inputs with: each input decides its own
// (detectEncoding rounds), except the parts of one split, which are detected
// as one text (detectPartsEncoding). `chosenForAll` (non-empty: the user's
// --encoding) applies to every input; `chosenPerPath` (absolute path -> name)
// to one input and beats chosenForAll. A failure for a chosen name without a
// codec. An input that cannot be read keeps codec nullptr and round None: the
// join reports it when it comes to it.
Valued<QList<TextEncoding>> decideJoinEncodings(const QStringList &paths, const QString &chosenForAll,
                                                const QHash<QString, QString> &chosenPerPath);

// The same with the parts of one text given: each group lists indexes into
// `paths` in the order of the text (a manifest's list; splitPartGroups() for
// the parts a split named). An index in more than one group belongs to the first.
// A chosen input takes no part in its group.
Valued<QList<TextEncoding>> decideJoinEncodings(const QStringList &paths, const QString &chosenForAll,
                                                const QHash<QString, QString> &chosenPerPath,
                                                const QList<QList<int>> &groups);
