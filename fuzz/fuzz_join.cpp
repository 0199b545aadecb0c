// The join job on up to three inputs of any bytes: every failure has a message,
// and inputs of well-formed UTF-8 without a mark are joined as they are.
#include "fuzzcommon.h"

#include "join/textjointask.h"
#include "textio/utf8check.h"
#include "textio/textcharset.h"
#include "textio/textencoding.h"
#include "textio/unicodeform.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::initOnce();
    fuzz::Input input(data, size);
    const uint8_t flags = input.byte();
    const qsizetype chunkChars = 1 + input.byte() % 64;
    // One to three inputs: the lengths of all but the last come first.
    const int count = 1 + (flags >> 2) % 3;
    QList<qsizetype> lengths;
    for (int i = 1; i < count; ++i)
        lengths << 4 * qsizetype(input.byte());
    const QByteArray rest = input.rest();
    QList<QByteArray> inputs;
    qsizetype at = 0;
    for (qsizetype length : lengths) {
        inputs << rest.mid(at, length);
        at = qMin(rest.size(), at + length);
    }
    inputs << rest.mid(at);

    const QString dir = fuzz::scratchDir();
    const QString output = QDir(dir).filePath(QStringLiteral("joined.txt"));
    QFile::remove(output);

    TextJoinTask task;
    task.setChunkChars(chunkChars);
    task.settings.EntireFile = output;
    task.settings.FileHeadAddText = flags & 1;
    task.settings.FileHeadText = QStringLiteral("头\n");
    task.settings.PartTailAddText = flags & 2;
    task.settings.PartTailText = QStringLiteral("\n—\n");
    bool plain = true;
    QByteArray expected = task.settings.FileHeadAddText ? task.settings.FileHeadText.toUtf8() : QByteArray();
    for (int i = 0; i < inputs.size(); ++i) {
        const QString path = QDir(dir).filePath(QStringLiteral("in%1.txt").arg(i));
        FUZZ_CHECK(fuzz::writeFile(path, inputs.at(i)), "write an input");
        task.items.append(FileTaskItem{nullptr, path});
        // Read as UTF-8 by the same rounds the join decides with.
        TextEncoding encoding;
        plain = plain && detectEncoding(inputs.at(i).left(TextCharset::SampleBytes), QString(), &encoding) >= 0
            && encoding.codec && unicodeFormOf(encoding.codec) == UnicodeForm::Utf8
            && isWellFormedUtf8(inputs.at(i)) && !inputs.at(i).startsWith("\xEF\xBB\xBF");
        expected += inputs.at(i);
        if (task.settings.PartTailAddText)
            expected += task.settings.PartTailText.toUtf8();
    }

    int code = 0;
    QObject::connect(&task, &FileTask::sign_task, [&](const FileTaskSign &info) {
        if (info.code != 0)
            FUZZ_CHECK(!info.message.isEmpty(), "every failure has a message");
        if (info.kind == FileTaskSign::TaskFinished)
            code = info.code;
    });
    task.run();
    if (code == 0 && plain)
        FUZZ_CHECK(fuzz::readFile(output) == expected, "UTF-8 inputs are joined as they are");
    return 0;
}
