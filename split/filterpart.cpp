#include "split/filterpart.h"

#include "split/splittexts.h"

#include <QProcess>
#include <QProcessEnvironment>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

FilterPart::FilterPart(const QString &path, const QString &command) : m_path(path), m_command(command)
{
}

FilterPart::~FilterPart()
{
    close();
}

bool FilterPart::open()
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FILE"), m_path);
    process->setProcessEnvironment(environment);
    // What the command prints is its own, as in a shell; but standard output
    // holds the split's listing, so the command's output goes to standard error.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
#ifdef Q_OS_UNIX
    process->setChildProcessModifier([] { ::dup2(STDERR_FILENO, STDOUT_FILENO); });
#endif
    process->start(QStringLiteral("sh"), { QStringLiteral("-c"), m_command });
    if (!process->waitForStarted(-1)) {
        m_error = process->errorString();
        return false;
    }
    m_process = std::move(process);
    m_reading = true;
    return true;
}

bool FilterPart::write(const char *bytes, qsizetype n)
{
    if (!m_process)
        return false;
    if (!m_reading)
        return true;
    m_process->write(bytes, n);
    while (m_process->bytesToWrite() > 0) {
        // Fails when the command has ended or closed its input: it takes no more.
        if (!m_process->waitForBytesWritten(-1)) {
            m_reading = false;
            break;
        }
    }
    return true;
}

bool FilterPart::close()
{
    if (!m_process)
        return m_failure.isEmpty();
    m_process->closeWriteChannel();
    m_process->waitForFinished(-1);
    if (m_process->exitStatus() != QProcess::NormalExit)
        m_failure = splittexts::filterKilled(m_command);
    else if (m_process->exitCode() != 0)
        m_failure = splittexts::filterFailed(m_command, m_process->exitCode());
    m_process.reset();
    m_reading = false;
    return m_failure.isEmpty();
}
