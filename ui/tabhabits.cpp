/*
 * Makes Tab leave a text box: the box gives up the key itself, and an event filter owned by the
 * box catches Ctrl+Tab before the box sees it.
 */
#include "ui/tabhabits.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QTextEdit>

namespace {

// Lives as a child of the text box it watches.
class CtrlTabTypesTab : public QObject
{
public:
    explicit CtrlTabTypesTab(QTextEdit *edit) : QObject(edit), m_edit(edit) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_edit && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // The modifiers must equal Control exactly, so Ctrl+Alt+Tab passes on.
            if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
                m_edit->insertPlainText(QStringLiteral("\t"));
                // True ends the delivery, so the box does not handle the key as well.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTextEdit *m_edit;
};

}

void letTabLeave(QTextEdit *edit)
{
    edit->setTabChangesFocus(true);
    edit->installEventFilter(new CtrlTabTypesTab(edit));
}
