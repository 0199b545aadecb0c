#pragma once

#include "settings/xcfg.h"
#include "ui/filedialogs.h"
#include "ui/noticebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QList>
#include <QMimeData>
#include <QUrl>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <atomic>
#include <deque>

// Shared pieces of the window tests.
namespace formtest {

// Runs `test` in an application whose per-user settings live in a throw-away
// folder, never in the real user's store.
template<typename Test>
int run(int argc, char **argv)
{
    QTemporaryDir configHome;
    if (!configHome.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

// Every information box the windows show while it lives, answered at once.
class NoticeCatcher
{
public:
    NoticeCatcher()
    {
        m_previous = noticebox::setPresenter([this](const noticebox::Notice &notice) {
            notices.append(notice);
        });
    }
    ~NoticeCatcher() { noticebox::setPresenter(m_previous); }

    QList<noticebox::Notice> notices;

private:
    noticebox::Presenter m_previous;
};

// Drags `urls` over `window` and drops them, as a file manager does; the
// notices the drop raises are caught. False when the drag was not accepted.
inline bool dropUrls(QWidget *window, const QList<QUrl> &urls, QList<noticebox::Notice> *notices)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    NoticeCatcher catcher;
    QApplication::sendEvent(window, &drop);
    *notices = catcher.notices;
    return true;
}

// Answers file dialogs from a queue (an empty answer is a cancel) and keeps
// every request.
class DialogStub
{
public:
    DialogStub()
    {
        m_previous = filedialogs::setHook([this](const filedialogs::Request &request) {
            requests.append(request);
            if (answers.empty())
                return QStringList();
            QStringList answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    ~DialogStub() { filedialogs::setHook(m_previous); }

    std::deque<QStringList> answers;
    QList<filedialogs::Request> requests;

private:
    filedialogs::Hook m_previous;
};

// The windows log their status texts through showStatus as one quoted item;
// the jobs log every part file. Info messages are kept out of the test output,
// and a StatusLog, while it lives, collects the status texts it knows, in order.
class StatusLog
{
public:
    explicit StatusLog(const QStringList &known) : m_known(known) { s_current = this; }
    ~StatusLog() { s_current = nullptr; }

    QStringList texts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_texts;
    }

    // Call once the test run has installed its own handler (initTestCase).
    static void installFilter() { s_previous = qInstallMessageHandler(&StatusLog::handler); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
    {
        if (type != QtInfoMsg) {
            if (s_previous)
                s_previous(type, context, msg);
            return;
        }
        if (StatusLog *self = s_current.load()) {
            QMutexLocker lock(&self->m_mutex);
            for (const QString &text : self->m_known) {
                if (msg.trimmed() == QLatin1Char('"') + text + QLatin1Char('"'))
                    self->m_texts.append(text);
            }
        }
    }

    static inline std::atomic<StatusLog *> s_current{nullptr};
    static inline QtMessageHandler s_previous = nullptr;
    QStringList m_known;
    QStringList m_texts;
    mutable QMutex m_mutex;
};

// Top-level widgets still alive once deferred deletes have run.
inline QStringList leakedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList names;
    for (QWidget *w : QApplication::topLevelWidgets())
        names.append(QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':') + w->objectName());
    return names;
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// What the configuration root would write to ./textsplit.cfg now; empty on failure.
inline QByteArray savedConfig()
{
    QTemporaryFile file;
    return file.open() && XCfg::instance()->save(file.fileName()) == 0 ? readAll(file.fileName()) : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// What both windows share of their frame: the size, the font and an icon.
// A caller goes on only while !QTest::currentTestFailed().
inline void checkFrame(const QWidget *form, const QString &objectName, const QString &title)
{
    QCOMPARE(form->objectName(), objectName);
    QCOMPARE(form->windowTitle(), title);
    QCOMPARE(form->size(), QSize(700, 500));
    QCOMPARE(form->font().family(), QStringLiteral("微软雅黑"));
    QCOMPARE(form->font().pointSize(), 10);
    QVERIFY(!form->windowIcon().isNull());
}

// A widget's class and state, and the text of a button or a label.
inline void checkWidget(const QWidget *w, const QString &className, const QString &text, bool enabled,
                        bool checked)
{
    QVERIFY(w);
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    QCOMPARE(w->isEnabled(), enabled);
    if (auto *button = qobject_cast<const QAbstractButton *>(w)) {
        QCOMPARE(button->text(), text);
        QCOMPARE(button->isChecked(), checked);
    } else if (auto *label = qobject_cast<const QLabel *>(w)) {
        QCOMPARE(label->text(), text);
    }
}

// The one notice an input check raised, in the windows' own box.
inline void checkNotice(const QList<noticebox::Notice> &notices, const QWidget *parent, const QString &text)
{
    QCOMPARE(notices.size(), 1);
    const noticebox::Notice notice = notices.first();
    QCOMPARE(notice.parent, parent);
    QCOMPARE(notice.title, QStringLiteral("提示"));
    QCOMPARE(notice.text, text);
    QCOMPARE(notice.button, QStringLiteral("确定"));
}

// The set-up every window test shares: the status log filtered, a fresh
// configuration root for each test, a scratch folder, and no window left
// open after a test.
class WindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { StatusLog::installFilter(); }
    void cleanupTestCase() { XCfg::release(); }
    void init()
    {
        QVERIFY(XCfg::init(1));
        QVERIFY(m_dir.isValid());
    }
    void cleanup() { QCOMPARE(leakedWindows(), QStringList()); }

protected:
    QTemporaryDir m_dir;
};

}
