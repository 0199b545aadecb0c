#pragma once

#include "settings/xcfgtextsplit.h"
#include "split/partnaming.h"
#include "split/partwriter.h"
#include "split/splitoptions.h"
#include "split/splitpaths.h"
#include "tasks/filetasksign.h"
#include "tasks/outcome.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>

class ManifestWriter;
class QTextCodec;
class SplitReport;
struct TextRange;

// Where the split's parts go: it opens, fills and closes one part file after
// another (names, head and tail texts, header lines, the input's bytes), logs
// each and sends its records. It only writes: what goes in is the loop's.
//
// With SplitOptions::elideEmpty a part's file is created only when the part's
// own text begins (what comes before it waits), so that a part that takes no
// text is never written, listed or numbered.
class PartSink
{
public:
    // writer: the codec that writes the input's own form. The report is not owned.
    PartSink(const XCfgTextSplit &settings, const SplitOptions &options, QTextCodec *writer, SplitReport *report);
    virtual ~PartSink();
    PartSink(const PartSink &) = delete;
    PartSink &operator=(const PartSink &) = delete;

    // How every part is written besides its text: a filter, another encoding, a mark.
    void setForm(const PartForm &form) { m_form = form; }
    // Every part's bytes go past the manifest too (not owned; none: off).
    void setManifest(ManifestWriter *manifest) { m_manifest = manifest; }
    // Where the parts' names do not wait for their text (titled: they do), a
    // name that reaches the input is refused before any part is written.
    // mostParts: the parts the split makes at most; 0 when not known.
    Outcome refuseSourceAmongNames(bool titled, qint64 mostParts) const;
    // Begins the next part, named after `title` where it has one: creates its
    // file now, or once its own text begins when empty parts are left out.
    Outcome open(const QString &title, bool titled);
    // Text of the split's own (a head, a tail, a header repeated): not the part's.
    void writeText(QStringView text);
    // The repeated header: its bytes as the input holds them where parts copy bytes.
    void writeHeader(const QString &text, const QByteArray &bytes);
    // A range of the input. own: the part's own text, not the header of part 1.
    // A failure where the part's file is created only now.
    Outcome writeBody(const TextRange &range, bool own = true);
    // Input text that only opens or ends the part (a separator kept in it):
    // written as the body is, but alone it makes no part that empty ones leave out.
    Outcome writeSeparator(const TextRange &range);
    // The part's own text as the input's bytes, undecoded; only where takesBytes().
    Outcome writeBytes(QByteArrayView bytes);
    // Bytes of the open input file `fd` from `offset` on, copied by the system
    // where it can: the bytes copied (fewer, even none, where it cannot; a
    // failed write shows at the close); only where takesBytes().
    Valued<qint64> copyInput(int fd, qint64 offset, qint64 length);
    // Parts are the input's bytes as they stand and nothing measures their text.
    bool takesBytes() const { return !measures() && !m_form.transcoded; }
    // Closes the open part: a failure of its writes, with the system's reason.
    // sofar: the split's outcome before it.
    Outcome close(const Outcome &sofar);
    // Ends the part in the log and the records: with the split's outcome. A
    // part that a stop cut short, or that any failure ended, is removed: this
    // is the one place where a part that is not whole goes.
    void finish(const Outcome &outcome, bool cut);

    // A part was begun and not yet closed (its file may have failed to open).
    bool hasPart() const { return m_part != nullptr || m_waiting; }
    const QString &path() const { return m_path; }
    // A part was finished whole: the folder holds the split's work.
    bool keptAny() const { return m_keptAny; }

protected:
    virtual bool measures() const { return false; }
    // What the records say of a closed part; whole: every byte reached it.
    virtual PartFigures figuresOf(const PartWriter &part, bool whole) const;
    // Removes the part's file, if this split made it: whether it did.
    // `why`: the failure that ended the part; none for a stop.
    virtual bool discard(const Outcome &why);

private:
    struct SpanCopy
    {
        QByteArray bytes;
        QString text;
        bool isBytes = false;
    };
    // A part's text that waits for its own text, kept as the input held it.
    struct Waiting
    {
        enum Kind { Text, Header, Range, Separator };
        Kind kind = Text;
        QString text;
        QByteArray bytes;
        QList<SpanCopy> spans;
    };
    QString pathOf(qint64 number) const;
    Outcome create();
    Outcome beginOwnText();
    void writeWaiting();
    void waitWithRange(Waiting::Kind kind, const TextRange &range);

    XCfgTextSplit m_settings;
    SplitOptions m_options;
    QTextCodec *m_writer;
    PartForm m_form;
    SplitReport *m_report;
    PartPaths m_paths;
    partnaming::NameTemplate m_template; // empty: the plain names
    std::unique_ptr<PartWriter> m_part;
    QString m_path;
    QString m_title;
    bool m_titled = false;
    bool m_waiting = false;  // a part begun whose file is not yet created
    QList<Waiting> m_before; // what it holds so far
    qint64 m_created = 0;    // parts created (measured)
    bool m_elided = false;   // the part closed last took no text and was left out
    QString m_source;        // the input's path, to compare with templated names
    PartFigures m_figures; // of the part closed last
    ManifestWriter *m_manifest = nullptr;
    bool m_partFile = false; // the open (or last) part's file is this split's own
    bool m_keptAny = false;
};

// The sink of a preview: it measures every part through the very same encoding
// steps instead of writing it, and creates nothing on disk.
class PreviewSink : public PartSink
{
public:
    using PartSink::PartSink;

protected:
    bool measures() const override { return true; }
    PartFigures figuresOf(const PartWriter &part, bool whole) const override;
    bool discard(const Outcome &) override { return false; }
};
