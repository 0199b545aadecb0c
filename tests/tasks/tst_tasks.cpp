/*
 * Tests the background jobs from both ends: the records a FileTask sends through sign_task, and
 * what TaskController and XTaskPool do with jobs that are stopped, replaced or removed.
 * CountingTask and BlockingTask do their work in doTask() on a pool thread, while Receiver takes
 * the records in the test's thread as events are processed, so the controller tests wait with
 * QTRY_ macros. The progress tests need no pool: they call FileTask and ProgressFigures directly.
 */
#include "tasks/filetask.h"
#include "tasks/progressfigures.h"
#include "tasks/taskcontroller.h"
#include "tasks/xtaskpool.h"

#include <QSemaphore>
#include <QtTest>

#include <atomic>

namespace {

// Sends `items` item pairs, or keeps sending until asked to stop when items < 0.
class CountingTask : public FileTask
{
public:
    explicit CountingTask(int items, std::atomic<int> *destroyed = nullptr)
        : m_items(items), m_destroyed(destroyed) {}
    ~CountingTask() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }

    int doTask() override
    {
        // Set before the first look at stopRequested, so a job stopped before its first item still
        // counts as run.
        ran = true;
        for (int i = 0; m_items < 0 || i < m_items; ++i) {
            // The only way out of the loop when m_items is negative; a stop takes effect between
            // item pairs, never inside one.
            if (stopRequested)
                break;
            const QString name = QString::number(i);
            emitItemStarted(name, name);
            // Set between the two records so that only the finished one carries them: item 2
            // starts with code 0 and finishes with code -2 and message "2".
            code = -i;
            message = name;
            emitItemFinished(name, name);
            code = 0;
            message.clear();
            // The pause keeps an endless job from filling the receiver's event queue faster than
            // it is emptied.
            if (m_items < 0)
                QThread::msleep(1);
        }
        return 0;
    }

    // Written on the pool's thread and read from the test's, hence atomic.
    std::atomic<bool> ran{false};

private:
    int m_items;
    std::atomic<int> *m_destroyed;
};

// Blocks the pool's only thread until released.
class BlockingTask : public FileTask
{
public:
    int doTask() override
    {
        // Tells the test that the thread is now taken; proceed then holds it until the test lets
        // go.
        started.release();
        proceed.acquire();
        return 0;
    }
    QSemaphore started;
    QSemaphore proceed;
};

// Counts every record in seen but keeps only those the controller accepts, so a dropped record
// shows as a difference between the two. The controller is held by a bare pointer and has to
// outlive the receiver; the tests declare it first for that.
class Receiver : public QObject
{
    Q_OBJECT
public:
    explicit Receiver(const TaskController *controller) : m_controller(controller) {}
    QList<FileTaskSign> accepted;
    int seen = 0;

public Q_SLOTS:
    void slot_task(FileTaskSign info)
    {
        ++seen;
        if (m_controller->accepts(info))
            accepted.append(info);
    }

private:
    const TaskController *m_controller;
};

} // namespace

class TestTasks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls initTestCase before the tests, so the record type is registered by the time
    // defaultRecord looks it up by name.
    void initTestCase() { registerFileTaskSign(); }
    void defaultRecord();
    void recordsArriveInOrder();
    void stoppedJobRecordsAreDropped();
    void queuedJobRemovedBeforeRunSendsNothing();
    void newStartReplacesRunningJob();
    void progressFigures_data();
    void progressFigures();
    void progressRecordsSpaced();
};

void TestTasks::defaultRecord()
{
    const FileTaskSign info;
    QCOMPARE(int(info.kind), 0);
    QCOMPARE(info.taskId, 0);
    QCOMPARE(info.code, 0);
    QVERIFY(!info.task && !info.item);
    QVERIFY(info.message.isEmpty() && info.source.isEmpty() && info.target.isEmpty());
    QVERIFY(QMetaType::fromName("FileTaskSign").isValid());
    // The name with the reference sign must lead to the same type id as the plain one.
    QCOMPARE(QMetaType::fromName("FileTaskSign&").id(), QMetaType::fromType<FileTaskSign>().id());
}

void TestTasks::recordsArriveInOrder()
{
    TaskController controller;
    Receiver receiver(&controller);
    auto *task = new CountingTask(3);
    QVERIFY(!task->autoDelete());
    controller.start(task, &receiver, &Receiver::slot_task);
    // Two records for the job itself and two for each of its three items.
    QTRY_COMPARE(receiver.accepted.size(), 8);

    const QList<FileTaskSign::Kind> kinds{FileTaskSign::TaskStarted,
                           FileTaskSign::ItemStarted, FileTaskSign::ItemFinished,
                           FileTaskSign::ItemStarted, FileTaskSign::ItemFinished,
                           FileTaskSign::ItemStarted, FileTaskSign::ItemFinished,
                           FileTaskSign::TaskFinished};
    for (int i = 0; i < kinds.size(); ++i) {
        const FileTaskSign &info = receiver.accepted.at(i);
        QCOMPARE(info.kind, kinds.at(i));
        QCOMPARE(info.task, static_cast<FileTask *>(task));
        QCOMPARE(info.taskId, controller.taskId());
    }
    // Item records carry the job's outcome at the time they were sent.
    QCOMPARE(receiver.accepted.at(4).code, -1);
    QCOMPARE(receiver.accepted.at(4).message, QStringLiteral("1"));
    QCOMPARE(receiver.accepted.at(4).target, QStringLiteral("1"));
    // Index 3 is the start of the same item, sent before its code was set.
    QCOMPARE(receiver.accepted.at(3).code, 0);
}

void TestTasks::stoppedJobRecordsAreDropped()
{
    TaskController controller;
    Receiver receiver(&controller);
    controller.start(new CountingTask(-1), &receiver, &Receiver::slot_task);
    // More than two records means that at least one item record has come, so the job is in its
    // loop when it is stopped.
    QTRY_VERIFY(receiver.accepted.size() > 2);

    controller.stop();
    QVERIFY(!controller.task());
    const int acceptedAtStop = receiver.accepted.size();
    const int seenAtStop = receiver.seen;
    // The stopped job's queued records, its TaskFinished among them, still arrive...
    QTRY_VERIFY(receiver.seen > seenAtStop);
    // The wait above ends at the first late record; this delivers the others already queued before
    // the accepted count is compared.
    QCoreApplication::processEvents();
    // ...and change nothing.
    QCOMPARE(receiver.accepted.size(), acceptedAtStop);
}

void TestTasks::queuedJobRemovedBeforeRunSendsNothing()
{
    std::atomic<int> destroyed{0};
    XTaskPool pool;
    pool.setMaxThreadCount(1);
    BlockingTask blocker;
    auto *queued = new CountingTask(1, &destroyed);
    int records = 0;
    // A direct connection counts in the sending thread, so a record would be noticed without an
    // event loop.
    QObject::connect(queued, &FileTask::sign_task, queued, [&](FileTaskSign) { ++records; },
                     Qt::DirectConnection);

    pool.start(&blocker, 0);
    // The second job may be queued only once the blocker holds the single thread; otherwise
    // clear() could remove the blocker too.
    blocker.started.acquire();
    pool.start(queued, 0);
    pool.clear();
    // Released only after clear(), or the queued job could start before it is removed.
    blocker.proceed.release();
    // The blocker lives on the stack and is destroyed before the pool, so it must have finished
    // here.
    pool.waitForDone();

    QVERIFY(!queued->ran);
    QCOMPARE(records, 0);
    // The pool did not delete it: its owner does, exactly once.
    QCOMPARE(destroyed.load(), 0);
    delete queued;
    QCOMPARE(destroyed.load(), 1);
}

void TestTasks::newStartReplacesRunningJob()
{
    std::atomic<int> destroyed{0};
    TaskController controller;
    Receiver receiver(&controller);
    controller.start(new CountingTask(-1, &destroyed), &receiver, &Receiver::slot_task);
    QTRY_VERIFY(!receiver.accepted.isEmpty());
    receiver.accepted.clear();

    auto *second = new CountingTask(1, &destroyed);
    controller.start(second, &receiver, &Receiver::slot_task);
    // Both jobs share the counter: 1 means the first was gone when start() returned and the second
    // still lives.
    QCOMPARE(destroyed.load(), 1);
    QTRY_COMPARE(receiver.accepted.size(), 4);
    for (const FileTaskSign &info : std::as_const(receiver.accepted))
        QCOMPARE(info.task, static_cast<FileTask *>(second));
}

void TestTasks::progressFigures_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("msecs");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("left");
    QTest::newRow("nothing to read") << qint64(0) << qint64(0) << qint64(500) << 0 << "0.0 MB/s" << "";
    QTest::newRow("too early to tell") << qint64(1000) << qint64(10000) << qint64(50) << 10 << "0.0 MB/s" << "";
    // 25,000,000 bytes in 2 s are 12.5 MB/s, with a megabyte of 1,000,000 bytes; the other
    // 75,000,000 take 6 s.
    QTest::newRow("a quarter in 2 s") << qint64(25000000) << qint64(100000000) << qint64(2000) << 25
                                      << "12.5 MB/s" << "0:06";
    // 4,999,000,000 bytes at 1,000,000 a second take 4999 s, which is 1:23:19; 0.02 percent shows
    // as 0.
    QTest::newRow("over an hour left") << qint64(1000000) << qint64(5000000000) << qint64(1000) << 0
                                       << "1.0 MB/s" << "1:23:19";
    // More done than the total is held at 100 percent with no negative time left.
    QTest::newRow("more than all") << qint64(120) << qint64(100) << qint64(1000) << 100 << "0.0 MB/s" << "0:00";
    // A total of -1 still gives a speed, but no share done and no time left.
    QTest::newRow("length not known") << qint64(25000000) << qint64(-1) << qint64(2000) << 0 << "12.5 MB/s" << "";
}

// What a window and the command line show for a TaskProgress record.
void TestTasks::progressFigures()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(qint64, msecs);
    QFETCH(int, percent);
    QFETCH(QString, speed);
    QFETCH(QString, left);
    const ProgressFigures figures = ProgressFigures::of(FileTaskSign::taskProgress(nullptr, done, total, msecs));
    QCOMPARE(figures.percent, percent);
    QCOMPARE(figures.speedText(), speed);
    QCOMPARE(figures.timeLeftText(), left);
}

// With a spacing of zero every call sends a record; with the default the
// first call sends one at once, and calls right after it send none.
void TestTasks::progressRecordsSpaced()
{
    FileTask task;
    QList<FileTaskSign> records;
    QObject::connect(&task, &FileTask::sign_task, &task,
                     [&](const FileTaskSign &info) { records << info; }, Qt::DirectConnection);
    task.progressInterval = 0;
    task.reportProgress(1, 3);
    task.reportProgress(2, 3);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(1).kind, FileTaskSign::TaskProgress);
    QCOMPARE(records.at(1).bytesDone, qint64(2));
    QCOMPARE(records.at(1).bytesTotal, qint64(3));
    QCOMPARE(records.at(1).task, &task);

    FileTask spaced;
    int sent = 0;
    QObject::connect(&spaced, &FileTask::sign_task, &spaced, [&](const FileTaskSign &) { ++sent; },
                     Qt::DirectConnection);
    // An hour in milliseconds, so all hundred calls fall within one interval even on a slow
    // machine.
    spaced.progressInterval = 3600 * 1000;
    for (int i = 0; i < 100; ++i)
        spaced.reportProgress(i, 100);
    QCOMPARE(sent, 1);
}

QTEST_GUILESS_MAIN(TestTasks)
#include "tst_tasks.moc"
