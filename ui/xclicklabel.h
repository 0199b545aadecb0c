#pragma once

#include <QLabel>

// A label that reports left clicks.
class XClickLabel : public QLabel
{
    Q_OBJECT
public:
    explicit XClickLabel(QWidget *parent = nullptr);

Q_SIGNALS:
    void sign_clicked();

protected:
    void mousePressEvent(QMouseEvent *e) override;
};
