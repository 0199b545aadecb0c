/*
 * Tests the in-memory log kept by the XLogBuffer singleton. Messages sent by qInfo, by the
 * logitems functions or straight to logMessageOutput end up as entries in the buffer, and the
 * tests read them back through lines(). The buffer and Qt's message handler belong to the whole
 * process, so init() gives each test a new buffer and installs the handler, and cleanup() takes
 * both away again.
 */
#include "tasks/logitems.h"
#include "ui/xlogbuffer.h"

#include <QRegularExpression>
#include <QThread>
#include <QtTest>

class TestLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        XLogBuffer::init(1);
        m_previous = qInstallMessageHandler(logMessageOutput);
    }
    void cleanup()
    {
        qInstallMessageHandler(m_previous);
        // After messagesOutsideLifetimeAreDropped this releases the buffer left by its last
        // init(0).
        XLogBuffer::release();
    }

    void lineFormat_data();
    void lineFormat();
    void programLogItems();
    void capDropsOldestLine();
    void messagesOutsideLifetimeAreDropped();
    void concurrentWritersGiveWholeLines();

private:
    QtMessageHandler m_previous = nullptr;
};

void TestLog::lineFormat_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("debug") << int(QtDebugMsg) << "d ";
    QTest::newRow("warning") << int(QtWarningMsg) << "w ";
    QTest::newRow("critical") << int(QtCriticalMsg) << "c ";
    QTest::newRow("fatal") << int(QtFatalMsg) << "f ";
    QTest::newRow("info") << int(QtInfoMsg) << "i ";
    QTest::newRow("unknown") << 42 << "u ";
}

void TestLog::lineFormat()
{
    QFETCH(int, type);
    QFETCH(QString, prefix);
    // Calls the handler directly, because qFatal() would end the process and 42 is no QtMsgType
    // value that a Qt function would send.
    logMessageOutput(QtMsgType(type), QMessageLogContext(), QStringLiteral("two\nlines"));
    const QStringList lines = XLogBuffer::instance()->lines();
    QCOMPARE(lines.size(), 1);
    // The stamp takes 10 characters for the date, a space, 8 for the time and a space: 20, hence
    // left(20) here and mid(20) for the rest.
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d $"));
    QVERIFY2(stamp.match(lines.first().left(20)).hasMatch(), qPrintable(lines.first()));
    QCOMPARE(lines.first().mid(20), prefix + QStringLiteral("two\nlines"));
}

void TestLog::programLogItems()
{
    logitems::info({QStringLiteral("完成块文件分割："), logitems::quoted(QStringLiteral("C:\\out\\a.01.txt"))});
    logitems::info({logitems::quoted(QStringLiteral("无法打开源文件。"))});
    // A failure shows as one: a warning.
    logitems::failure({logitems::quoted(QStringLiteral("无法打开源文件。")), logitems::quoted(QStringLiteral("/in.txt")),
                       logitems::reasonLabel(), logitems::quoted(QStringLiteral("Permission denied"))});
    const QStringList lines = XLogBuffer::instance()->lines();
    QCOMPARE(lines.size(), 3);
    // Each item is followed by a space, so the line ends in one, and quoted() leaves backslashes
    // single.
    QCOMPARE(lines.at(0).mid(20), QStringLiteral("i 完成块文件分割： \"C:\\out\\a.01.txt\" "));
    QCOMPARE(lines.at(1).mid(20), QStringLiteral("i \"无法打开源文件。\" "));
    QCOMPARE(lines.at(2).mid(20), QStringLiteral("w \"无法打开源文件。\" \"/in.txt\" 原因： \"Permission denied\" "));
}

void TestLog::capDropsOldestLine()
{
    XLogBuffer *buffer = XLogBuffer::instance();
    for (int i = 1; i <= XLogBuffer::MaxLines; ++i)
        buffer->append(QString::number(i));
    QCOMPARE(buffer->lines().size(), 1000);
    QCOMPARE(buffer->lines().first(), QStringLiteral("1"));
    buffer->append(QStringLiteral("1001"));
    const QStringList lines = buffer->lines();
    QCOMPARE(lines.size(), 1000);
    QCOMPARE(lines.first(), QStringLiteral("2"));
    QCOMPARE(lines.last(), QStringLiteral("1001"));
}

void TestLog::messagesOutsideLifetimeAreDropped()
{
    // Drops the buffer from init() but leaves the handler installed, so the next message finds no
    // buffer.
    XLogBuffer::release();
    qInfo("before init");
    XLogBuffer *buffer = XLogBuffer::init(0);
    QCOMPARE(XLogBuffer::init(0), buffer);
    qInfo("inside");
    QCOMPARE(buffer->lines().size(), 1);
    QVERIFY(buffer->lines().first().endsWith(QLatin1String("i inside")));
    QVERIFY(XLogBuffer::release());
    QVERIFY(!XLogBuffer::instance());
    qInfo("after release");
    QVERIFY(!XLogBuffer::release());
    QVERIFY(XLogBuffer::init(0)->lines().isEmpty());
}

void TestLog::concurrentWritersGiveWholeLines()
{
    // Two writers of 400 make 800 lines, below the cap of 1000, so none is dropped and the exact
    // count holds.
    constexpr int PerThread = 400;
    // noquote() matters: QDebug would put quotes round the QString, and the pattern below would
    // not match.
    auto writer = [](const QString &tag) {
        for (int i = 0; i < PerThread; ++i)
            qInfo().noquote() << tag + QString::number(i) + QStringLiteral("-end");
    };
    QThread *worker = QThread::create(writer, QStringLiteral("worker-"));
    worker->start();
    writer(QStringLiteral("main-"));
    // Waiting comes before the delete, as a running QThread must not be destroyed, and before
    // lines() is read.
    worker->wait();
    delete worker;

    const QStringList lines = XLogBuffer::instance()->lines();
    QCOMPARE(lines.size(), 2 * PerThread);
    static const QRegularExpression whole(QStringLiteral("^.{20}i (main|worker)-\\d+-end$"));
    int fromWorker = 0;
    for (const QString &line : lines) {
        QVERIFY2(whole.match(line).hasMatch(), qPrintable(line));
        fromWorker += line.contains(QLatin1String("worker-"));
    }
    QCOMPARE(fromWorker, PerThread);
}

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
