#pragma once

#include <QMainWindow>

class QAction;
class QMenu;
class QProgressBar;
class FileTaskSign;
class XClickLabel;

// Frame shared by the split and join windows: the two menus and the clickable
// status label. Opens further windows through the virtual createForm.
class MainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainForm(QWidget *parent = nullptr);
    ~MainForm() override;

    virtual MainForm *createForm(const QString &name);

    void buildFrame();
    // The status text; the reason behind a failure, where there is one, is
    // the label's tooltip (the text keeps its words and its width).
    void showStatus(const QString &text, const QString &reason = QString());
    XClickLabel *statusLabel() const { return m_statusLabel; }

    // The bar beside the status label: shown while a job runs, with the share
    // of the input read, the speed and the time left of its last TaskProgress
    // record (a TaskStarted record shows it empty); hidden when idle.
    void showProgress(const FileTaskSign &info);
    void hideProgress();
    QProgressBar *progressBar() const { return m_progressBar; }

public Q_SLOTS:
    void slot_atFileSplit();
    void slot_atFileJoin();
    void slot_atExit();
    void slot_atLog();
    void slot_atAbout();

private:
    QMenu *m_funcMenu = nullptr;
    QAction *m_splitAction = nullptr;
    QAction *m_joinAction = nullptr;
    QAction *m_exitAction = nullptr;
    QMenu *m_helpMenu = nullptr;
    QAction *m_logAction = nullptr;
    QAction *m_aboutAction = nullptr;
    XClickLabel *m_statusLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
};
