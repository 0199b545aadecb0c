/*
 * A tree widget used as a flat list of files, with slots to delete, move and sort the rows. Each
 * move takes the current row out, inserts it elsewhere, makes it current again and then emits its
 * signal, so receivers see the new order. Separately, followRow() keeps the row a job has reached
 * in view.
 */
#include "ui/xfilelistwidget.h"

#include "join/naturalorder.h"

#include "ui/rowmenu.h"

#include <QAction>
#include <QMenu>

XFileListWidget::XFileListWidget(QWidget *parent)
    : QTreeWidget(parent)
{
    // Every row is a top-level file: no branch indent in front of the paths.
    setRootIsDecorated(false);
    m_menu = buildRowMenu(this);
}

bool XFileListWidget::offersRowMenuAt(const QPoint &pos) const
{
    return itemAt(pos) != nullptr && !m_menu->actions().isEmpty();
}

void XFileListWidget::followRow(QTreeWidgetItem *row)
{
    const QRect shown = viewport()->rect();
    // Removing rows does not reset m_followed, so it is looked up in the list before
    // visualItemRect() uses it. No row, or one since removed, counts as following.
    const bool following = !m_followed || indexOfTopLevelItem(m_followed) < 0
        || shown.intersects(visualItemRect(m_followed));
    // Updated even when not scrolling, so following resumes once the user brings the last reached
    // row back into view.
    m_followed = row;
    if (following && row)
        scrollToItem(row);
}

void XFileListWidget::contextMenuEvent(QContextMenuEvent *e)
{
    execRowMenu(this, m_menu, e);
}

void XFileListWidget::slot_atDelSel()
{
    // Index walk from the top: taking a row out shifts the rows below it up,
    // so the index stays on the next candidate.
    int index = 0;
    while (index < topLevelItemCount()) {
        QTreeWidgetItem *item = topLevelItem(index);
        if (!item->isSelected()) {
            ++index;
            continue;
        }
        takeTopLevelItem(index);
        // The row has left the list but still exists: receivers may read it during the signal and
        // must not keep the pointer.
        Q_EMIT sign_atDelSel(item);
        delete item;
    }
}

void XFileListWidget::slot_atDelAll()
{
    clear();
    Q_EMIT sign_atDelAll();
}

void XFileListWidget::slot_atTop()
{
    QTreeWidgetItem *item = currentItem();
    const int index = item ? indexOfTopLevelItem(item) : -1;
    // Covers no current row (-1) and a row already at the top (0).
    if (index <= 0)
        return;
    takeTopLevelItem(index);
    insertTopLevelItem(0, item);
    setCurrentItem(item);
    Q_EMIT sign_atTop(item);
}

void XFileListWidget::slot_atUp()
{
    QTreeWidgetItem *item = currentItem();
    const int index = item ? indexOfTopLevelItem(item) : -1;
    if (index <= 0)
        return;
    takeTopLevelItem(index);
    insertTopLevelItem(index - 1, item);
    setCurrentItem(item);
    Q_EMIT sign_atUp(item);
}

void XFileListWidget::slot_atDown()
{
    QTreeWidgetItem *item = currentItem();
    const int index = item ? indexOfTopLevelItem(item) : -1;
    if (index < 0 || index >= topLevelItemCount() - 1)
        return;
    takeTopLevelItem(index);
    // With B current in A, B, C, taking it leaves A, C, and inserting at 1 + 1 gives A, C, B.
    insertTopLevelItem(index + 1, item);
    setCurrentItem(item);
    Q_EMIT sign_atDown(item);
}

void XFileListWidget::slot_atBottom()
{
    QTreeWidgetItem *item = currentItem();
    const int index = item ? indexOfTopLevelItem(item) : -1;
    if (index < 0 || index >= topLevelItemCount() - 1)
        return;
    takeTopLevelItem(index);
    addTopLevelItem(item);
    setCurrentItem(item);
    Q_EMIT sign_atBottom(item);
}

void XFileListWidget::slot_atSortByName()
{
    const NaturalOrder order;
    QList<QTreeWidgetItem *> rows;
    // Taking rows keeps the items alive, where clear() would delete them. Going from the top keeps
    // their order, so the stable sort leaves equal names as they stood.
    while (topLevelItemCount() > 0)
        rows.append(takeTopLevelItem(0));
    std::stable_sort(rows.begin(), rows.end(), [&](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        return order(a->text(0), b->text(0));
    });
    addTopLevelItems(rows);
    Q_EMIT sign_atSortByName();
}
