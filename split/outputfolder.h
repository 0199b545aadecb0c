#pragma once

#include "tasks/outcome.h"

#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

// The folder the parts go to: made, with its missing parents, before the
// first part, and removed again if the split ends before creating one. While
// a split writes into it, the split holds it, so that a second split into the
// same folder, from this process or another, is refused instead of writing
// into its parts.
class OutputFolder
{
public:
    OutputFolder();
    ~OutputFolder();
    OutputFolder(const OutputFolder &) = delete;
    OutputFolder &operator=(const OutputFolder &) = delete;

    // The hidden file that holds the folder: the lock file of Qt's QLockFile,
    // which takes over one left by a process that is gone.
    static QString lockName() { return QStringLiteral(".textsplit.lock"); }

    // A failure with the system's reason when it cannot be made.
    Outcome make(const QString &dir);
    // Holds the folder make() was given; a failure while another split holds it.
    Outcome lock();
    void unlock();
    // Removes what make() created, deepest first; a folder someone else has
    // put a file into meanwhile stays.
    void removeMade();

private:
    QString m_dir;
    QStringList m_made; // deepest first
    std::unique_ptr<QLockFile> m_lock;
};
