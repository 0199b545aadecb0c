#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

#include "split/fileidentity.h"
#include "split/partfile.h"
#include "split/textrange.h"
#include "tasks/filetasksign.h"
#include "textio/icuconverter.h"

class PartOutput;
class QTextCodec;
class QTextEncoder;

// Where the bytes of the part at `path` go in place of its file: tests give a
// device that fails, as a full disk does.
using PartOutputMaker = std::function<std::unique_ptr<PartOutput>(const QString &path)>;

// How parts are written besides their text. All off: the input's own bytes,
// into a file, with no byte-order mark.
struct PartForm
{
    // Each part goes to `sh -c filter` (FILE set to its path) in place of a file.
    QString filter;
    // The codec is not the input's: every part is encoded from its text.
    bool transcoded = false;
    // A byte-order mark at each part's start, where the codec's form has one.
    bool byteOrderMark = false;
    // The input: no part is ever written over it, whatever name reaches it.
    FileIdentity source;
    // Empty: a file (or the filter's command).
    PartOutputMaker output;
};

// Sees every byte written to a part, in order.
class PartTap
{
public:
    virtual ~PartTap() = default;
    virtual void take(QByteArrayView bytes) = 0;
};

// One part file being written: text in, encoded bytes out, no byte-order mark
// unless the form asks for one. Every write and the close are checked.
//
// A measuring writer goes through the very same encoding steps but creates no
// file: it counts the bytes it would write (and may keep them), so that a
// preview cannot differ from the split.
class PartWriter
{
public:
    PartWriter(const QString &path, QTextCodec *codec, bool measureOnly = false, const PartForm &form = {});
    ~PartWriter();
    PartWriter(const PartWriter &) = delete;
    PartWriter &operator=(const PartWriter &) = delete;

    // Creates the file, or truncates an existing one. False when that fails.
    bool open();
    void write(QStringView text);
    // Bytes of the input, written as they are; only when copiesBytes().
    void writeBytes(QByteArrayView bytes);
    // Bytes of the open file `fd` from `offset` on, copied by the system where
    // it can copy between the two files: the bytes copied; fewer, even none,
    // where it cannot. Only when copiesBytes().
    qint64 copyFrom(int fd, qint64 offset, qint64 length);
    // A range of the input: its bytes where it has them and the part copies
    // bytes, else its text.
    void writeRange(const TextRange &range);
    // The part can take the input's bytes: its encoding has no shift state.
    // A part of a shift-state encoding is encoded whole instead, beginning in
    // the initial state and ending back in it, so that it decodes on its own.
    // Nor can a part in another encoding than the input's.
    bool copiesBytes() const { return !m_shiftState && !m_transcoded; }
    // Every byte goes past `tap` (not owned) on its way out; the system then
    // copies none, so that none passes unseen.
    void setTap(PartTap *tap) { m_tap = tap; }
    // Writes what is pending and closes the file: 0 when every byte reached it,
    // -1 when anything went wrong since open().
    int close();
    bool failed() const { return m_failed; }
    // Why the file could not be created or written, in the system's words.
    QString errorString() const;
    // What failed when it was not the file's writing (a filter command); else empty.
    QString failureText() const;
    // Bytes written so far (measuring: that would be written).
    qint64 byteCount() const { return m_bytes; }

    bool measures() const { return m_measure; }
    // Measuring: the text the part is given, for its figures. body: the part's
    // own text (its first line is kept), not a head, tail or header.
    void noteText(QStringView text, bool body);
    PartFigures figures() const;
    // Text noted meanwhile is not the part's own (the header of part 1).
    void setNotingBody(bool body) { m_notingBody = body; }
    // Measuring: keep the bytes too, for bytes().
    void keepBytes() { m_keep = true; }
    QByteArray bytes() const { return m_kept; }

    // Text collected before it is encoded, in UTF-16 code units.
    static constexpr qsizetype PendingUnits = 1 << 18;
    // Bytes collected before they are written; longer runs go out at once.
    static constexpr qsizetype OutputBytes = 1 << 20;
    static constexpr qsizetype DirectBytes = 1 << 16;

private:
    void encodePending(bool last);
    void encodeShifted(qsizetype n, bool last);
    void closeHzShift();
    void put(const char *bytes, qsizetype n);
    void flushOutput();

    std::unique_ptr<PartOutput> m_file;
    QTextCodec *m_codec;
    std::unique_ptr<QTextEncoder> m_encoder;
    IcuConverter m_shiftEncoder; // for a shift-state encoding
    QString m_pending;
    QByteArray m_output;
    bool m_keepsLoneSurrogates = false;
    bool m_shiftState = false;
    bool m_transcoded = false;
    bool m_byteOrderMark = false;
    bool m_failed = false;
    PartTap *m_tap = nullptr;

    bool isOpen() const { return m_measure ? m_measuring : m_file->isOpen(); }
    bool m_measure = false;
    bool m_measuring = false; // open, when measuring
    bool m_keep = false;
    QByteArray m_kept;
    qint64 m_bytes = 0;
    qint64 m_chars = 0;
    QString m_firstLine;
    bool m_lineDone = false;  // the body's first line ended (or was cut)
    bool m_notingBody = true;
    bool m_longerLine = false;
};
