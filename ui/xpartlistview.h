#pragma once

#include "split/splitpaths.h"

#include <QTimer>
#include <QTreeView>

class FileTaskSign;
class PartListModel;
class QMenu;

// The split window's list of the parts its job has finished, however many: the
// parts of one refresh interval become rows together, and the list follows the
// newest row while the user has not scrolled away from the end. The row menu
// deletes and reorders rows as the join list's does.
class XPartListView : public QTreeView
{
    Q_OBJECT
public:
    explicit XPartListView(QWidget *parent = nullptr);
    ~XPartListView() override;

    static constexpr int RefreshInterval = 100; // ms

    PartListModel *parts() const { return m_parts; }
    QMenu *rowMenu() const { return m_menu; }
    // True when the row menu would open for a context-menu event at pos
    // (viewport coordinates): a row lies there and the menu has entries.
    bool offersRowMenuAt(const QPoint &pos) const;

    // Empties the list for the parts of a split of `file` into `dir`.
    // digits: of the part numbers in plain part names.
    void startParts(const QString &dir, const QString &file, int digits = DefaultPartDigits);
    // The part of a split's ItemFinished record; a row within one refresh interval.
    void addPart(const FileTaskSign &info);
    // A finding about part `number` marks its row.
    void markPart(qint64 number, const QString &finding);
    // Makes every part received a row now.
    void showParts();
    void clearParts();

public Q_SLOTS:
    void slot_atDelSel();
    void slot_atDelAll();
    void slot_atTop();
    void slot_atUp();
    void slot_atDown();
    void slot_atBottom();

protected:
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    // The current row moved to `to` (an index of the list before the move).
    void moveCurrentTo(int to);

    PartListModel *m_parts = nullptr;
    QMenu *m_menu = nullptr;
    QTimer m_refresh;
};
