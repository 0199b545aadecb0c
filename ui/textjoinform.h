#pragma once

#include "ui/taskform.h"

#include <memory>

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
    void loadSettings() override;
    void saveSettings() override;
    void loadOptions() override;
    Outcome checkInput() const override;
    FileTask *newTask() override;
    QString startedText() const override;
    void showFinished(const FileTaskSign &info) override;
    void showItem(const FileTaskSign &info) override;
    void showRunning(bool running) override;
    bool takesDrops() const override;
    Outcome takeDrop(const DroppedFiles &dropped) override;

    void addEncodingRow();
    void addSortByName();
    void addInputs(const QStringList &files);
    void showInputEncoding(const FileTaskSign &info);
    bool outputIsAnInput() const;
    bool hasNonRegularInput() const;

    std::unique_ptr<Ui::TextJoinForm> ui;
    QComboBox *m_encoding = nullptr; // "编码：" above the list
};
