#pragma once

#include "ui/taskform.h"
#include "settings/xcfgtextsplit.h"
#include "ui/formfields.h"
#include "split/splitoptions.h"

#include <array>
#include <memory>

class QAbstractButton;
class QAction;
class QComboBox;
class QMenu;

namespace Ui {
class TextSplitForm;
}

// The split window: one input file, one output directory, five ways of cutting,
// and the list of part files the running job has finished.
class TextSplitForm : public TaskForm
{
    Q_OBJECT
public:
    explicit TextSplitForm(QWidget *parent = nullptr);
    ~TextSplitForm() override;

public Q_SLOTS:
    void slot_sel_sep_str(QAction *action);
    void slot_sel_sep_regex(QAction *action);
    void slot_split_way_clicked();

private Q_SLOTS:
    void on_btStartSplit_clicked();
    void on_btPreviewSplit_clicked();
    void on_btStopSplit_clicked();
    void on_btSelFile_clicked();
    void on_btSelPath_clicked();
    void on_btChapters_clicked();

private:
    void connectWays();
    void connectPacking();
    void buildHistoryMenus();
    void bindFields();
    void loadSettings() override;
    void saveSettings() override;
    void loadOptions() override;
    SplitOptions chosenOptions() const;

    // The input: checked before a start, also taken from a drop.
    Outcome checkInput() const override;
    void setInputFile(const QString &file);
    Outcome takeDrop(const DroppedFiles &dropped) override;

    // The job and its records.
    FileTask *newTask() override;
    QString startedText() const override;
    void showFinished(const FileTaskSign &info) override;
    void showItem(const FileTaskSign &info) override;
    void showRunning(bool running) override;

    // The way buttons in the order of their SplitWayChoice values, SplitByPartNum first.
    std::array<QAbstractButton *, 5> ways() const;

    std::unique_ptr<Ui::TextSplitForm> ui;
    QComboBox *m_encoding = nullptr; // "编码：" beside the input
    QComboBox *m_outputEncoding = nullptr; // "输出编码：" beside it
    QMenu *m_sepStrMenu = nullptr;
    QMenu *m_sepRegexMenu = nullptr;
    bool m_previewing = false; // the current job measures, and writes nothing
    qint64 m_findings = 0;     // notes of the chapter audit about the current job's parts
    QString m_findingsMore;    // its note about the whole text: those it did not name
    FormFields<XCfgTextSplit> m_fields;
};
