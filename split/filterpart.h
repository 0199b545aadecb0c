#pragma once

#include "split/partoutput.h"

#include <QString>

#include <memory>

class QProcess;

// A part given to a command in place of a file: `sh -c COMMAND` with FILE set
// to the part's path reads the part on its standard input. Bytes go in blocks,
// each waited for, so memory stays bounded whatever the part's size. A command
// that stops reading is not waited for: the rest of the part is dropped, and
// its exit status decides, as with a file that a command reads only in part.
// What the command prints goes to standard error, never into standard output.
class FilterPart : public PartOutput
{
public:
    FilterPart(const QString &path, const QString &command);
    ~FilterPart() override;
    FilterPart(const FilterPart &) = delete;
    FilterPart &operator=(const FilterPart &) = delete;

    bool open() override;
    bool isOpen() const override { return m_process != nullptr; }
    bool write(const char *bytes, qsizetype n) override;
    // Closes the command's input and waits for it: false unless it exited with 0.
    bool close() override;
    QString errorString() const override { return m_error; }
    QString failureText() const override { return m_failure; }

private:
    QString m_path;
    QString m_command;
    std::unique_ptr<QProcess> m_process;
    bool m_reading = false; // the command still takes its input
    QString m_error;
    QString m_failure;
};
