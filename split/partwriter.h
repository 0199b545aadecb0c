#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringView>

#include <memory>

class QTextCodec;
class QTextEncoder;

// One part file being written: text in, encoded bytes out, no byte-order mark
// in any encoding. Every write and the close are checked.
class PartWriter
{
public:
    PartWriter(const QString &path, QTextCodec *codec);
    ~PartWriter();
    PartWriter(const PartWriter &) = delete;
    PartWriter &operator=(const PartWriter &) = delete;

    // Creates the file, or truncates an existing one. False when that fails.
    bool open();
    void write(QStringView text);
    // Bytes that are already the UTF-8 form of whole characters, written as they
    // are; only for a part written in UTF-8 (writesUtf8()).
    void writeUtf8(QByteArrayView bytes);
    bool writesUtf8() const { return m_writesUtf8; }
    // Writes what is pending and closes the file: 0 when every byte reached it,
    // -1 when anything went wrong since open().
    int close();
    bool failed() const { return m_failed; }

    // Text collected before it is encoded, in UTF-16 code units.
    static constexpr qsizetype PendingUnits = 1 << 18;
    // Bytes collected before they are written; longer runs go out at once.
    static constexpr qsizetype OutputBytes = 1 << 20;
    static constexpr qsizetype DirectBytes = 1 << 16;

private:
    void encodePending(bool last);
    void put(const char *bytes, qsizetype n);
    void flushOutput();

    QFile m_file;
    QTextCodec *m_codec;
    std::unique_ptr<QTextEncoder> m_encoder;
    QString m_pending;
    QByteArray m_output;
    bool m_keepsLoneSurrogates = false;
    bool m_writesUtf8 = false;
    bool m_failed = false;
};
