#include "ui/aboutmedlg.h"
#include "ui_aboutmedlg.h"

AboutMeDlg::AboutMeDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AboutMeDlg)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ui->lb2->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

AboutMeDlg::~AboutMeDlg()
{
    delete ui;
}
