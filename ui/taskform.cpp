/*
 * Carries a window's job from button to result: a start checks the input, saves the settings,
 * stops the previous job and hands a new one to the controller, whose records return through
 * slot_task to the subclass's hooks. Starting, finishing, stopping and closing all set the buttons
 * through setRunning, which uses the stop button as it is, so setJobButtons has to come first.
 */
#include "ui/taskform.h"

#include "settings/xcfg.h"
#include "ui/createform.h"
#include "ui/droppedfiles.h"
#include "ui/noticebox.h"
#include "ui/tabhabits.h"
#include "ui/windowstore.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QTextEdit>
#include <QTreeView>

TaskForm::TaskForm(const QString &name, QWidget *parent) : MainForm(parent), m_name(name)
{
}

TaskForm::~TaskForm() = default;

MainForm *TaskForm::createForm(const QString &name)
{
    return ::createForm(name);
}

// Calls pure virtual hooks, so it belongs in the subclass's constructor; during this class's own
// they cannot be called yet.
void TaskForm::finishSetUp(QTreeView *list, std::initializer_list<QTextEdit *> textBoxes)
{
    buildFrame();
    list->setColumnWidth(0, 400);
    list->header()->setSectionsMovable(false);
    for (QTextEdit *textBox : textBoxes)
        letTabLeave(textBox);
    setAcceptDrops(true);
    restoreWindowLayout(this, m_name);
    loadSettings();
    loadOptions();
}

void TaskForm::setJobButtons(QAbstractButton *stop, std::initializer_list<QAbstractButton *> starts)
{
    m_stop = stop;
    m_starts = starts;
}

void TaskForm::slot_task(FileTaskSign info)
{
    // Records the controller turns down change nothing in the window.
    if (!m_tasks.accepts(info))
        return;
    switch (info.kind) {
    case FileTaskSign::TaskStarted:
        showStatus(startedText());
        showProgress(info);
        break;
    case FileTaskSign::TaskProgress:
        showProgress(info);
        break;
    case FileTaskSign::TaskFinished:
        showFinished(info);
        setRunning(false);
        hideProgress();
        break;
    case FileTaskSign::ItemStarted:
    case FileTaskSign::ItemFinished:
    case FileTaskSign::ItemNote:
        showItem(info);
        break;
    default:
        break;
    }
}

void TaskForm::startJob()
{
    // Refused input returns before anything is saved or stopped.
    const Outcome ready = checkInput();
    if (!ready) {
        inform(ready.message());
        return;
    }
    // newTask copies the saved record into the job, so saving later would run it with the old
    // settings.
    storeSettings();
    // The finished job goes before the new one is made.
    stopTask();
    m_tasks.start(newTask(), this, &TaskForm::slot_task);
    setRunning(true);
}

void TaskForm::stopJob()
{
    stopTask();
    setRunning(false);
}

// The configuration keeps the window last used with its settings.
void TaskForm::storeSettings()
{
    XCfg::instance()->form = m_name;
    saveSettings();
}

void TaskForm::stopTask()
{
    m_tasks.stop();
    hideProgress();
}

void TaskForm::setRunning(bool running)
{
    // Enabled before the focus moves, as a disabled button cannot take it.
    m_stop->setEnabled(running);
    for (QAbstractButton *start : std::as_const(m_starts))
        start->setEnabled(!running);
    // Not an input box: one key press there would replace its text.
    if (running)
        m_stop->setFocus();
    showRunning(running);
}

void TaskForm::showRunning(bool)
{
}

void TaskForm::inform(const QString &text)
{
    noticebox::inform(this, tr("提示"), text, tr("确定"));
}

void TaskForm::closeEvent(QCloseEvent *event)
{
    saveWindowLayout(this, m_name);
    // Closing saves without checkInput, so unfinished input is kept too.
    storeSettings();
    stopJob();
    event->accept();
}

bool TaskForm::takesDrops() const
{
    return true;
}

void TaskForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (DroppedFiles::offersUrls(event->mimeData()) && takesDrops())
        event->acceptProposedAction();
}

void TaskForm::dropEvent(QDropEvent *event)
{
    // Asked again, since the answer can change between the enter and the drop.
    if (!takesDrops())
        return;
    const DroppedFiles dropped = DroppedFiles::from(event->mimeData());
    event->acceptProposedAction();
    const Outcome taken = takeDrop(dropped);
    if (!taken)
        inform(taken.message());
}
