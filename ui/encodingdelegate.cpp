/*
 * Edits a cell through a combo box. The view asks createEditor for the box and setEditorData to
 * select the stored name; a pick runs commitAndClose, whose commitData signal has the view call
 * setModelData. The name travels in ChosenRole, not in the cell's displayed text.
 */
#include "ui/encodingdelegate.h"

#include "ui/encodingchoice.h"
#include "ui/filetreeitem.h"

#include <QComboBox>
#include <QTimer>

EncodingDelegate::EncodingDelegate(int column, QObject *parent) : QStyledItemDelegate(parent), m_column(column) {}

QWidget *EncodingDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    Q_UNUSED(option);
    if (index.column() != m_column)
        return nullptr;
    auto *choice = new QComboBox(parent);
    choice->setObjectName(QStringLiteral("cbRowEncoding"));
    fillEncodingChoice(choice, detectedChoiceText());
    // Activated comes from a user's pick, not from setCurrentIndex, so setEditorData does not
    // close the box it has just filled.
    connect(choice, &QComboBox::activated, this, &EncodingDelegate::commitAndClose);
    // The list opens at once: one click less than a closed box.
    QTimer::singleShot(0, choice, &QComboBox::showPopup);
    return choice;
}

void EncodingDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *choice = qobject_cast<QComboBox *>(editor);
    if (!choice)
        return;
    // A stored name that the box does not list selects entry 0, the empty name.
    const int at = choice->findData(index.data(FileTreeItem::ChosenRole).toString());
    choice->setCurrentIndex(at >= 0 ? at : 0);
}

void EncodingDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const auto *choice = qobject_cast<QComboBox *>(editor);
    if (choice && index.data(FileTreeItem::ChosenRole).toString() != chosenEncoding(choice))
        model->setData(index, chosenEncoding(choice), FileTreeItem::ChosenRole);
}

void EncodingDelegate::commitAndClose()
{
    auto *choice = qobject_cast<QComboBox *>(sender());
    // Commit comes first, because closeEditor lets the view dispose of the box.
    Q_EMIT commitData(choice);
    Q_EMIT closeEditor(choice);
}
