#include "join/encodingagreement.h"

#include "join/jointexts.h"
#include "tasks/logitems.h"
#include "textio/strictdecode.h"
#include "textio/textcharset.h"

#include <QFile>
#include <QTextCodec>

#include <algorithm>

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

qsizetype nonAsciiBytes(const QByteArray &head)
{
    return std::count_if(head.cbegin(), head.cend(), [](char c) { return uchar(c) >= 0x80; });
}

// Plain ASCII reads alike in every codec that agreement can choose.
bool isAsciiAnswer(const TextEncoding &encoding)
{
    return encoding.round == EncodingRound::Detector
        && encoding.name.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) == 0;
}

// One input as the agreement sees it.
struct Input
{
    TextEncoding encoding;
    qsizetype headBytes = 0; // 0 as well for an input that cannot be read
    bool guess = false; // no name, or the detector's from too few non-ASCII bytes
};

// An answer that is weighed: one the input's own bytes gave, in an
// ASCII-compatible encoding.
bool votes(const Input &input)
{
    const EncodingRound round = input.encoding.round;
    return input.encoding.codec && (round == EncodingRound::Utf8 || round == EncodingRound::Detector)
        && !isAsciiAnswer(input.encoding) && isAsciiCompatible(input.encoding.codec);
}

struct Vote
{
    QTextCodec *codec;
    QString name;
    qint64 weight;
};

// The heaviest answer; on a tie the one named first, since votes keep the
// order of their first input.
const Vote *agreedVote(const QList<Input> &inputs, QList<Vote> *votesCast)
{
    for (const Input &input : inputs) {
        if (!votes(input))
            continue;
        auto same = std::find_if(votesCast->begin(), votesCast->end(),
                                 [&](const Vote &vote) { return vote.codec == input.encoding.codec; });
        if (same == votesCast->end())
            votesCast->append({ input.encoding.codec, input.encoding.name, input.headBytes });
        else
            same->weight += input.headBytes;
    }
    const Vote *agreed = nullptr;
    for (const Vote &vote : *votesCast) {
        if (!agreed || vote.weight > agreed->weight)
            agreed = &vote;
    }
    return agreed;
}

// The agreed encoding may replace this input's answer.
bool mayTake(const Input &input, const QString &path, QTextCodec *agreed)
{
    if (!input.guess || (input.encoding.codec && !isAsciiCompatible(input.encoding.codec)))
        return false;
    QByteArray head;
    return readHead(path, &head) && decodesStrictly(agreed, head);
}

} // namespace

Valued<QList<TextEncoding>> agreeEncodings(const QStringList &paths, const QString &chosen)
{
    QList<Input> inputs;
    for (const QString &path : paths) {
        Input input;
        QByteArray head;
        if (readHead(path, &head)) {
            if (detectEncoding(head, chosen, &input.encoding) != 0 && !chosen.isEmpty())
                return Outcome::failure(unknownEncodingText(chosen));
            input.headBytes = head.size();
            input.guess = input.encoding.round == EncodingRound::None
                || (input.encoding.round == EncodingRound::Detector && nonAsciiBytes(head) < agreementSureBytes);
        }
        inputs.append(input);
    }
    QList<Vote> votesCast;
    const Vote *agreed = chosen.isEmpty() ? agreedVote(inputs, &votesCast) : nullptr;
    for (qsizetype i = 0; agreed && i < inputs.size(); ++i) {
        TextEncoding &encoding = inputs[i].encoding;
        // A mark and the UTF-16/32 pattern decide for their own file.
        if (inputs.at(i).headBytes == 0 || encoding.codec == agreed->codec || isAsciiAnswer(encoding)
            || encoding.round == EncodingRound::Mark || encoding.round == EncodingRound::Unicode)
            continue;
        const QString was = encoding.label();
        if (!mayTake(inputs.at(i), paths.at(i), agreed->codec)) {
            logitems::info({ jointexts::logKeptEncoding(), logitems::quoted(paths.at(i)), was });
            continue;
        }
        encoding.codec = agreed->codec;
        encoding.name = agreed->name;
        encoding.round = EncodingRound::Agreed;
        encoding.markBytes = 0;
        logitems::info({ jointexts::logAgreedEncoding(), logitems::quoted(paths.at(i)),
                         encoding.name, jointexts::logDetectedAs(was) });
    }
    QList<TextEncoding> encodings;
    for (const Input &input : inputs)
        encodings.append(input.encoding);
    return encodings;
}
