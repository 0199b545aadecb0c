#pragma once

#include "ui/latestanswer.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

class QComboBox;
class QMenu;
class XFileListWidget;

// The join window's encoding column: for every row, the encoding the join
// would read that input with (decideJoinEncodings: detected, agreed with the
// other parts of its split, or chosen), found again off the user-interface
// thread whenever rows are added, removed or moved or a choice changes. A row's
// own choice is made in the column (double-click) or, for the selected rows,
// in the row menu; it beats the "编码：" box above the list.
class JoinEncodingColumn : public QObject
{
    Q_OBJECT
public:
    JoinEncodingColumn(XFileListWidget *list, QComboBox *chosenForAll);

    // The rows' own choices by absolute path, as TextJoinTask::inputEncodings takes them.
    QHash<QString, QString> chosenPerPath() const;
    // While a job runs on the rows, no choice changes.
    void setLocked(bool locked);
    // The column is being found again: what it shows may be out of date.
    bool busy() const { return m_answer.busy() || m_delay.isActive(); }

    struct Question
    {
        QStringList paths; // absolute, in the rows' order
        QString chosenForAll;
        QHash<QString, QString> chosenPerPath;
    };
    struct Answer
    {
        QStringList paths;
        QStringList texts; // one per path
    };
    // Runs on a worker thread.
    static Answer answerFor(const Question &question);

private:
    void refresh();
    void decide();
    void show(const Answer &answer);
    void addRowMenu();
    void chooseForSelected(const QString &name);

    XFileListWidget *m_list;
    QComboBox *m_chosenForAll;
    // Many rows come at once (a folder dropped, a sort): one answer for them all.
    QTimer m_delay;
    LatestAnswer<Answer> m_answer{this};
    bool m_locked = false;
    bool m_changedWhileLocked = false;
    int m_generation = 0; // answers asked in an earlier one are not shown
};
