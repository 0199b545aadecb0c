/*
 * Remembers the text at focus-in and compares against it on Enter and focus-out, so an unchanged
 * text emits nothing.
 */
#include "ui/xcombobox.h"

#include <QFocusEvent>
#include <QKeyEvent>

XComboBox::XComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

void XComboBox::keyPressEvent(QKeyEvent *e)
{
    // The base class handles the key first, so currentText() below reflects its effect.
    QComboBox::keyPressEvent(e);
    const int key = e->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && currentText() != focusText)
        Q_EMIT editTextFinished(currentText());
}

void XComboBox::focusInEvent(QFocusEvent *e)
{
    QComboBox::focusInEvent(e);
    focusText = currentText();
}

void XComboBox::focusOutEvent(QFocusEvent *e)
{
    QComboBox::focusOutEvent(e);
    if (currentText() != focusText)
        Q_EMIT editTextFinished(currentText());
}
