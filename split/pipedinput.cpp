/*
 * Presents standard input as a device that can be rewound over its beginning only. After
 * openInput(), readHead() reads a first stretch into m_head; after seek(0), readData() gives that
 * stretch from memory and then goes on with standard input itself. The hash and the byte count
 * grow only where bytes leave standard input, so a head given out twice counts once.
 */
#include "split/pipedinput.h"

#include <cstdio>
#include <cstring>

bool PipedInput::openInput()
{
    if (!m_stdin.open(fileno(stdin), QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
        setErrorString(m_stdin.errorString());
        return false;
    }
    m_head.clear();
    m_error.clear();
    m_pos = 0;
    m_pastHead = false;
    m_sha256.reset();
    m_taken = 0;
    return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void PipedInput::close()
{
    QIODevice::close();
    m_stdin.close();
    m_head.clear();
}

QByteArray PipedInput::readHead(qint64 bytes)
{
    m_head.resize(qsizetype(bytes));
    qint64 have = 0;
    // A pipe gives what its writer wrote so far; the head is read whole.
    while (have < bytes) {
        const qint64 n = m_stdin.read(m_head.data() + have, bytes - have);
        if (n < 0)
            m_error = m_stdin.errorString();
        if (n <= 0)
            break;
        have += n;
    }
    m_head.resize(qsizetype(have));
    if (m_hashing)
        m_sha256.addData(m_head);
    m_taken = have;
    m_pos = have;
    QIODevice::seek(have);
    return m_head;
}

bool PipedInput::seek(qint64 pos)
{
    if (pos < 0 || pos > m_head.size() || (m_pastHead && pos != m_pos))
        return false;
    m_pos = pos;
    return QIODevice::seek(pos);
}

qint64 PipedInput::readData(char *data, qint64 maxSize)
{
    qint64 given = 0;
    if (m_pos < m_head.size()) {
        // With a head of 4 bytes, m_pos at 1 and 10 bytes wanted, 3 come from the head and the
        // loop below asks for the other 7.
        given = qMin(maxSize, qint64(m_head.size()) - m_pos);
        std::memcpy(data, m_head.constData() + m_pos, size_t(given));
        m_pos += given;
        maxSize -= given;
    }
    while (maxSize > 0) {
        const qint64 n = m_stdin.read(data + given, maxSize);
        if (n < 0) {
            m_error = m_stdin.errorString();
            setErrorString(m_error);
            // Bytes already copied are still given out; -1 is returned only when there are none.
            // m_error keeps the reason either way.
            return given > 0 ? given : -1;
        }
        if (n == 0)
            break;
        m_pastHead = true;
        if (m_hashing)
            m_sha256.addData(QByteArrayView(data + given, n));
        m_taken += n;
        m_pos += n;
        given += n;
        maxSize -= n;
    }
    return given;
}
