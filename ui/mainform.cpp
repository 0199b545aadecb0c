/*
 * Gives a tool window its frame: two menus and, in the status bar, a clickable label and a
 * progress bar. The constructor makes none of them; buildFrame does, so showProgress, hideProgress
 * and showStatus test their widget's pointer and leave it alone until then. The split and join
 * entries open windows through the virtual createForm, which a subclass overrides to supply them,
 * while log and about open their dialogs directly.
 */
#include "ui/mainform.h"

#include "tasks/filetasksign.h"
#include "tasks/logitems.h"
#include "tasks/progressfigures.h"
#include "ui/aboutmedlg.h"
#include "ui/xclicklabel.h"
#include "ui/xlogdialog.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>

MainForm::MainForm(QWidget *parent)
    : QMainWindow(parent)
{
}

MainForm::~MainForm() = default;

MainForm *MainForm::createForm(const QString &)
{
    // No window by default; the split and join slots test for null, so their entries then do
    // nothing.
    return nullptr;
}

void MainForm::buildFrame()
{
    auto makeAction = [this](const QString &text, void (MainForm::*slot)()) {
        auto *action = new QAction(text, this);
        action->setStatusTip(text);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_splitAction = makeAction(tr("文件分割"), &MainForm::slot_atFileSplit);
    m_joinAction = makeAction(tr("文件合并"), &MainForm::slot_atFileJoin);
    m_exitAction = makeAction(tr("退出"), &MainForm::slot_atExit);
    m_logAction = makeAction(tr("日志"), &MainForm::slot_atLog);
    m_aboutAction = makeAction(tr("关于"), &MainForm::slot_atAbout);

    m_funcMenu = menuBar()->addMenu(tr("功能"));
    m_funcMenu->addAction(m_splitAction);
    m_funcMenu->addAction(m_joinAction);
    m_funcMenu->addAction(m_exitAction);
    m_helpMenu = menuBar()->addMenu(tr("帮助"));
    m_helpMenu->addAction(m_logAction);
    m_helpMenu->addAction(m_aboutAction);

    // Permanent, so temporary status tips never hide it; the minimum width
    // keeps something to click while it is still empty.
    m_statusLabel = new XClickLabel(statusBar());
    m_statusLabel->setFrameStyle(QFrame::NoFrame | QFrame::Plain);
    m_statusLabel->setMinimumWidth(32);
    connect(m_statusLabel, &XClickLabel::sign_clicked, this, &MainForm::slot_atLog);
    statusBar()->addPermanentWidget(m_statusLabel, 0);

    m_progressBar = new QProgressBar(statusBar());
    m_progressBar->setRange(0, 100);
    m_progressBar->setMinimumWidth(320);
    // Capped from the label's own height, so that the status bar hardly grows when the bar
    // appears.
    m_progressBar->setMaximumHeight(m_statusLabel->sizeHint().height() + 4);
    statusBar()->addPermanentWidget(m_progressBar, 0);
    m_progressBar->hide();
}

void MainForm::showProgress(const FileTaskSign &info)
{
    if (!m_progressBar)
        return;
    // Any other kind, not just a start, puts the bar back to 0 and drops the speed and time left
    // by an earlier record.
    if (info.kind != FileTaskSign::TaskProgress) {
        m_progressBar->setValue(0);
        m_progressBar->setFormat(QStringLiteral("%p%"));
        m_progressBar->show();
        return;
    }
    const ProgressFigures figures = ProgressFigures::of(info);
    // QProgressBar replaces %p itself when it paints: at value 42 of 0 to 100 the text begins with
    // "42%".
    QString text = QStringLiteral("%p%  ") + figures.speedText();
    // A negative figure means no estimate, and the time is left out.
    if (figures.secondsLeft >= 0)
        text += QStringLiteral("  ") + tr("剩余 %1").arg(figures.timeLeftText());
    m_progressBar->setValue(figures.percent);
    m_progressBar->setFormat(text);
    m_progressBar->show();
}

void MainForm::hideProgress()
{
    if (m_progressBar)
        m_progressBar->hide();
}

void MainForm::showStatus(const QString &text, const QString &reason)
{
    logitems::info({logitems::quoted(text)});
    if (m_statusLabel) {
        m_statusLabel->setText(text);
        // Set even when the reason is empty, which clears the tooltip of an earlier failure.
        m_statusLabel->setToolTip(reason);
    }
}

void MainForm::slot_atFileSplit()
{
    if (MainForm *form = createForm(QStringLiteral("FileSplitForm"))) {
        // No pointer to the new window is kept here, so closing it has to free it.
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
    }
}

void MainForm::slot_atFileJoin()
{
    if (MainForm *form = createForm(QStringLiteral("FileJoinForm"))) {
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
    }
}

void MainForm::slot_atExit()
{
    close();
}

void MainForm::slot_atLog()
{
    // Without a parent the log is not tied to this window, and since show() returns at once it
    // lives on the heap until closed.
    auto *dialog = new XLogDialog(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void MainForm::slot_atAbout()
{
    AboutMeDlg dialog(this);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.exec();
}
