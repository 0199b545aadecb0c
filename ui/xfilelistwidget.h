#pragma once

#include <QTreeWidget>

class QMenu;
class QAction;

// File list with a row menu for deleting and reordering rows.
class XFileListWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit XFileListWidget(QWidget *parent = nullptr);

    QMenu *rowMenu() const { return m_menu; }

    // True when the row menu would open for a context-menu event at pos
    // (viewport coordinates): a row lies there and the menu has entries.
    bool offersRowMenuAt(const QPoint &pos) const;

    // Scrolls to a row the job has reached, unless the user has scrolled away
    // from the row reached before. A null row starts over: the next row is followed.
    void followRow(QTreeWidgetItem *row);

public Q_SLOTS:
    void slot_atDelSel();
    void slot_atDelAll();
    void slot_atTop();
    void slot_atUp();
    void slot_atDown();
    void slot_atBottom();
    // Rows in natural order of their file names: "part 2" before "part 10".
    void slot_atSortByName();

Q_SIGNALS:
    void sign_atDelSel(QTreeWidgetItem *item);
    void sign_atDelAll();
    void sign_atTop(QTreeWidgetItem *item);
    void sign_atUp(QTreeWidgetItem *item);
    void sign_atDown(QTreeWidgetItem *item);
    void sign_atBottom(QTreeWidgetItem *item);
    void sign_atSortByName();

protected:
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    QMenu *m_menu = nullptr;
    QTreeWidgetItem *m_followed = nullptr;
};
