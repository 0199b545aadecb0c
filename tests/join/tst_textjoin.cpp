#include "joinrecords.h"

#include "oddfiles.h"

#include "join/joinoutputfile.h"
#include "join/jointexts.h"
#include "join/naturalorder.h"
#include "join/textjointask.h"
#include "join/textjoinwriter.h"
#include "tasks/logitems.h"
#include "tasks/taskcontroller.h"
#include "textio/icuconverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <QtTest>

#include <unicode/ucnv.h>

#include <csignal>
#include <sys/resource.h>

namespace {
QStringList *s_log = nullptr;
QtMessageHandler s_previousHandler = nullptr;

// Collects the program's own log lines (information and failures); everything
// else goes on to QtTest.
void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if ((type == QtInfoMsg || logitems::isFailureCategory(context.category)) && s_log)
        s_log->append(text);
    else if (s_previousHandler)
        s_previousHandler(type, context, text);
}

QByteArray encoded(const char *codec, const QString &text)
{
    QTextCodec *c = QTextCodec::codecForName(codec);
    Q_ASSERT(c);
    return c->fromUnicode(text);
}

// Enough simplified Chinese for the detector to be sure of its verdict.
// The input decoded by ICU in one call, flushed at its end, in UTF-8: what a
// join into UTF-8 writes, whichever way it decodes.
QByteArray icuUtf8(const char *codec, const QByteArray &bytes)
{
    const IcuConverter converter = openIcuConverter(QTextCodec::codecForName(codec));
    if (!converter)
        return QByteArray();
    QString text(bytes.size() * 2 + 16, Qt::Uninitialized);
    UChar *const base = reinterpret_cast<UChar *>(text.data());
    UChar *out = base;
    const char *in = bytes.constData();
    UErrorCode error = U_ZERO_ERROR;
    ucnv_toUnicode(converter.get(), &out, base + text.size(), &in, in + bytes.size(), nullptr, true, &error);
    text.resize(out - base);
    return U_FAILURE(error) ? QByteArray() : text.toUtf8();
}

QString chineseText()
{
    return QStringLiteral("这是一个用于测试文本文件合并的中文段落，其中包含常用汉字和标点符号。\n"
                          "合并以后的新文件应当使用统一的编码格式保存，不能出现乱码。\n"
                          "第三行继续说明：每个输入文件都按照自己的编码格式读取。\n");
}

QString noteFor(const QString &path)
{
    return QStringLiteral(" \"%1\" ").arg(path);
}

// A failure's log line ends with the system's words for why.
QString reasonNote(int error)
{
    return QStringLiteral("原因： \"%1\" ").arg(qt_error_string(error));
}

// Where an input of a row comes from.
struct JoinInput
{
    enum Kind { File, Missing, ShortRead };
    Kind kind = File;
    QByteArray bytes;
};

JoinInput file(const QByteArray &bytes) { return {JoinInput::File, bytes}; }
JoinInput missing() { return {JoinInput::Missing, {}}; }
JoinInput shortRead() { return {JoinInput::ShortRead, {}}; }

// A file whose reported size is larger than what can be read from it.
QString shortReadFile()
{
    const char *candidates[] = {"/sys/devices/system/cpu/online",
                                "/sys/devices/system/cpu/possible",
                                "/sys/kernel/mm/transparent_hugepage/enabled"};
    for (const char *path : candidates) {
        QFile f(QString::fromLatin1(path));
        if (f.size() > 0 && f.open(QIODevice::ReadOnly) && f.readAll().size() < f.size())
            return f.fileName();
    }
    return QString();
}
QString stoppedText()
{
    return QStringLiteral("合并已停止，合并的新文件没有写入。");
}

// Announces that it is inside input `blockAt` and stays there until a stop is asked.
class BlockingJoinTask : public TextJoinTask
{
public:
    int joinFile(const QString &path, const TextEncoding &encoding) override
    {
        if (++m_joined == blockAt) {
            inside.release();
            while (!stopRequested)
                QThread::msleep(1);
        }
        return TextJoinTask::joinFile(path, encoding);
    }

    int blockAt = 0;
    QSemaphore inside;

private:
    int m_joined = 0;
};
}

// Takes the records a window would get, queued onto the test's thread.
class RecordSink : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void take(const FileTaskSign &info)
    {
        if (info.kind != FileTaskSign::TaskProgress)
            records.append(describe(info));
    }

public:
    QStringList records;
};

Q_DECLARE_METATYPE(JoinInput)

class TestTextJoin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void skippedInputs_data();
    void skippedInputs();
    void nothingJoined_data();
    void nothingJoined();
    void stopAfterThirdOfFive();
    void stopThroughController_data();
    void stopThroughController();
    void nonRegularInput_data();
    void nonRegularInput();
    void stopWithinAnInput();
    void uncreatableOutput_data();
    void uncreatableOutput();
    void chunkBoundary_data();
    void chunkBoundary();
    void parallelHalves_data();
    void parallelHalves();
    void outputIsInput_data();
    void outputIsInput();
    void writeFailure_data();
    void writeFailure();
    void joinOptions_data();
    void joinOptions();
    void agreement_data();
    void agreement();
    void outputFile_data();
    void outputFile();
    void naturalOrder_data();
    void naturalOrder();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    QByteArray readFile(const QString &path);
    QStringList entries() const;
    void setTexts(TextJoinTask &task, const QString &fileHead, const QString &partHead,
                  const QString &partTail, const QString &fileTail);
    static QStringList okRecords(int inputs);

    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_log;
};

void TestTextJoin::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_log.clear();
    s_log = &m_log;
    s_previousHandler = qInstallMessageHandler(captureLog);
}

void TestTextJoin::cleanup()
{
    qInstallMessageHandler(s_previousHandler);
    s_log = nullptr;
    m_dir.reset();
}

QString TestTextJoin::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray TestTextJoin::readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<cannot read>");
    return f.readAll();
}

// Everything in the folder: a temporary output file left behind shows up here.
QStringList TestTextJoin::entries() const
{
    return QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                         QDir::Name);
}

// A null text leaves its switch off.
void TestTextJoin::setTexts(TextJoinTask &task, const QString &fileHead, const QString &partHead,
                            const QString &partTail, const QString &fileTail)
{
    XCfgTextJoin &s = task.settings;
    s.FileHeadAddText = !fileHead.isNull();
    s.FileHeadText = fileHead;
    s.PartHeadAddText = !partHead.isNull();
    s.PartHeadText = partHead;
    s.PartTailAddText = !partTail.isNull();
    s.PartTailText = partTail;
    s.FileTailAddText = !fileTail.isNull();
    s.FileTailText = fileTail;
}

QStringList TestTextJoin::okRecords(int inputs)
{
    QStringList records{QStringLiteral("start")};
    for (int i = 1; i <= inputs; ++i)
        records << QStringLiteral("S%1").arg(i) << QStringLiteral("F%1").arg(i);
    records << QStringLiteral("end 0 ");
    return records;
}

void TestTextJoin::layout_data()
{
    QTest::addColumn<QString>("fileHead");
    QTest::addColumn<QString>("partHead");
    QTest::addColumn<QString>("partTail");
    QTest::addColumn<QString>("fileTail");
    QTest::addColumn<QByteArrayList>("inputs");
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QByteArray>("expected");

    const QString off;
    QTest::newRow("x LF + y") << off << off << off << off << QByteArrayList{"x\n", "y"} << QByteArray()
                              << QByteArray("x\ny");
    QTest::newRow("HPabc") << "H" << "P" << off << off << QByteArrayList{"abc"} << QByteArray()
                           << QByteArray("HPabc");
    QTest::newRow("all four texts, two inputs")
        << "头\n" << "<" << ">" << "\n尾" << QByteArrayList{"a", "b\n"} << QByteArray()
        << QStringLiteral("头\n<a><b\n>\n尾").toUtf8();
    QTest::newRow("switched off texts are not written")
        << off << off << off << off << QByteArrayList{"a", "b"} << QByteArray() << QByteArray("ab");
    QTest::newRow("no inputs") << "H" << "P" << "Q" << "T" << QByteArrayList() << QByteArray()
                               << QByteArray("HT");

    const QString greeting = QStringLiteral("混合编码：UTF-16 部分 😀。\n");
    QTest::newRow("GBK then UTF-16 with BOM")
        << off << off << off << off
        << QByteArrayList{encoded("GBK", chineseText()), "\xFF\xFE" + encoded("UTF-16LE", greeting)}
        << QByteArray() << (chineseText() + greeting).toUtf8();
    QTest::newRow("every BOM selects its encoding and is dropped")
        << off << "|" << off << off
        << QByteArrayList{"\xEF\xBB\xBF" + QStringLiteral("é8").toUtf8(),
                          "\xFE\xFF" + encoded("UTF-16BE", QStringLiteral("é16be")),
                          "\xFF\xFE" + encoded("UTF-16LE", QStringLiteral("é16le")),
                          QByteArray("\x00\x00\xFE\xFF", 4) + encoded("UTF-32BE", QStringLiteral("é32be")),
                          QByteArray("\xFF\xFE\x00\x00", 4) + encoded("UTF-32LE", QStringLiteral("é32le"))}
        << QByteArray() << QStringLiteral("|é8|é16be|é16le|é32be|é32le").toUtf8();
    QTest::newRow("empty input gives only its part texts")
        << off << "[" << "]" << off << QByteArrayList{"a", "", "b"} << QByteArray()
        << QByteArray("[a][][b]");
    QTest::newRow("line ends copied unchanged")
        << off << off << off << off << QByteArrayList{"a\r\nb\r", "c\rd\n", "e"} << QByteArray()
        << QByteArray("a\r\nb\rc\rd\ne");
    // As the whole input decodes: one U+FFFD for each byte of the cut-off character.
    QTest::newRow("output ends with a lone high surrogate")
        << off << off << off << off << QByteArrayList{QByteArray("\xFF\xFE" "a\0\x3D\xD8", 6)} << QByteArray()
        << QStringLiteral("a\uFFFD").toUtf8();
    QTest::newRow("earlier output replaced")
        << off << off << off << off << QByteArrayList{"new"}
        << QByteArray("an earlier and much longer file") << QByteArray("new");
}

void TestTextJoin::layout()
{
    QFETCH(QString, fileHead);
    QFETCH(QString, partHead);
    QFETCH(QString, partTail);
    QFETCH(QString, fileTail);
    QFETCH(QByteArrayList, inputs);
    QFETCH(QByteArray, existing);
    QFETCH(QByteArray, expected);

    TextJoinTask task;
    setTexts(task, fileHead, partHead, partTail, fileTail);
    QStringList paths;
    for (int i = 0; i < inputs.size(); ++i)
        paths << writeFile(QStringLiteral("in%1.txt").arg(i + 1), inputs.at(i));
    addInputs(task, paths);
    task.settings.EntireFile = m_dir->filePath(QStringLiteral("out.txt"));
    if (!existing.isNull())
        writeFile(QStringLiteral("out.txt"), existing);
    const QStringList before = entries();

    QCOMPARE(runJoin(task), okRecords(inputs.size()));
    QCOMPARE(readFile(task.settings.EntireFile), expected);
    QCOMPARE(m_log, QStringList());
    QStringList after = before;
    if (existing.isNull()) {
        after << QStringLiteral("out.txt");
        after.sort();
    }
    QCOMPARE(entries(), after);
}

void TestTextJoin::skippedInputs_data()
{
    QTest::addColumn<QList<JoinInput>>("inputs");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QStringList>("records");
    // {n} stands for the path of input n.
    QTest::addColumn<QStringList>("log");

    const QString cannotOpen = QStringLiteral("无法打开要合并的文件。");
    const QString cannotDetect = QStringLiteral("无法检测文件的编码格式。");
    QTest::newRow("vanished input")
        << QList<JoinInput>{file("a"), missing(), file("c")} << QByteArray("[a][c]")
        << QStringList{"start", "S1", "F1", "S2", "F2 -1 " + cannotOpen, "S3", "F3",
                       QStringLiteral("end -1 有 1 个文件未能合并。")}
        << QStringList{QStringLiteral("无法打开要合并的文件：") + "{2}" + reasonNote(ENOENT)};
    QTest::newRow("code reset for the next input")
        << QList<JoinInput>{missing(), file("b"), missing()} << QByteArray("[b]")
        << QStringList{"start", "S1", "F1 -1 " + cannotOpen, "S2", "F2", "S3", "F3 -1 " + cannotOpen,
                       QStringLiteral("end -1 有 2 个文件未能合并。")}
        << QStringList{QStringLiteral("无法打开要合并的文件：") + "{1}" + reasonNote(ENOENT),
                       QStringLiteral("无法打开要合并的文件：") + "{3}" + reasonNote(ENOENT)};
    QTest::newRow("encoding cannot be detected")
        << QList<JoinInput>{file("a"), shortRead()} << QByteArray("[a]")
        << QStringList{"start", "S1", "F1", "S2", "F2 -1 " + cannotDetect,
                       QStringLiteral("end -1 有 1 个文件未能合并。")}
        << QStringList{QStringLiteral("\"读取文件数据失败。file=\"") + "{2}",
                       QStringLiteral("无法检测文件的编码格式：") + "{2}"};
}

void TestTextJoin::skippedInputs()
{
    QFETCH(QList<JoinInput>, inputs);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, records);
    QFETCH(QStringList, log);

    QStringList paths;
    for (int i = 0; i < inputs.size(); ++i) {
        const QString name = QStringLiteral("in%1.txt").arg(i + 1);
        switch (inputs.at(i).kind) {
        case JoinInput::File:
            paths << writeFile(name, inputs.at(i).bytes);
            break;
        case JoinInput::Missing:
            paths << writeFile(name, "gone");
            QVERIFY(QFile::remove(paths.last()));
            break;
        case JoinInput::ShortRead:
            paths << shortReadFile();
            if (paths.last().isEmpty())
                QSKIP("no file here reports more bytes than it holds");
            break;
        }
    }
    for (QString &line : log) {
        for (int i = 0; i < paths.size(); ++i)
            line.replace(QStringLiteral("{%1}").arg(i + 1), noteFor(paths.at(i)));
    }

    TextJoinTask task;
    setTexts(task, QString(), QStringLiteral("["), QStringLiteral("]"), QString());
    addInputs(task, paths);
    task.settings.EntireFile = m_dir->filePath(QStringLiteral("out.txt"));

    QCOMPARE(runJoin(task), records);
    QCOMPARE(readFile(task.settings.EntireFile), expected);
    QCOMPARE(m_log, log);
}

void TestTextJoin::nothingJoined_data()
{
    QTest::addColumn<int>("inputs");
    QTest::addColumn<QByteArray>("earlier"); // at the output's name; null: none
    QTest::newRow("one input gone, earlier output kept") << 1 << QByteArray("an earlier join\r\n\0\xFF end", 23);
    QTest::newRow("two inputs gone, no output made") << 2 << QByteArray();
}

// No input could be read: nothing is written, not even the texts around the
// inputs, and whatever the output's name holds stays as it was.
void TestTextJoin::nothingJoined()
{
    QFETCH(int, inputs);
    QFETCH(QByteArray, earlier);
    QStringList paths;
    for (int i = 1; i <= inputs; ++i) {
        paths << writeFile(QStringLiteral("in%1.txt").arg(i), "gone");
        QVERIFY(QFile::remove(paths.last()));
    }
    TextJoinTask task;
    setTexts(task, QStringLiteral("H"), QStringLiteral("["), QStringLiteral("]"), QStringLiteral("T"));
    addInputs(task, paths);
    task.settings.EntireFile = m_dir->filePath(QStringLiteral("out.txt"));
    if (!earlier.isNull())
        writeFile(QStringLiteral("out.txt"), earlier);
    const QStringList before = entries();

    const QStringList records = runJoin(task);
    QCOMPARE(records.constLast(), QStringLiteral("end -1 ") + jointexts::nothingJoined());
    QCOMPARE(entries(), before);
    if (!earlier.isNull())
        QCOMPARE(readFile(task.settings.EntireFile), earlier);
    QVERIFY2(m_log.contains(jointexts::logNothingJoined() + noteFor(task.settings.EntireFile)),
             qPrintable(m_log.join(QLatin1Char('\n'))));
}

void TestTextJoin::stopAfterThirdOfFive()
{
    TextJoinTask task;
    setTexts(task, QStringLiteral("H\n"), QString(), QString(), QStringLiteral("T\n"));
    QStringList paths;
    for (int i = 1; i <= 5; ++i)
        paths << writeFile(QStringLiteral("in%1.txt").arg(i), QByteArray::number(i) + "\n");
    addInputs(task, paths);
    task.settings.EntireFile = m_dir->filePath(QStringLiteral("out.txt"));
    const QStringList before = entries();

    // The stop arrives while the third input is being joined, as a window's
    // would: its copy ends at the next read, and the output is dropped.
    const QStringList records = runJoin(task, [&task](const FileTaskSign &info) {
        if (info.kind == FileTaskSign::ItemStarted && info.item == rowOf(3))
            task.requestStop();
    });
    const QStringList expected = okRecords(2).mid(0, 5)
        + QStringList{"S3", QStringLiteral("F3 -2 ") + stoppedText(), QStringLiteral("end -2 ") + stoppedText()};
    QCOMPARE(records, expected);
    // A join that did not finish writes nothing: no output, no temporary file.
    QCOMPARE(entries(), before);
}

// The window's Stop (and closing the window) runs the controller's stop sequence
// while the job is inside an input. An earlier output of that name stays as it was.
void TestTextJoin::stopThroughController_data()
{
    QTest::addColumn<QByteArray>("earlier");
    QTest::newRow("earlier output kept") << QByteArray("earlier output\n");
    QTest::newRow("no earlier output") << QByteArray();
}

void TestTextJoin::stopThroughController()
{
    QFETCH(QByteArray, earlier);
    registerFileTaskSign();
    const QString output = m_dir->filePath(QStringLiteral("out.txt"));
    if (!earlier.isNull())
        writeFile(QStringLiteral("out.txt"), earlier);
    QStringList paths;
    for (int i = 1; i <= 3; ++i)
        paths << writeFile(QStringLiteral("in%1.txt").arg(i), QByteArray(100000, char('0' + i)));
    const QStringList before = entries();

    // The job waits inside its second input until the stop flag is up, so the
    // stop meets it in the middle of the join whatever the timing.
    auto *task = new BlockingJoinTask;
    task->blockAt = 2;
    addInputs(*task, paths);
    task->settings.EntireFile = output;
    RecordSink sink;
    TaskController controller;
    controller.start(task, &sink, &RecordSink::take);
    QVERIFY(task->inside.tryAcquire(1, 60000));
    controller.stop();
    QTRY_VERIFY(!sink.records.isEmpty() && sink.records.last().startsWith(QLatin1String("end")));

    QCOMPARE(sink.records, (QStringList{"start", "S1", "F1", "S2", QStringLiteral("F2 -2 ") + stoppedText(),
                                        QStringLiteral("end -2 ") + stoppedText()}));
    QCOMPARE(entries(), before);
    if (earlier.isNull())
        QVERIFY(!QFile::exists(output));
    else
        QCOMPARE(readFile(output), earlier);
}

void TestTextJoin::nonRegularInput_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("at");
    for (const QString &kind : oddFileKinds()) {
        QTest::addRow("%s first", qPrintable(kind)) << kind << 0;
        QTest::addRow("%s last", qPrintable(kind)) << kind << 2;
    }
}

// Refused before the output is touched: /dev/zero would fill the disk, a FIFO
// without a writer would hold the job for ever.
void TestTextJoin::nonRegularInput()
{
    QFETCH(QString, kind);
    QFETCH(int, at);
    const QString output = writeFile(QStringLiteral("out.txt"), "earlier");
    QStringList paths{writeFile(QStringLiteral("a.txt"), "a"), writeFile(QStringLiteral("b.txt"), "b")};
    const QString odd = makeOddFile(kind, m_dir->path(), QStringLiteral("odd"));
    QVERIFY(!odd.isEmpty());
    paths.insert(at, odd);
    const QStringList before = entries();

    TextJoinTask task;
    setTexts(task, QStringLiteral("H"), QString(), QString(), QStringLiteral("T"));
    addInputs(task, paths);
    task.settings.EntireFile = output;

    // Should /dev/zero ever be joined again, it fails at 16 MiB instead of filling the disk.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const rlimit capped{qMin<rlim_t>(saved.rlim_max, 16 << 20), saved.rlim_max};
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &capped), 0);
    const QStringList records = runJoin(task);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    QCOMPARE(records, (QStringList{"start", QStringLiteral("end -1 要合并的文件不是普通文件（目录、设备、管道或套接字），无法合并。")}));
    QCOMPARE(m_log, QStringList{QStringLiteral("要合并的文件不是普通文件：") + noteFor(odd)});
    QCOMPARE(readFile(output), QByteArray("earlier"));
    QCOMPARE(entries(), before);
}

// A stop asked for while an input is copied ends the copy at its next read, and
// the named output is left as it was: here, not there at all.
void TestTextJoin::stopWithinAnInput()
{
    TextJoinTask task;
    task.setChunkChars(256);
    task.progressInterval = 0;
    QByteArray text;
    while (text.size() < 65536)
        text += "abcdefghi\n";
    addInputs(task, {writeFile(QStringLiteral("in1.txt"), text), writeFile(QStringLiteral("in2.txt"), text)});
    task.settings.EntireFile = m_dir->filePath(QStringLiteral("out.txt"));

    QList<FileTaskSign> progress;
    const QStringList records = runJoin(task, [&](const FileTaskSign &info) {
        if (info.kind != FileTaskSign::TaskProgress)
            return;
        progress << info;
        if (progress.size() == 3)
            task.requestStop();
    });
    QCOMPARE(progress.size(), 3);
    QCOMPARE(progress.constLast().bytesTotal, 2 * text.size());
    QVERIFY(progress.constLast().bytesDone < text.size());
    QCOMPARE(records.constFirst(), QStringLiteral("start"));
    QCOMPARE(records.at(1), QStringLiteral("S1"));
    QCOMPARE(records.size(), 4); // S1, F1, end: the second input never starts
    QVERIFY(!QFile::exists(task.settings.EntireFile));
}

void TestTextJoin::uncreatableOutput_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("reason"); // after the path, as the system or Qt words it
    QTest::newRow("missing folder") << QStringLiteral("no/such/folder/out.txt") << qt_error_string(ENOENT);
    QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("Filename refers to a directory");
    QTest::newRow("empty path") << QString() << QString();
}

void TestTextJoin::uncreatableOutput()
{
    QFETCH(QString, output);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    const QString input = writeFile(QStringLiteral("in.txt"), "abc");
    const QStringList before = entries();

    TextJoinTask task;
    setTexts(task, QStringLiteral("H"), QString(), QString(), QStringLiteral("T"));
    addInputs(task, {input});
    task.settings.EntireFile = output.isEmpty() ? output : m_dir->filePath(output);

    QCOMPARE(runJoin(task), (QStringList{"start", QStringLiteral("end -1 无法创建合并的新文件。")}));
    QFETCH(QString, reason);
    const QString why = reason.isEmpty() ? QString() : QStringLiteral("原因： \"%1\" ").arg(reason);
    QCOMPARE(m_log, QStringList{QStringLiteral("无法创建合并的新文件：") + noteFor(task.settings.EntireFile) + why});
    QCOMPARE(entries(), before);
    QVERIFY(QDir(m_dir->filePath(QStringLiteral("folder"))).isEmpty());
}

// Line ends added where an input lacks one; the first lines of every input after
// the first one joined left out. Both at every chunk size, so that a CR LF and a
// skipped line meet a piece's edge.
void TestTextJoin::joinOptions_data()
{
    QTest::addColumn<bool>("ensureNewline");
    QTest::addColumn<int>("skipLines");
    QTest::addColumn<QString>("partTail");
    QTest::addColumn<QByteArrayList>("inputs");
    QTest::addColumn<QByteArray>("expected");

    const QString off;
    QTest::newRow("newline: glued lines ended") << true << 0 << off << QByteArrayList{"a", "b\n", "c"}
                                                << QByteArray("a\nb\nc\n");
    QTest::newRow("newline: CR and CR LF are line ends") << true << 0 << off << QByteArrayList{"a\r", "b\r\n", "c"}
                                                         << QByteArray("a\rb\r\nc\n");
    QTest::newRow("newline: empty input adds nothing") << true << 0 << off << QByteArrayList{"a", "", "b"}
                                                       << QByteArray("a\nb\n");
    QTest::newRow("newline: before the part tail") << true << 0 << ">" << QByteArrayList{"a", "b\n"}
                                                   << QByteArray("a\n>b\n>");
    // A piece of well-formed UTF-8 is only checked: its last character comes of its bytes.
    QTest::newRow("newline: UTF-8 ends in a wide character") << true << 0 << off
                                                             << QByteArrayList{"甲", "😀", "x\xEF\xBB\xBF"}
                                                             << QByteArray("甲\n😀\nx\xEF\xBB\xBF\n");
    QTest::newRow("newline: UTF-16 input") << true << 0 << off
                                           << QByteArrayList{"\xFF\xFE" + encoded("UTF-16LE", QStringLiteral("甲")),
                                                             "\xFF\xFE" + encoded("UTF-16LE", QStringLiteral("乙\r"))}
                                           << QStringLiteral("甲\n乙\r").toUtf8();
    const QByteArray header = "\"id\",\"name \"\"q\"\"\"\r\n";
    QTest::newRow("skip: one CSV header") << false << 1 << off
                                          << QByteArrayList{header + "1,a\r\n", header + "2,b\r\n", header + "3,c\r\n"}
                                          << header + "1,a\r\n2,b\r\n3,c\r\n";
    QTest::newRow("skip: two lines, mixed ends") << false << 2 << off
                                                 << QByteArrayList{"h1\nh2\nx\n", "h1\rh2\r\ny\n", "h\n\nz"}
                                                 << QByteArray("h1\nh2\nx\ny\nz");
    QTest::newRow("skip: input shorter than the lines") << false << 3 << off
                                                        << QByteArrayList{"a\n", "b\nc", "d\n"}
                                                        << QByteArray("a\n");
    QTest::newRow("skip: empty first input keeps the next header") << false << 1 << off
                                                                  << QByteArrayList{"", "h\na\n", "h\nb\n"}
                                                                  << QByteArray("h\na\nb\n");
    QTest::newRow("skip: first input only a mark") << false << 1 << off
                                                   << QByteArrayList{"\xEF\xBB\xBF", "h\na\n", "h\nb\n"}
                                                   << QByteArray("h\na\nb\n");
    QTest::newRow("skip and newline") << true << 1 << off << QByteArrayList{"h\na", "h\nb", "h\n"}
                                      << QByteArray("h\na\nb\n");
    QTest::newRow("skip: GB18030") << false << 1 << off
                                   << QByteArrayList{encoded("GB18030", QStringLiteral("表头\r\n") + chineseText()),
                                                     encoded("GB18030", QStringLiteral("表头\r\n") + chineseText())}
                                   << (QStringLiteral("表头\r\n") + chineseText() + chineseText()).toUtf8();
}

void TestTextJoin::joinOptions()
{
    QFETCH(bool, ensureNewline);
    QFETCH(int, skipLines);
    QFETCH(QString, partTail);
    QFETCH(QByteArrayList, inputs);
    QFETCH(QByteArray, expected);
    QStringList paths;
    for (int i = 0; i < inputs.size(); ++i)
        paths << writeFile(QStringLiteral("in%1.txt").arg(i + 1), inputs.at(i));
    for (const qsizetype chunk : { qsizetype(0), qsizetype(1), qsizetype(2), qsizetype(3) }) {
        TextJoinTask task;
        if (chunk > 0)
            task.setChunkChars(chunk);
        setTexts(task, QString(), QString(), partTail, QString());
        task.options.ensureNewline = ensureNewline;
        task.options.skipLines = skipLines;
        addInputs(task, paths);
        task.settings.EntireFile = m_dir->filePath(QStringLiteral("out%1.txt").arg(chunk));
        QCOMPARE(runJoin(task), okRecords(inputs.size()));
        QCOMPARE(readFile(task.settings.EntireFile), expected);
    }
}

void TestTextJoin::chunkBoundary_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // Two-, three- and four-byte sequences and a character outside the BMP.
    const QString text = chineseText() + QStringLiteral("€ é 😀𠀀 end\n");
    QTest::newRow("UTF-8") << encoded("UTF-8", text) << text;
    // Valid characters right after an invalid sequence must survive a boundary
    // there; invalid bytes read as they do in the whole input.
    const QByteArray broken = encoded("UTF-8", text) + "\xE4\xC3\xC3\xB8\x80 \xED\xA0\x80\xE4\xB8\xAD \xFF\xE4\xB8\xAD\n";
    QTest::newRow("UTF-8 with invalid bytes") << broken << QString::fromUtf8(broken);
    // Only a mark at byte 0 is a mark: a U+FEFF that starts a read piece holding
    // invalid bytes is text.
    QByteArray marks = encoded("UTF-8", text);
    for (int i = 0; i < 24; ++i)
        marks += QByteArray("\xEF\xBB\xBF\xFF", 4) + QByteArray(i % 5, 'a');
    QTest::newRow("U+FEFF at piece starts") << marks << QString::fromUtf8(marks);
    QTest::newRow("GB18030") << encoded("GB18030", text) << text;
    QTest::newRow("UTF-16 surrogate pair") << "\xFF\xFE" + encoded("UTF-16LE", text) << text;
}

void TestTextJoin::chunkBoundary()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString input = writeFile(QStringLiteral("in.txt"), bytes);

    // Small chunks put a boundary inside a character at every offset it can take.
    for (qsizetype chunk = 1; chunk <= 12; ++chunk) {
        TextJoinTask task;
        task.setChunkChars(chunk);
        setTexts(task, QString(), QStringLiteral("<"), QStringLiteral(">"), QString());
        addInputs(task, {input});
        task.settings.EntireFile = m_dir->filePath(QStringLiteral("out%1.txt").arg(chunk));
        QCOMPARE(runJoin(task), okRecords(1));
        QCOMPARE(readFile(task.settings.EntireFile), ("<" + text + ">").toUtf8());
    }
}

// Pieces decoded (UTF-8: checked) in halves on two threads, and written behind
// on a third, write the bytes, and count the replacement characters, that one
// thread does; cuts land everywhere.
void TestTextJoin::parallelHalves_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("garbled");
    const QString text = chineseText() + QStringLiteral("\r\n€ é 😀𠀀 end\n") + chineseText();
    // Lead bytes and cut sequences before line feeds, invalid bytes, U+FFFD written as text.
    const QByteArray hostile = "\x81\n\x81\x30\n\x84\x31\xA4\x37\xFF\n\x80\xA4\n\x82\n\x8E\n\x8F\xA1\n\x81";
    for (const char *codec : { "GB18030", "Big5", "Shift_JIS", "EUC-JP", "windows-1252" }) {
        // Every byte is a character of windows-1252.
        const bool garbled = QByteArray(codec) != "windows-1252";
        QTest::newRow(codec) << QByteArray(codec) << encoded(codec, text) + hostile + encoded(codec, text) + hostile
                             << garbled;
    }
    // Well-formed pieces are only checked, in halves, and copied as they are.
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << text.toUtf8() + "\xE4\xB8\n\xFF" + text.toUtf8() << true;
}

void TestTextJoin::parallelHalves()
{
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, garbled);
    const QString input = writeFile(QStringLiteral("in.txt"), bytes);
    TextEncoding encoding;
    encoding.codec = QTextCodec::codecForName(codec);
    QVERIFY(encoding.codec);
    qsizetype halved = 0;
    for (qsizetype chunk : { 3, 4, 5, 7, 9, 16, 33, 100 }) {
        QByteArray outputs[2];
        qsizetype replaced[2] = {};
        for (int parallel : { 0, 1 }) {
            TextJoinWriter writer;
            writer.setChunkChars(chunk);
            writer.setParallelPieceBytes(parallel ? 2 : 0);
            writer.setWriteBehind(parallel == 1); // the same bytes, written on another thread
            const QString output = m_dir->filePath(QStringLiteral("out%1.txt").arg(parallel));
            QCOMPARE(writer.openOutput(output, QStringLiteral("UTF-8")), 0);
            QCOMPARE(writer.openInput(input, encoding), 0);
            QCOMPARE(writer.copyInput(), 0);
            replaced[parallel] = writer.replacedCount();
            if (parallel)
                halved += writer.parallelPieces();
            else
                QCOMPARE(writer.parallelPieces(), 0); // off means one thread
            writer.closeInput();
            QCOMPARE(writer.closeOutput(), 0);
            outputs[parallel] = readFile(output);
        }
        QCOMPARE(outputs[1], outputs[0]);
        QCOMPARE(replaced[1], replaced[0]);
        QCOMPARE(replaced[0] > 0, garbled);
        // Legacy text is decoded straight to UTF-8: ICU's text all the same.
        if (codec != "UTF-8")
            QCOMPARE(outputs[0], icuUtf8(codec.constData(), bytes));
    }
    QVERIFY(halved > 0);
}

void TestTextJoin::outputIsInput_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("second");

    QTest::newRow("same path") << "b.txt" << "b.txt";
    QTest::newRow("path with . and ..") << "sub/../sub/./../b.txt" << "b.txt";
    QTest::newRow("relative path") << "@b.txt" << "b.txt";
    QTest::newRow("output is a link to an input") << "link.txt" << "b.txt";
    QTest::newRow("input given through a link") << "b.txt" << "link.txt";
}

void TestTextJoin::outputIsInput()
{
    QFETCH(QString, output);
    QFETCH(QString, second);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
    const QString a = writeFile(QStringLiteral("a.txt"), "first");
    const QString b = writeFile(QStringLiteral("b.txt"), "second");
    QVERIFY(QFile::link(b, m_dir->filePath(QStringLiteral("link.txt"))));
    const QStringList before = entries();

    // "@" marks a path relative to the working folder.
    const QString workingFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(workingFolder); });

    TextJoinTask task;
    addInputs(task, {a, m_dir->filePath(second)});
    task.settings.EntireFile = output.startsWith(QLatin1Char('@')) ? output.mid(1) : m_dir->filePath(output);

    QCOMPARE(runJoin(task),
             (QStringList{"start", QStringLiteral("end -1 合并后的新文件不能是要合并的文件之一。")}));
    QCOMPARE(readFile(a), QByteArray("first"));
    QCOMPARE(readFile(b), QByteArray("second"));
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("link.txt"))).isSymLink());
    QCOMPARE(entries(), before);
    QCOMPARE(m_log, QStringList{jointexts::logOutputIsInput() + noteFor(task.settings.EntireFile)});
}

void TestTextJoin::writeFailure_data()
{
    QTest::addColumn<int>("inputBytes");
    QTest::addColumn<QByteArray>("earlier");
    QTest::addColumn<QStringList>("records");

    const QString failed = QStringLiteral("写入合并的新文件失败。");
    // A large input fails while it is copied; a small one only when the output is flushed.
    const QStringList whileCopying{"start", "S1", "F1 -1 " + failed, "end -1 " + failed};
    const QStringList atTheEnd{"start", "S1", "F1", "end -1 " + failed};
    QTest::newRow("while copying, earlier file kept") << 256 * 1024 << QByteArray("earlier output") << whileCopying;
    QTest::newRow("while copying, no earlier file") << 256 * 1024 << QByteArray() << whileCopying;
    QTest::newRow("at the final flush, earlier file kept") << 2048 << QByteArray("earlier output") << atTheEnd;
}

void TestTextJoin::writeFailure()
{
    QFETCH(int, inputBytes);
    QFETCH(QByteArray, earlier);
    QFETCH(QStringList, records);

    const int limit = 1024;
    QVERIFY(inputBytes > limit);
    const QString input = writeFile(QStringLiteral("in.txt"), QByteArray(inputBytes, 'x'));
    const QString output = m_dir->filePath(QStringLiteral("out.txt"));
    if (!earlier.isNull())
        writeFile(QStringLiteral("out.txt"), earlier);
    const QStringList before = entries();

    QProcess runner;
    runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    runner.start(QStringLiteral(JOIN_RUNNER), {QString::number(limit), output, input});
    QVERIFY2(runner.waitForFinished(-1), qPrintable(runner.errorString()));
    QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
    QCOMPARE(runner.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(runner.readAllStandardOutput()).split(QLatin1Char('\n')), records);

    QCOMPARE(entries(), before);
    if (earlier.isNull())
        QVERIFY(!QFile::exists(output));
    else
        QCOMPARE(readFile(output), earlier);
}

// The parts of one split are detected together, with one log line for the
// group; a part that does not decode strictly in the group's answer keeps its
// own, with a line of its own. Files not named as parts of one split never
// take another's encoding.
void TestTextJoin::agreement_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArrayList>("inputs");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("groups"); // log lines of groups detected together
    QTest::addColumn<int>("kept");   // log lines of parts that keep their own answer

    const QString czech = QStringLiteral(
        "Dnes bylo krásné počasí, a tak jsme se po obědě společně vydali do parku. Někteří lidé běhali, "
        "jiní četli knihy a několik starších pánů hrálo šachy pod starými stromy. Hodinu jsme seděli u "
        "jezera a dívali se, jak se po vodě pomalu pohybují malé loďky.\n").repeated(6);
    // Alone, the detector names this ISO-8859-2, which reads ť and ů otherwise.
    const QString shortCzech = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy.\nZażółć gęślą jaźń.\n");
    // In UTF-8, Ř ends in 98, a byte windows-1250 leaves unassigned.
    const QString utf8Czech = QStringLiteral("Řeka teče přes Prahu.\n");
    const QStringList parts{ QStringLiteral("cz.01.txt"), QStringLiteral("cz.02.txt") };
    QTest::newRow("short part read with its split")
        << parts << QByteArrayList{encoded("windows-1250", czech), encoded("windows-1250", shortCzech)}
        << czech + shortCzech << 1 << 0;
    // Read together, the two name ISO-8859-2, which neither reads strictly.
    QTest::newRow("UTF-8 part keeps its own")
        << parts << QByteArrayList{encoded("windows-1250", czech), utf8Czech.toUtf8()} << czech + utf8Czech << 1
        << 2;
    QTest::newRow("GB18030 parts agree")
        << parts << QByteArrayList{encoded("GB18030", chineseText()), encoded("GB18030", chineseText())}
        << chineseText() + chineseText() << 1 << 0;
    const QString shortCzechRead =
        QTextCodec::codecForName("ISO-8859-2")->toUnicode(encoded("windows-1250", shortCzech));
    QTest::newRow("unrelated short file keeps its own")
        << QStringList{QStringLiteral("cz.txt"), QStringLiteral("other.txt")}
        << QByteArrayList{encoded("windows-1250", czech), encoded("windows-1250", shortCzech)}
        << czech + shortCzechRead << 0 << 0;
}

void TestTextJoin::agreement()
{
    QFETCH(QStringList, names);
    QFETCH(QByteArrayList, inputs);
    QFETCH(QString, text);
    QFETCH(int, groups);
    QFETCH(int, kept);

    QStringList paths;
    for (int i = 0; i < inputs.size(); ++i)
        paths << writeFile(names.at(i), inputs.at(i));
    TextJoinTask task;
    addInputs(task, paths);
    task.settings.EntireFile = m_dir->filePath(QStringLiteral("out.txt"));
    QCOMPARE(runJoin(task), okRecords(inputs.size()));
    QCOMPARE(QString::fromUtf8(readFile(task.settings.EntireFile)), text);
    const QStringList groupLines = m_log.filter(jointexts::logGroupEncoding(inputs.size()));
    QCOMPARE(groupLines.size(), groups);
    if (groups > 0)
        QVERIFY2(groupLines.first().contains(noteFor(paths.at(0))), qPrintable(groupLines.first()));
    const QStringList keptLines = m_log.filter(jointexts::logKeptOwnEncoding());
    QCOMPARE(keptLines.size(), kept);
    if (kept > 0)
        QVERIFY2(keptLines.last().contains(noteFor(paths.at(1))), qPrintable(keptLines.last()));
}

// The output's ways into place: a new name is renamed into place, an existing
// file replaced through QSaveFile, and a file that takes the name while the
// join runs is replaced as well; nothing else is left in the folder.
void TestTextJoin::outputFile_data()
{
    QTest::addColumn<QByteArray>("earlier"); // null: no file under the name
    QTest::addColumn<bool>("appears");       // a file takes the name before the commit
    QTest::addColumn<bool>("commit");

    QTest::newRow("new name") << QByteArray() << false << true;
    QTest::newRow("existing file") << QByteArray("earlier") << false << true;
    QTest::newRow("name taken meanwhile") << QByteArray() << true << true;
    QTest::newRow("new name, dropped") << QByteArray() << false << false;
    QTest::newRow("existing file, dropped") << QByteArray("earlier") << false << false;
}

void TestTextJoin::outputFile()
{
    QFETCH(QByteArray, earlier);
    QFETCH(bool, appears);
    QFETCH(bool, commit);

    const QString path = m_dir->filePath(QStringLiteral("out.txt"));
    // What any new file in the folder gets (the umask decides): the output's
    // permissions when it is new.
    const QFileDevice::Permissions plain = QFileInfo(writeFile(QStringLiteral("plain"), "x")).permissions();
    QFileDevice::Permissions kept = plain;
    if (!earlier.isNull()) {
        writeFile(QStringLiteral("out.txt"), earlier);
        kept = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(path, kept));
    }
    const QStringList before = entries();
    const QByteArray joined = QByteArray("joined ").repeated(1000);
    {
        JoinOutputFile file(path);
        QVERIFY(file.open());
        QCOMPARE(file.replaces(), !earlier.isNull());
        QVERIFY(file.write(joined.left(10)));
        QVERIFY(file.write(joined.mid(10)));
        QVERIFY(file.flush());
        if (appears)
            writeFile(QStringLiteral("out.txt"), "someone else's");
        if (commit)
            QVERIFY(file.commit());
    }
    if (!commit) {
        QCOMPARE(entries(), before);
        QCOMPARE(readFile(path), earlier.isNull() ? QByteArray("<cannot read>") : earlier);
        return;
    }
    QCOMPARE(readFile(path), joined);
    QCOMPARE(entries(), (QStringList{QStringLiteral("out.txt"), QStringLiteral("plain")}));
    // The User flags only repeat the Owner ones for the user running the test.
    const auto fileModes = [](QFileDevice::Permissions p) {
        return p & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    if (!appears)
        QCOMPARE(fileModes(QFileInfo(path).permissions()), fileModes(kept));
}

// Inputs by their file names as people read numbers in them, whatever the
// order given and the folders they lie in.
void TestTextJoin::naturalOrder_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("sorted");
    QTest::newRow("2 before 10") << QStringList { "in.10.txt", "in.2.txt", "in.1.txt" }
                                 << QStringList { "in.1.txt", "in.2.txt", "in.10.txt" };
    QTest::newRow("99 before 100") << QStringList { "p/in.100.txt", "p/in.99.txt", "p/in.101.txt" }
                                   << QStringList { "p/in.99.txt", "p/in.100.txt", "p/in.101.txt" };
    QTest::newRow("by name, not folder") << QStringList { "b/x.2", "a/x.3", "c/x.1" }
                                         << QStringList { "c/x.1", "b/x.2", "a/x.3" };
    QTest::newRow("padded and not, in a fixed order") << QStringList { "a.2", "a.02", "a.1" }
                                                      << QStringList { "a.1", "a.02", "a.2" };
    QTest::newRow("chapters") << QStringList { "第10章.txt", "第9章.txt" } << QStringList { "第9章.txt", "第10章.txt" };
    QTest::newRow("longer than 64 bits")
        << QStringList { "x.100000000000000000000.txt", "x.99999999999999999999.txt" }
        << QStringList { "x.99999999999999999999.txt", "x.100000000000000000000.txt" };
}

void TestTextJoin::naturalOrder()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, sorted);
    QCOMPARE(naturallySorted(given), sorted);
    // A folder stands for its files, in the same order; hidden ones and
    // folders in it are left out.
    const QString folder = m_dir->filePath(QStringLiteral("parts"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
    QStringList expected;
    for (const QString &path : sorted) {
        const QString name = QFileInfo(path).fileName();
        expected << writeFile(QStringLiteral("parts/") + name, name.toUtf8());
    }
    writeFile(QStringLiteral("parts/.hidden"), "h");
    QCOMPARE(folderFiles(folder), expected);
}

QTEST_GUILESS_MAIN(TestTextJoin)
#include "tst_textjoin.moc"
