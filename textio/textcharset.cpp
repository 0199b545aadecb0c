/*
 * Finds the encoding name of a buffer or of a file's head with uchardet. detect() and detectFile()
 * both end in detectCharset() and store its answer in charset, from which codecName() derives the
 * name to look up.
 */
#include "textio/textcharset.h"

#include "tasks/logitems.h"

#include <QFile>

#include <uchardet/uchardet.h>

int detectCharset(const QByteArray &bytes, QString *name, int maxBytes)
{
    // A negative limit counts as zero; the detector is then closed without having been fed.
    const qsizetype n = qMin(bytes.size(), qsizetype(qMax(maxBytes, 0)));
    // A fresh detector each time: no verdict leaks from one input to the next.
    uchardet_t detector = uchardet_new();
    if (!detector)
        return -1;
    if (n > 0 && uchardet_handle_data(detector, bytes.constData(), size_t(n)) != 0) {
        uchardet_delete(detector);
        return -1;
    }
    uchardet_data_end(detector);
    // The string belongs to the detector, so it must be copied into *name before the detector is
    // deleted.
    const char *found = uchardet_get_charset(detector);
    *name = QString::fromLatin1(found ? found : "");
    uchardet_delete(detector);
    return 0;
}

int TextCharset::detect(const QByteArray &bytes, int maxBytes)
{
    return detectCharset(bytes, &charset, maxBytes);
}

Valued<QByteArray> readFileHead(const QString &path, int maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logitems::info({ logitems::quoted(QStringLiteral("无法打开文件。file=")), logitems::quoted(path) });
        return Outcome::failure(QStringLiteral("无法打开文件。"), file.errorString());
    }
    const qint64 wanted = qMin<qint64>(file.size(), qMax(maxBytes, 0));
    QByteArray head = file.read(wanted);
    // A file that shrinks after its size was taken ends here: a short head is reported as a
    // failure, not passed on as complete.
    if (head.size() < wanted) {
        logitems::info({ logitems::quoted(QStringLiteral("读取文件数据失败。file=")), logitems::quoted(path) });
        return Outcome::failure(QStringLiteral("读取文件数据失败。"), file.errorString());
    }
    return head;
}

int TextCharset::detectFile(const QString &path, int maxBytes)
{
    const Valued<QByteArray> head = readFileHead(path, maxBytes);
    // charset keeps its former value when the head cannot be read.
    if (!head)
        return -1;
    return detectCharset(head.value(), &charset, maxBytes);
}

QString asciiReadAsUtf8(const QString &charset)
{
    if (charset.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("UTF-8");
    return charset;
}

QString TextCharset::codecName() const
{
    return asciiReadAsUtf8(charset);
}
