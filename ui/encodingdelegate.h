#pragma once

#include <QStyledItemDelegate>

// Edits a list's encoding column: a box of the names the "编码：" box offers,
// "自动检测" first, with the row's own choice selected. A pick is taken at once
// into the row's FileTreeItem::ChosenRole; other columns are not edited.
class EncodingDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    EncodingDelegate(int column, QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private Q_SLOTS:
    void commitAndClose();

private:
    int m_column;
};
