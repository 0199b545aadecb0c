#include "split/manifestwriter.h"

#include "split/manifestformat.h"
#include "split/splittexts.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

ManifestWriter::ManifestWriter() = default;

void ManifestWriter::setMark(const QByteArray &mark)
{
    m_whole.addData(mark);
    m_wholeSize += mark.size();
}

void ManifestWriter::beginPart()
{
    m_part.reset();
}

void ManifestWriter::take(QByteArrayView bytes)
{
    m_part.addData(bytes);
    m_whole.addData(bytes);
    m_wholeSize += bytes.size();
}

void ManifestWriter::endPart(const QString &path)
{
    m_parts.append({ path, m_part.result().toHex() });
}

QByteArray ManifestWriter::wholeSha256() const
{
    return m_whole.result().toHex();
}

Outcome ManifestWriter::write(const QString &path, const ManifestInput &input) const
{
    using namespace manifestformat;
    QByteArray text = firstLine() + '\n';
    text += commentLine(inputKey(), input.name);
    text += commentLine(inputSizeKey(), QString::number(input.size));
    text += commentLine(inputSha256Key(), QString::fromLatin1(input.sha256));
    text += commentLine(encodingKey(), input.encoding);
    text += commentLine(partEncodingKey(), input.partEncoding);
    text += commentLine(markKey(), markText(input.mark));
    text += commentLine(exactKey(), input.exact ? yes() : no());
    const QDir folder = QFileInfo(path).absoluteDir();
    for (const Part &part : m_parts)
        text += hashLine(part.sha256, folder.relativeFilePath(QFileInfo(part.path).absoluteFilePath()));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return Outcome::failure(splittexts::cannotWriteManifest(), file.errorString());
    return Outcome::success();
}
