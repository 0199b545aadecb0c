/*
 * A dialog that copies the in-memory log into a text widget and keeps its geometry in the window
 * store. Showing it runs the same slot as the load button, and both ways of closing it store the
 * geometry.
 */
#include "ui/xlogdialog.h"
#include "ui_xlogdialog.h"

#include "ui/windowstore.h"
#include "ui/xlogbuffer.h"

#include <QCloseEvent>

XLogDialog::XLogDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::XLogDialog)
{
    ui->setupUi(this);
    // setWindowFlags() replaces all flags, so Qt::Dialog has to be named again beside the buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    restoreGeometry(windowStore().value(QLatin1String(GeometryKey)).toByteArray());
}

XLogDialog::~XLogDialog()
{
    delete ui;
}

void XLogDialog::on_btLoadLog_clicked()
{
    XLogBuffer *buffer = XLogBuffer::instance();
    // Without a buffer the text already shown stays.
    if (!buffer)
        return;
    ui->teLog->clear();
    // This is a copy, so messages logged during the loop do not disturb it.
    const QStringList lines = buffer->lines();
    for (const QString &line : lines)
        ui->teLog->append(line);
}

void XLogDialog::on_btClose_clicked()
{
    close();
}

void XLogDialog::reject()
{
    // Escape closes a dialog without a close event; keep the geometry anyway.
    storeGeometry();
    QDialog::reject();
}

void XLogDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    on_btLoadLog_clicked();
}

void XLogDialog::closeEvent(QCloseEvent *e)
{
    storeGeometry();
    QDialog::closeEvent(e);
}

void XLogDialog::storeGeometry()
{
    windowStore().setValue(QLatin1String(GeometryKey), saveGeometry());
}
