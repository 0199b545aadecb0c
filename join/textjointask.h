#pragma once

#include "join/joinoptions.h"
#include "join/splitmanifest.h"
#include "join/textjoinwriter.h"
#include "settings/xcfgtextjoin.h"
#include "tasks/filetask.h"
#include "tasks/outcome.h"

#include <QHash>
#include <QString>

class JoinOutputFile;
class QCryptographicHash;

// Joins the inputs in `items`, each decoded with its own detected encoding
// (the parts of one split with the one detected for them together),
// into one UTF-8 file with optional texts around the whole and around each input.
class TextJoinTask : public FileTask
{
    Q_OBJECT
public:
    explicit TextJoinTask(QObject *parent = nullptr);
    ~TextJoinTask() override;

    int doTask() override;
    // Appends one input, read with `encoding`, with its part texts; -1 when it
    // could not be joined.
    virtual int joinFile(const QString &path, const TextEncoding &encoding);

    // See TextJoinWriter::setChunkChars.
    void setChunkChars(qsizetype chars) { m_writer.setChunkChars(chars); }

    XCfgTextJoin settings;
    // What the configuration file does not keep: line ends, skipped lines.
    JoinOptions options;
    // The inputs' encoding as the user named it; empty: detected.
    QString inputEncoding;
    // One input's encoding as the user named it (absolute path -> name): beats
    // inputEncoding for that input; an input without one: as above.
    QHash<QString, QString> inputEncodings;
    // A split's manifest (readSplitManifest()) whose parts are among `items`;
    // its path empty: none. Its parts are checked against it before anything
    // is written, and read with the encoding it records (where inputEncodings
    // names none for them). With JoinOptions::restore, `items` must be its
    // parts in its order.
    SplitManifest manifest;

private:
    // How the inputs went: one failed the output, or some were left out.
    struct JoinTally
    {
        bool failed = false;
        int skipped = 0;
        QString firstSkipped; // the first input left out, and why: the job's reason
    };

    Valued<QList<TextEncoding>> prepare();
    Outcome checkManifest() const;
    QHash<QString, QString> chosenEncodings() const;
    int restoreInput();
    bool copyPart(const FileTaskItem &entry, JoinOutputFile *output, QCryptographicHash *hash);
    Outcome checkFiles() const;
    void startProgress();
    JoinTally joinInputs(const QList<TextEncoding> &encodings);
    void joinItem(const FileTaskItem &entry, const TextEncoding &read, JoinTally *tally);
    void noteInputFailure(const QString &path, JoinTally *tally);
    int stopJoin();
    Outcome finishOutput(const JoinTally &tally);
    bool outputIsInput() const;
    QString nonRegularInput() const;
    void noteGarbling(const QString &path, const TextEncoding &encoding, qsizetype replaced);
    QString errorText(TextJoinWriter::Error error) const;
    // Sets the job's code, message and reason; gives the code.
    int setResult(const Outcome &outcome);
    // The writer's last failure, in the job's words.
    Outcome writerFailure() const;
    void logFailure(const QString &label, const QString &path);

    TextJoinWriter m_writer;
    qint64 m_bytesBefore = 0; // of the inputs before the one being copied
    qint64 m_bytesTotal = 0;
    bool m_joinedOne = false; // an input gave text: later ones skip their first lines
};
