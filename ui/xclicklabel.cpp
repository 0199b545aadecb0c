#include "ui/xclicklabel.h"

#include <QMouseEvent>

XClickLabel::XClickLabel(QWidget *parent)
    : QLabel(parent)
{
}

void XClickLabel::mousePressEvent(QMouseEvent *e)
{
    // The base press handling is skipped on purpose: the label is a button here.
    if (e->button() == Qt::LeftButton)
        Q_EMIT sign_clicked();
}
