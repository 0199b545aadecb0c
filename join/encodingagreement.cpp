#include "join/encodingagreement.h"

#include "join/jointexts.h"
#include "tasks/logitems.h"
#include "textio/textcharset.h"

#include <QFile>
#include <QHash>
#include <QTextCodec>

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

// The head decodes in `codec` with no invalid sequence (a character cut off at
// the end of the sample does not count).
bool decodesCleanly(const QString &path, QTextCodec *codec)
{
    QByteArray head;
    if (!readHead(path, &head))
        return false;
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    codec->toUnicode(head.constData(), int(head.size()), &state);
    return state.invalidChars == 0;
}

// Plain ASCII reads alike in every codec that agreement can choose.
bool isAsciiAnswer(const TextEncoding &encoding)
{
    return encoding.round == EncodingRound::Detector
        && encoding.name.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) == 0;
}

} // namespace

int agreeEncodings(const QStringList &paths, const QString &chosen, QList<TextEncoding> *encodings)
{
    encodings->clear();
    // Each codec's votes, weighted by the bytes its inputs gave the detector:
    // a longer sample is a surer answer.
    QHash<QTextCodec *, qint64> weight;
    QHash<QTextCodec *, QString> nameOf;
    for (const QString &path : paths) {
        TextEncoding encoding;
        QByteArray head;
        if (readHead(path, &head)
            && detectEncoding(head, chosen, &encoding) != 0 && !chosen.isEmpty())
            return -1;
        if (encoding.codec && encoding.round != EncodingRound::Chosen && !isAsciiAnswer(encoding)) {
            weight[encoding.codec] += head.size();
            nameOf.insert(encoding.codec, encoding.name);
        }
        encodings->append(encoding);
    }
    if (!chosen.isEmpty() || weight.size() < 1)
        return 0;
    QTextCodec *agreed = nullptr;
    for (auto it = weight.cbegin(); it != weight.cend(); ++it) {
        if (!agreed || it.value() > weight.value(agreed))
            agreed = it.key();
    }
    for (qsizetype i = 0; i < paths.size(); ++i) {
        TextEncoding &encoding = (*encodings)[i];
        if (!encoding.isWeak() || encoding.codec == agreed)
            continue;
        if (!decodesCleanly(paths.at(i), agreed))
            continue;
        const QString was = encoding.label();
        encoding.codec = agreed;
        encoding.name = nameOf.value(agreed);
        encoding.round = EncodingRound::Agreed;
        logitems::info({ jointexts::logAgreedEncoding(), logitems::quoted(paths.at(i)),
                         encoding.name, jointexts::logDetectedAs(was) });
    }
    return 0;
}
