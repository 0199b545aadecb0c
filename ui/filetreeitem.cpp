/*
 * Fills the columns of a file row: setFile writes path and size, setState and clearState the job's
 * state, showEncoding the encoding. The user's own choice sits beside the shown encoding in the
 * same column under ChosenRole, so new text does not overwrite it.
 */
#include "ui/filetreeitem.h"

#include "tasks/filetasksign.h"

#include <QBrush>
#include <QCoreApplication>
#include <QDir>

FileTreeItem::FileTreeItem() = default;

FileTreeItem::~FileTreeItem() = default;

void FileTreeItem::setFile(const QFileInfo &fi)
{
    fileInfo = fi;
    setText(0, QDir::toNativeSeparators(fileInfo.absoluteFilePath()));
    setText(1, QString::number(fileInfo.exists() ? fileInfo.size() : qint64(0)));
    setToolTip(0, text(0));
    // A state left from an earlier file would be wrong for this one.
    clearState();
}

void FileTreeItem::clearState()
{
    setText(2, QString());
    setToolTip(2, QString());
    setForeground(2, QBrush(Qt::black));
}

void FileTreeItem::setState(int kind, int code, const QString &message)
{
    // Any number may come; only the four kinds show a state.
    switch (FileTaskSign::Kind(kind)) {
    case FileTaskSign::TaskStarted:
    case FileTaskSign::ItemStarted:
        setText(2, QCoreApplication::translate("FileTreeItem", "开始..."));
        setForeground(2, QBrush(Qt::black));
        break;
    case FileTaskSign::TaskFinished:
    case FileTaskSign::ItemFinished:
        // Zero and positive codes count as success, and the message is then not shown; -1 shows it
        // in red.
        if (code >= 0) {
            setText(2, QCoreApplication::translate("FileTreeItem", "完成"));
            setForeground(2, QBrush(Qt::black));
        } else {
            setText(2, QCoreApplication::translate("FileTreeItem", "错误：") + message);
            setForeground(2, QBrush(Qt::red));
        }
        break;
    default:
        // Returning here leaves text, colour and tooltip as they were.
        return;
    }
    setToolTip(2, text(2));
}

QString FileTreeItem::chosenEncoding() const
{
    return data(EncodingColumn, ChosenRole).toString();
}

void FileTreeItem::setChosenEncoding(const QString &name)
{
    // The model reports this with ChosenRole among the changed roles, which is what
    // JoinEncodingColumn listens for.
    setData(EncodingColumn, ChosenRole, name);
}

void FileTreeItem::showEncoding(const QString &text, const QString &tip)
{
    setText(EncodingColumn, text);
    for (int column = 0; column < columnCount(); ++column) {
        // Column 0 starts again from the path text, not from its old tooltip, so repeated calls do
        // not pile up tips.
        if (column != StateColumn)
            setToolTip(column, column == 0 ? this->text(0) + QLatin1Char('\n') + tip : tip);
    }
}
