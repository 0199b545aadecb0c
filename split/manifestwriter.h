#pragma once

#include "split/partwriter.h"
#include "tasks/outcome.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QString>

// What a manifest tells of the input besides its parts.
struct ManifestInput
{
    QString name;         // the input's file name; "-" for standard input
    QString encoding;     // the codec the input was read with
    QString partEncoding; // the codec the parts are written in
    QByteArray mark;      // the input's byte-order mark, not in any part
    qint64 size = -1;
    QByteArray sha256; // hex
    bool exact = false; // the parts, after the mark, are the input's bytes
};

// The manifest of a split (manifestformat.h), fed by the part sink with every
// byte of every part as it is written: each part's SHA-256, and one of them
// all in order after the input's mark, which is the input's own where the
// parts are its bytes. Written once, after the last part, under a temporary
// name that is then renamed: a manifest is whole or absent.
class ManifestWriter : public PartTap
{
public:
    ManifestWriter();

    // The input's mark comes before the parts' bytes in the whole.
    void setMark(const QByteArray &mark);
    void beginPart();
    void take(QByteArrayView bytes) override;
    // The part begun last is complete at `path`.
    void endPart(const QString &path);

    // The mark and every part, in order: the input's, where the parts are exact.
    QByteArray wholeSha256() const;
    qint64 wholeSize() const { return m_wholeSize; }

    // Writes the manifest to `path`; the parts' names are taken relative to its folder.
    Outcome write(const QString &path, const ManifestInput &input) const;

private:
    struct Part
    {
        QString path;
        QByteArray sha256; // hex
    };
    QCryptographicHash m_part{ QCryptographicHash::Sha256 };
    QCryptographicHash m_whole{ QCryptographicHash::Sha256 };
    qint64 m_wholeSize = 0;
    QList<Part> m_parts;
};
