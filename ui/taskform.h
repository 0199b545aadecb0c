#pragma once

#include "ui/mainform.h"
#include "tasks/filetasksign.h"
#include "tasks/outcome.h"
#include "tasks/taskcontroller.h"

#include <QList>

#include <initializer_list>

class QAbstractButton;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QTextEdit;
class QTreeView;
struct DroppedFiles;

// What the split and join windows do alike: one job at a time on their own
// pool, its Start and Stop buttons, its records in the status line and the
// progress bar, their settings saved on Start and on closing, and files
// dropped on them. Each window adds its widgets, its checks, its job and what
// its records show.
class TaskForm : public MainForm
{
    Q_OBJECT
public:
    ~TaskForm() override;

    MainForm *createForm(const QString &name) override;

    // The window's job sequence (current job, job number, pool).
    const TaskController &tasks() const { return m_tasks; }

public Q_SLOTS:
    void slot_task(FileTaskSign info);

protected:
    // `name` is the window's class name: its place in the per-user store and
    // the configuration's "form".
    explicit TaskForm(const QString &name, QWidget *parent = nullptr);

    // The end of a window's constructor, once its widgets are built: the menus
    // and the status line, the list's columns, Tab on the text boxes, the
    // stored layout, then the settings.
    void finishSetUp(QTreeView *list, std::initializer_list<QTextEdit *> textBoxes);
    // Stop is enabled only while a job runs, the start buttons only while none does.
    void setJobButtons(QAbstractButton *stop, std::initializer_list<QAbstractButton *> starts);

    // Start: the input checks, saving the settings, then the window's new job.
    void startJob();
    // Stop: the job ends (the window waits for it) and the window is idle.
    void stopJob();
    // The windows' notice for input that cannot be used.
    void inform(const QString &text);

    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    virtual void loadSettings() = 0;
    virtual void saveSettings() = 0;
    // Options kept in the per-user store only.
    virtual void loadOptions() = 0;
    virtual Outcome checkInput() const = 0;
    // The job for the settings as saved, with the list made ready for its records.
    virtual FileTask *newTask() = 0;
    virtual QString startedText() const = 0;
    virtual void showFinished(const FileTaskSign &info) = 0;
    virtual void showItem(const FileTaskSign &info) = 0;
    // What else changes while a job runs; called after the buttons.
    virtual void showRunning(bool running);
    virtual bool takesDrops() const;
    virtual Outcome takeDrop(const DroppedFiles &dropped) = 0;

    void storeSettings();
    void setRunning(bool running);
    void stopTask();

    QString m_name;
    QAbstractButton *m_stop = nullptr;
    QList<QAbstractButton *> m_starts;
    // Destroyed before the base's widgets are: the job is stopped and gone
    // before the rows it names are.
    TaskController m_tasks;
};
