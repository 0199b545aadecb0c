#pragma once

#include "ui/latestanswer.h"

#include <QLabel>
#include <QTimer>

class QComboBox;
class QLineEdit;

// Beside a window's "编码：" box: the encoding its input file will be read
// with and the round that decided it, before any job starts. Found again off
// the user-interface thread from the file's head whenever the path or the
// choice changes; a path that names no regular file (a FIFO would block the
// read) shows nothing.
class XEncodingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit XEncodingLabel(QWidget *parent = nullptr);

    void follow(QLineEdit *file, QComboBox *choice);
    // A detection runs or waits: the text may be out of date.
    bool busy() const { return m_answer.busy() || m_delay.isActive(); }

    // What the label shows for a path and a chosen name (empty: detected).
    struct Shown
    {
        QString text;
        QString tip;
        bool failed = false;
    };
    static Shown shownFor(const QString &path, const QString &chosen);
    // Before the encoding's label: the label may stand away from the box.
    static QString shownPrefix() { return QStringLiteral("读入编码："); }

private:
    void detect();
    void show(const Shown &shown);

    QLineEdit *m_file = nullptr;
    QComboBox *m_choice = nullptr;
    // Typing a path changes it at every key: the file is read once typing pauses.
    QTimer m_delay;
    LatestAnswer<Shown> m_answer{this};
};
