#include "split/manifestwriter.h"

#include "split/manifestformat.h"
#include "split/splittexts.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <future>
#include <system_error>

namespace {
// Takes at least this long are hashed for the whole on a second thread.
constexpr qsizetype ParallelBytes = 256 * 1024;
}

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

// Every byte is hashed twice, for its part and for the whole: on two threads
// where there is enough of it, since hashing is most of a manifest's cost.
void ManifestWriter::take(QByteArrayView bytes)
{
    m_wholeSize += bytes.size();
    if (bytes.size() >= ParallelBytes) {
        try {
            std::future<void> whole = std::async(std::launch::async, [this, bytes] { m_whole.addData(bytes); });
            m_part.addData(bytes);
            whole.get();
            return;
        } catch (const std::system_error &) {
            // No thread to be had: both here.
        }
    }
    m_part.addData(bytes);
    m_whole.addData(bytes);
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
