#pragma once

#include <QIODevice>

class QFile;

// A stretch of an open file, read as a device of its own: its start is the
// device's start, and reading ends at its end. For a reader that reads to the
// end of what it is given, set to part of a file. The file is not owned and
// must stay open; the slice moves its position.
class FileSlice : public QIODevice
{
public:
    FileSlice(QFile &file, qint64 from, qint64 to);

    bool open(OpenMode mode) override;
    qint64 size() const override { return m_to - m_from; }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    QFile &m_file;
    qint64 m_from;
    qint64 m_to;
};
