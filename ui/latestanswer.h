#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Work that reads files, done off the user-interface thread for a window that
// shows only the answer to the latest question. At most one piece of work runs
// at a time and at most one waits: a question asked while one runs replaces
// the one waiting, and the answer of a question overtaken by a newer one is
// never shown. The work holds only values; once `context` is gone no answer is
// shown and the running work ends on its own.
template<typename T>
class LatestAnswer
{
public:
    using Work = std::function<T()>;
    using Show = std::function<void(const T &)>;

    explicit LatestAnswer(QObject *context) : m_context(context) {}
    // The watcher is let go of safely while its work still runs.
    ~LatestAnswer() { delete m_watcher; }
    LatestAnswer(const LatestAnswer &) = delete;
    LatestAnswer &operator=(const LatestAnswer &) = delete;

    void ask(Work work, Show show)
    {
        m_waiting = Question{std::move(work), std::move(show)};
        if (!m_running)
            startWaiting();
    }

    // A question is being answered or waits: what is shown may be out of date.
    bool busy() const { return m_running || m_waiting.has_value(); }

private:
    struct Question
    {
        Work work;
        Show show;
    };

    void startWaiting()
    {
        Question question = std::move(*m_waiting);
        m_waiting.reset();
        m_running = true;
        auto promise = std::make_shared<QPromise<T>>();
        m_watcher = new QFutureWatcher<T>(m_context);
        QObject::connect(m_watcher, &QFutureWatcherBase::finished, m_context,
                         [this, show = std::move(question.show)] { answered(show); });
        m_watcher->setFuture(promise->future());
        promise->start();
        QThreadPool::globalInstance()->start([promise, work = std::move(question.work)] {
            promise->addResult(work());
            promise->finish();
        });
    }

    void answered(const Show &show)
    {
        const T answer = m_watcher->result();
        m_watcher->deleteLater();
        m_watcher = nullptr;
        m_running = false;
        if (m_waiting) {
            startWaiting(); // a newer question: this answer is out of date
            return;
        }
        show(answer);
    }

    QObject *m_context;
    QFutureWatcher<T> *m_watcher = nullptr;
    bool m_running = false;
    std::optional<Question> m_waiting;
};
