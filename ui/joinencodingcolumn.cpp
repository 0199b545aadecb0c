/*
 * Keeps a join list's encoding column in step with how its inputs would be read. A change to the
 * rows, to a row's own choice or to the box for all files calls refresh, which starts a zero-delay
 * timer. Then decide copies paths and choices into a Question, answerFor turns that into texts,
 * and show writes them into the rows. The list may have changed by the time an answer arrives, so
 * it must first pass two checks: the generation, which setLocked raises, and the paths.
 */
#include "ui/joinencodingcolumn.h"

#include "join/joinencodings.h"
#include "tasks/inputfiles.h"
#include "ui/encodingchoice.h"
#include "ui/encodingdelegate.h"
#include "ui/filetreeitem.h"
#include "ui/xfilelistwidget.h"

#include <QComboBox>
#include <QFileInfo>
#include <QMenu>

namespace {

// List order matters: decide builds its question from this list and show matches the answer to it
// by index.
QList<FileTreeItem *> rows(const XFileListWidget *list)
{
    QList<FileTreeItem *> found;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (auto *row = dynamic_cast<FileTreeItem *>(list->topLevelItem(i)))
            found.append(row);
    }
    return found;
}

QString rowTip(const QString &text, const QString &chosen)
{
    QString tip = QStringLiteral("编码：") + text;
    if (!chosen.isEmpty())
        tip += QStringLiteral("\n本文件指定：") + chosen;
    return tip + QStringLiteral("\n双击“编码”列可为本文件另选编码");
}

} // namespace

JoinEncodingColumn::JoinEncodingColumn(XFileListWidget *list, QComboBox *chosenForAll)
    : QObject(list), m_list(list), m_chosenForAll(chosenForAll)
{
    // With refresh restarting a single-shot timer, a burst of signals ends in one decide: three
    // rows inserted one after another in one go ask one question, not three.
    m_delay.setSingleShot(true);
    connect(&m_delay, &QTimer::timeout, this, &JoinEncodingColumn::decide);
    list->setItemDelegateForColumn(FileTreeItem::EncodingColumn,
                                   new EncodingDelegate(FileTreeItem::EncodingColumn, list));
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                          | QAbstractItemView::EditKeyPressed);

    // Every change of the rows, whoever makes it: the add button, a drop, the row menu.
    QAbstractItemModel *model = list->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &JoinEncodingColumn::refresh);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &JoinEncodingColumn::refresh);
    connect(model, &QAbstractItemModel::rowsMoved, this, &JoinEncodingColumn::refresh);
    connect(model, &QAbstractItemModel::modelReset, this, &JoinEncodingColumn::refresh);
    // The role test breaks a loop. Writing an answer sets texts and tooltips, which also emit
    // dataChanged; refreshing on those would ask again after each answer.
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                if (roles.contains(FileTreeItem::ChosenRole))
                    refresh();
            });
    connect(chosenForAll, &QComboBox::currentIndexChanged, this, &JoinEncodingColumn::refresh);
    addRowMenu();
}

void JoinEncodingColumn::addRowMenu()
{
    QMenu *rowMenu = m_list->rowMenu();
    rowMenu->addSeparator();
    QMenu *names = rowMenu->addMenu(QStringLiteral("选中文件的编码"));
    names->setObjectName(QStringLiteral("menuRowEncoding"));
    const auto add = [this, names](const QString &text, const QString &name) {
        QAction *action = names->addAction(text);
        connect(action, &QAction::triggered, this, [this, name] { chooseForSelected(name); });
    };
    add(detectedChoiceText(), QString());
    names->addSeparator();
    for (const QString &name : encodingChoices())
        add(name, name);
}

void JoinEncodingColumn::chooseForSelected(const QString &name)
{
    // Each row whose name really changes triggers refresh, and the timer folds these into one
    // question.
    for (FileTreeItem *row : rows(m_list)) {
        if (row->isSelected())
            row->setChosenEncoding(name);
    }
}

QHash<QString, QString> JoinEncodingColumn::chosenPerPath() const
{
    // The key is the path, not the row. If a file is listed twice with different choices, the
    // later row's name replaces the earlier one and counts for both; a row without a choice adds
    // nothing.
    QHash<QString, QString> chosen;
    for (const FileTreeItem *row : rows(m_list)) {
        if (!row->chosenEncoding().isEmpty())
            chosen.insert(row->fileInfo.absoluteFilePath(), row->chosenEncoding());
    }
    return chosen;
}

// A job's records name the encoding each row was read with: an answer asked
// before it started must not cover them; changes made meanwhile are answered after.
void JoinEncodingColumn::setLocked(bool locked)
{
    // Set before the refresh below, which would otherwise just mark the change again instead of
    // starting the timer.
    m_locked = locked;
    if (locked) {
        // Answers already asked for carry the old number and are dropped when they arrive;
        // stopping the timer holds back a question not yet asked.
        ++m_generation;
        m_delay.stop();
    } else if (m_changedWhileLocked) {
        m_changedWhileLocked = false;
        refresh();
    }
    // This shuts off the in-cell editor. A change made another way during the lock still reaches
    // refresh, which notes it for later.
    m_list->setEditTriggers(locked ? QAbstractItemView::NoEditTriggers
                                   : QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                         | QAbstractItemView::EditKeyPressed);
}

void JoinEncodingColumn::refresh()
{
    if (m_locked)
        m_changedWhileLocked = true;
    else
        m_delay.start(0);
}

void JoinEncodingColumn::decide()
{
    // The question holds copies of paths and names, so answerFor needs no widget and no row.
    Question question;
    for (const FileTreeItem *row : rows(m_list))
        question.paths.append(row->fileInfo.absoluteFilePath());
    question.chosenForAll = chosenEncoding(m_chosenForAll);
    question.chosenPerPath = chosenPerPath();
    // The lambda keeps the generation of the moment of asking. Asked at 3, with a lock raising the
    // member to 4 before the answer comes, the two differ and the answer is dropped.
    m_answer.ask([question] { return answerFor(question); }, [this, generation = m_generation](const Answer &answer) {
        if (generation == m_generation)
            show(answer);
    });
}

// Inputs the join would refuse or miss are named as such and not read: a FIFO
// would block the read.
JoinEncodingColumn::Answer JoinEncodingColumn::answerFor(const Question &question)
{
    // The texts run parallel to the paths: each branch below appends exactly one.
    Answer answer{question.paths, QStringList()};
    QStringList readable;
    QList<int> readableAt;
    for (int i = 0; i < question.paths.size(); ++i) {
        const QString &path = question.paths.at(i);
        if (isNonRegularFile(path))
            answer.texts.append(QStringLiteral("不是普通文件"));
        else if (!QFileInfo::exists(path))
            answer.texts.append(QStringLiteral("文件不存在"));
        else {
            // An empty text holds the place, and readableAt remembers it. With a.txt, a missing
            // b.txt and c.txt, readable is a.txt and c.txt and readableAt is 0 and 2, so result 1
            // lands in text 2.
            answer.texts.append(QString());
            readable.append(path);
            readableAt.append(i);
        }
    }
    // The readable inputs are decided in one call. If it fails, its one message goes to each of
    // them, while the texts for refused or missing inputs stay.
    const Valued<QList<TextEncoding>> decided =
        decideJoinEncodings(readable, question.chosenForAll, question.chosenPerPath);
    for (int j = 0; j < readableAt.size(); ++j)
        answer.texts[readableAt.at(j)] = decided ? decided.value().at(j).label() : decided.outcome().message();
    return answer;
}

void JoinEncodingColumn::show(const Answer &answer)
{
    const QList<FileTreeItem *> shown = rows(m_list);
    // Rows changed since the question: a newer answer is on its way.
    if (shown.size() != answer.paths.size())
        return;
    // The same number of rows is not enough, since two may have swapped places. The paths are
    // compared before anything is written, so an outdated answer changes no row.
    for (int i = 0; i < shown.size(); ++i) {
        if (shown.at(i)->fileInfo.absoluteFilePath() != answer.paths.at(i))
            return;
    }
    for (int i = 0; i < shown.size(); ++i)
        shown.at(i)->showEncoding(answer.texts.at(i), rowTip(answer.texts.at(i), shown.at(i)->chosenEncoding()));
}
