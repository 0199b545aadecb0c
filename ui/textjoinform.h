#pragma once

#include "ui/taskform.h"
#include "settings/xcfgtextjoin.h"
#include "ui/formfields.h"
#include "join/splitmanifest.h"

#include <QList>

#include <memory>

class JoinEncodingColumn;
class QComboBox;

namespace Ui {
class TextJoinForm;
}

// The join window: an ordered list of inputs, one output file, texts around
// the whole output and around each input.
class TextJoinForm : public TaskForm
{
    Q_OBJECT
public:
    explicit TextJoinForm(QWidget *parent = nullptr);
    ~TextJoinForm() override;

private Q_SLOTS:
    void on_btStartJoin_clicked();
    void on_btStopJoin_clicked();
    void on_btSelEntireFile_clicked();
    void on_btAddFile_clicked();

private:
    void addEncodingRow();
    void addSortByName();
    void bindFields();
    void loadSettings() override;
    void saveSettings() override;
    void loadOptions() override;

    // The inputs: checked before a start, kept as they are while a job runs.
    Outcome checkInput() const override;
    bool outputIsAnInput() const;
    SplitManifest listedManifest() const;
    bool hasNonRegularInput() const;
    void showRunning(bool running) override;
    Outcome addInputs(const QStringList &files);
    void addInput(const QString &file, const QString &encoding);
    bool takesDrops() const override;
    Outcome takeDrop(const DroppedFiles &dropped) override;

    // The job and its records.
    FileTask *newTask() override;
    QString startedText() const override;
    void showFinished(const FileTaskSign &info) override;
    void showItem(const FileTaskSign &info) override;
    void showInputEncoding(const FileTaskSign &info);

    std::unique_ptr<Ui::TextJoinForm> ui;
    QComboBox *m_encoding = nullptr; // "编码：" above the list
    JoinEncodingColumn *m_encodingColumn = nullptr;
    // The manifests whose parts were added since the list was last replaced.
    QList<SplitManifest> m_manifests;
    FormFields<XCfgTextJoin> m_fields;
};
