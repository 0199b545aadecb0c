#pragma once

#include "ui/mainform.h"
#include "tasks/filetasksign.h"
#include "tasks/taskcontroller.h"

#include <memory>

class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QComboBox;

namespace Ui {
class TextJoinForm;
}

// The join window: an ordered list of inputs, one output file, texts around
// the whole output and around each input.
class TextJoinForm : public MainForm
{
    Q_OBJECT
public:
    explicit TextJoinForm(QWidget *parent = nullptr);
    ~TextJoinForm() override;

    MainForm *createForm(const QString &name) override;

    // The window's job sequence (current job, job number, pool).
    const TaskController &tasks() const { return m_tasks; }

public Q_SLOTS:
    void slot_task(FileTaskSign info);

private Q_SLOTS:
    void on_btStartJoin_clicked();
    void on_btStopJoin_clicked();
    void on_btSelEntireFile_clicked();
    void on_btAddFile_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void loadSettings();
    void loadOptions();
    void saveSettings();
    void restoreWindowState();
    void saveWindowState();
    void startTask();
    void stopTask();

    bool outputIsAnInput() const;
    bool hasNonRegularInput() const;
    void setListLocked(bool locked);

    std::unique_ptr<Ui::TextJoinForm> ui;
    QComboBox *m_encoding = nullptr; // "编码：" above the list
    void addEncodingRow();
    void showInputEncoding(const FileTaskSign &info);
    // Declared last: destroyed first, so the job is stopped and gone before the
    // rows it names are.
    TaskController m_tasks;
};
