#pragma once

#include <QComboBox>

// An editable combo box that reports a finished edit (Enter, or leaving the box)
// when the text differs from the one it had when it gained focus.
class XComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit XComboBox(QWidget *parent = nullptr);

Q_SIGNALS:
    void editTextFinished(QString text);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    QString focusText;
};
