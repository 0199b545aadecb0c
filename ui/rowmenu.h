#pragma once

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>

// The row menu every file list offers: delete, clear and the four moves, each
// action a child of the list, its text also its status tip, calling the list's
// slot of the same job.
template<typename List>
QMenu *buildRowMenu(List *list)
{
    auto *menu = new QMenu(list);
    struct Entry
    {
        const char *text;
        void (List::*slot)();
    };
    const Entry entries[] = {
        {QT_TRANSLATE_NOOP("XFileListWidget", "删除选择项"), &List::slot_atDelSel},
        {QT_TRANSLATE_NOOP("XFileListWidget", "清空"), &List::slot_atDelAll},
        {nullptr, nullptr},
        {QT_TRANSLATE_NOOP("XFileListWidget", "置顶"), &List::slot_atTop},
        {QT_TRANSLATE_NOOP("XFileListWidget", "上移"), &List::slot_atUp},
        {QT_TRANSLATE_NOOP("XFileListWidget", "下移"), &List::slot_atDown},
        {QT_TRANSLATE_NOOP("XFileListWidget", "置底"), &List::slot_atBottom},
    };
    for (const Entry &entry : entries) {
        if (!entry.text) {
            menu->addSeparator();
            continue;
        }
        const QString text = QCoreApplication::translate("XFileListWidget", entry.text);
        auto *action = new QAction(text, list);
        action->setStatusTip(text);
        QObject::connect(action, &QAction::triggered, list, entry.slot);
        menu->addAction(action);
    }
    return menu;
}

// Opens a list's row menu for a context-menu event: from the keyboard at the
// current row, not at the pointer; only where the list offers it.
template<typename List>
void execRowMenu(List *list, QMenu *menu, QContextMenuEvent *e)
{
    if (e->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex row = list->currentIndex();
        if (row.isValid()) {
            list->scrollTo(row);
            const QPoint at = list->visualRect(row).center();
            if (list->offersRowMenuAt(at))
                menu->exec(list->viewport()->mapToGlobal(at));
        }
    } else if (list->offersRowMenuAt(e->pos())) {
        menu->exec(QCursor::pos());
    }
    e->ignore();
}
