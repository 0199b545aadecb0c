#pragma once

#include "ui/mainform.h"
#include "split/splitoptions.h"
#include "tasks/filetasksign.h"
#include "tasks/taskcontroller.h"

#include <array>
#include <memory>

class QAbstractButton;
class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QComboBox;
class QMenu;

namespace Ui {
class TextSplitForm;
}

// The split window: one input file, one output directory, five ways of cutting,
// and the list of part files the running job has finished.
class TextSplitForm : public MainForm
{
    Q_OBJECT
public:
    explicit TextSplitForm(QWidget *parent = nullptr);
    ~TextSplitForm() override;

    MainForm *createForm(const QString &name) override;

    // The window's job sequence (current job, job number, pool).
    const TaskController &tasks() const { return m_tasks; }

public Q_SLOTS:
    void slot_task(FileTaskSign info);
    void slot_sel_sep_str(QAction *action);
    void slot_sel_sep_regex(QAction *action);
    void slot_split_way_clicked();

private Q_SLOTS:
    void on_btStartSplit_clicked();
    void on_btPreviewSplit_clicked();
    void on_btStopSplit_clicked();
    void on_btSelFile_clicked();
    void on_btSelPath_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void loadSettings();
    void loadOptions();
    SplitOptions chosenOptions() const;
    void saveSettings();
    void restoreWindowState();
    void saveWindowState();
    void setInputFile(const QString &file);
    void startTask(bool preview = false);
    void stopTask();
    // The input checks of Start and Preview: false after a notice.
    bool checkInput();
    void setRunning(bool running);

    // The way buttons in the order of their SplitWayChoice values, SplitByPartNum first.
    std::array<QAbstractButton *, 5> ways() const;

    std::unique_ptr<Ui::TextSplitForm> ui;
    QComboBox *m_encoding = nullptr; // "编码：" beside the input
    QMenu *m_sepStrMenu = nullptr;
    QMenu *m_sepRegexMenu = nullptr;
    bool m_previewing = false; // the current job measures, and writes nothing
    // Declared last: destroyed first, so the job is stopped and gone before the
    // rest of the window goes.
    TaskController m_tasks;
};
