#include "join/joinencodings.h"

#include "join/jointexts.h"
#include "join/partgroups.h"
#include "tasks/logitems.h"
#include "textio/codeclookup.h"
#include "textio/textcharset.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// The head as detection reads it, without a log line: the join reports an
// input it cannot read when it comes to it.
bool readHead(const QString &path, QByteArray *head)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 wanted = qMin<qint64>(file.size(), TextCharset::SampleBytes);
    *head = file.read(wanted);
    return head->size() == wanted;
}

QString chosenFor(const QString &path, const QString &chosenForAll, const QHash<QString, QString> &chosenPerPath)
{
    const auto own = chosenPerPath.constFind(path);
    if (own != chosenPerPath.constEnd())
        return own.value();
    const auto absolute = chosenPerPath.constFind(QFileInfo(path).absoluteFilePath());
    return absolute != chosenPerPath.constEnd() ? absolute.value() : chosenForAll;
}

// One input as the rule sees it. Heads are read again where they are needed,
// not kept: a join may take thousands of parts.
struct Input
{
    bool read = false;
    bool chosen = false;
    TextEncoding encoding; // its own answer, until its group's replaces it
};

// The group's parts that its answer is for: read, and not chosen by the user.
QList<int> detectedParts(const QList<int> &group, const QList<Input> &inputs, QSet<int> *taken)
{
    QList<int> parts;
    for (const int i : group) {
        if (i < 0 || i >= inputs.size() || taken->contains(i))
            continue;
        taken->insert(i);
        if (inputs.at(i).read && !inputs.at(i).chosen)
            parts.append(i);
    }
    return parts;
}

// Detects the parts as one text and gives each the answer its bytes decode in.
void decideGroup(const QList<int> &parts, const QStringList &paths, QList<Input> *inputs)
{
    if (parts.size() < 2)
        return;
    QByteArrayList heads;
    qsizetype streamBytes = 0;
    for (qsizetype k = 0; k < parts.size() && streamBytes < TextCharset::SampleBytes; ++k) {
        QByteArray head;
        if (readHead(paths.at(parts.at(k)), &head)) {
            streamBytes += head.size();
            heads.append(head);
        }
    }
    TextEncoding stream;
    if (detectPartsEncoding(heads, &stream) != 0 || !stream.codec)
        return; // each part keeps its own answer
    logitems::info({ jointexts::logGroupEncoding(parts.size()), logitems::quoted(paths.at(parts.first())),
                     stream.label() });
    for (const int i : parts) {
        Input &input = (*inputs)[i];
        QByteArray head;
        if (readHead(paths.at(i), &head)) {
            if (const std::optional<TextEncoding> part = partEncoding(stream, head)) {
                input.encoding = *part;
                continue;
            }
        }
        logitems::info({ jointexts::logKeptOwnEncoding(), logitems::quoted(paths.at(i)), input.encoding.label() });
    }
}

} // namespace

Valued<QList<TextEncoding>> decideJoinEncodings(const QStringList &paths, const QString &chosenForAll,
                                                const QHash<QString, QString> &chosenPerPath)
{
    return decideJoinEncodings(paths, chosenForAll, chosenPerPath, splitPartGroups(paths));
}

Valued<QList<TextEncoding>> decideJoinEncodings(const QStringList &paths, const QString &chosenForAll,
                                                const QHash<QString, QString> &chosenPerPath,
                                                const QList<QList<int>> &groups)
{
    QList<Input> inputs;
    for (const QString &path : paths) {
        Input input;
        const QString chosen = chosenFor(path, chosenForAll, chosenPerPath);
        input.chosen = !chosen.isEmpty();
        if (input.chosen && !codecForReading(chosen))
            return Outcome::failure(unknownEncodingText(chosen));
        QByteArray head;
        input.read = readHead(path, &head);
        if (input.read && detectEncoding(head, chosen, &input.encoding) != 0)
            input.encoding = TextEncoding(); // the detector failed: the join reports the input
        inputs.append(input);
    }
    QSet<int> taken;
    for (const QList<int> &group : groups)
        decideGroup(detectedParts(group, inputs, &taken), paths, &inputs);
    QList<TextEncoding> encodings;
    for (const Input &input : inputs)
        encodings.append(input.encoding);
    return encodings;
}
