#pragma once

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
    // Writes what is pending and closes the file: 0 when every byte reached it,
    // -1 when anything went wrong since open().
    int close();
    bool failed() const { return m_failed; }

    // Text collected before it is encoded, in UTF-16 code units.
    static constexpr qsizetype PendingUnits = 1 << 20;

private:
    void encodePending(bool last);

    QFile m_file;
    QTextCodec *m_codec;
    std::unique_ptr<QTextEncoder> m_encoder;
    QString m_pending;
    bool m_keepsLoneSurrogates = false;
    bool m_failed = false;
};
