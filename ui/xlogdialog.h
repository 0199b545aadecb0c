#pragma once

#include <QDialog>

namespace Ui {
class XLogDialog;
}

// Shows a snapshot of the in-memory log; refreshed on every show and on demand.
class XLogDialog : public QDialog
{
    Q_OBJECT
public:
    explicit XLogDialog(QWidget *parent = nullptr);
    ~XLogDialog() override;

    static constexpr const char *GeometryKey = "LogDialog/Geometry";

public Q_SLOTS:
    void reject() override;

private Q_SLOTS:
    void on_btLoadLog_clicked();
    void on_btClose_clicked();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void storeGeometry();

    Ui::XLogDialog *ui;
};
