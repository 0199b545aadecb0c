#pragma once

#include <QString>

#include <utility>

// What an operation that can fail gives back: success, or the failure's fixed
// text and, where there is one, the reason in the system's or a library's words.
// The message travels with the result, so no caller can read a stale one.
class [[nodiscard]] Outcome
{
public:
    static Outcome success() { return Outcome(); }
    static Outcome failure(QString message, QString reason = QString())
    {
        Outcome outcome;
        outcome.m_failed = true;
        outcome.m_message = std::move(message);
        outcome.m_reason = std::move(reason);
        return outcome;
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString &message() const { return m_message; }
    const QString &reason() const { return m_reason; }
    // The form the job records and the fixed interfaces take: 0 or -1.
    int code() const { return m_failed ? -1 : 0; }

private:
    Outcome() = default;
    bool m_failed = false;
    QString m_message;
    QString m_reason;
};

// A value, or the failure that kept it from being made.
template <typename T>
class [[nodiscard]] Valued
{
public:
    Valued(T value) : m_value(std::move(value)) {}
    Valued(Outcome failure) : m_outcome(std::move(failure)) {}

    bool ok() const { return m_outcome.ok(); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return m_value; }
    T &value() { return m_value; }
    const Outcome &outcome() const { return m_outcome; }

private:
    T m_value{};
    Outcome m_outcome = Outcome::success();
};
