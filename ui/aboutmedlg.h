#pragma once

#include <QDialog>

namespace Ui {
class AboutMeDlg;
}

// The about box: icon, product line, home page and a read-only notes panel.
class AboutMeDlg : public QDialog
{
    Q_OBJECT
public:
    explicit AboutMeDlg(QWidget *parent = nullptr);
    ~AboutMeDlg() override;

private:
    Ui::AboutMeDlg *ui;
};
