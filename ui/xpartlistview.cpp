/*
 * Lists the finished parts of a split, gathering arrivals so that the view changes once per
 * interval. startParts() empties the list and sets the naming, addPart() gives a part to the model
 * and starts the timer, and showParts() publishes what is pending. Deleting selected rows and
 * moving a row call showParts() first, so they work on rows that include the pending parts.
 */
#include "ui/xpartlistview.h"

#include "ui/partlistmodel.h"
#include "ui/rowmenu.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <algorithm>
#include <vector>

XPartListView::XPartListView(QWidget *parent) : QTreeView(parent), m_parts(new PartListModel(this))
{
    // Every row is a top-level file: no branch indent in front of the paths.
    setRootIsDecorated(false);
    // One height for all rows: the view never measures them one by one.
    setUniformRowHeights(true);
    setModel(m_parts);
    m_menu = buildRowMenu(this);
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(RefreshInterval);
    connect(&m_refresh, &QTimer::timeout, this, &XPartListView::showParts);
}

XPartListView::~XPartListView() = default;

bool XPartListView::offersRowMenuAt(const QPoint &pos) const
{
    return indexAt(pos).isValid() && !m_menu->actions().isEmpty();
}

void XPartListView::startParts(const QString &dir, const QString &file, int digits)
{
    clearParts();
    m_parts->setNaming(dir, file, digits);
}

void XPartListView::addPart(const FileTaskSign &info)
{
    m_parts->addPart(info);
    // A running timer is not restarted: a steady stream of parts would otherwise keep pushing the
    // refresh back.
    if (!m_refresh.isActive())
        m_refresh.start();
}

void XPartListView::markPart(qint64 number, const QString &finding)
{
    m_parts->markPart(number, finding);
}

void XPartListView::showParts()
{
    m_refresh.stop();
    if (m_parts->pendingCount() == 0)
        return;
    const QScrollBar *bar = verticalScrollBar();
    // Read before publishing, because new rows raise the maximum: a bar at 40 of 40 would
    // afterwards stand at 40 of, say, 55 and look scrolled away.
    const bool following = bar->value() >= bar->maximum();
    m_parts->publish();
    if (following)
        scrollToBottom();
}

void XPartListView::clearParts()
{
    m_refresh.stop();
    m_parts->clear();
}

void XPartListView::contextMenuEvent(QContextMenuEvent *e)
{
    execRowMenu(this, m_menu, e);
}

void XPartListView::slot_atDelSel()
{
    showParts();
    std::vector<int> rows;
    for (const QModelIndex &row : selectionModel()->selectedRows())
        rows.push_back(row.row());
    // selectedRows() promises no order, and the run search below needs ascending numbers.
    std::sort(rows.begin(), rows.end());
    // Whole runs of selected rows, the lowest first, so the rows above keep their places.
    auto end = rows.end();
    // Runs are taken from the back: rows 2, 3, 4 and 7 become removeRows(7, 1), then removeRows(2,
    // 3).
    while (end != rows.begin()) {
        auto begin = end - 1;
        while (begin != rows.begin() && *(begin - 1) == *begin - 1)
            --begin;
        m_parts->removeRows(*begin, int(end - begin));
        end = begin;
    }
}

void XPartListView::slot_atDelAll()
{
    clearParts();
}

// Shared by the four move slots, which may pass a target outside the list; it is then ignored.
// Moving row 2 to 5 gives moveRows the destination 6, moving row 5 to 2 gives it 2.
void XPartListView::moveCurrentTo(int to)
{
    showParts();
    const int from = currentIndex().row();
    const int rows = m_parts->rowCount();
    if (from < 0 || to < 0 || to >= rows || to == from)
        return;
    // moveRows takes the place before which the row goes, counted before the move.
    m_parts->moveRows(QModelIndex(), from, 1, QModelIndex(), to > from ? to + 1 : to);
    setCurrentIndex(m_parts->index(to, 0));
}

void XPartListView::slot_atTop()
{
    moveCurrentTo(0);
}

void XPartListView::slot_atUp()
{
    // The top row yields -1 and no current row yields -2, both refused as targets.
    moveCurrentTo(currentIndex().row() - 1);
}

void XPartListView::slot_atDown()
{
    const int from = currentIndex().row();
    // With no current row, from + 1 would be 0, a valid row, so -1 is passed instead.
    moveCurrentTo(from < 0 ? -1 : from + 1);
}

void XPartListView::slot_atBottom()
{
    moveCurrentTo(currentIndex().isValid() ? m_parts->rowCount() - 1 : -1);
}
