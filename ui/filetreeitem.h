#pragma once

#include <QFileInfo>
#include <QTreeWidgetItem>

// One row of a file list: path, size in bytes and the job's state for the file;
// in the join window also the encoding the input is read with.
class FileTreeItem : public QTreeWidgetItem
{
public:
    static constexpr int StateColumn = 2;
    static constexpr int EncodingColumn = 3;
    // Where the encoding column keeps the row's own choice.
    static constexpr int ChosenRole = Qt::UserRole;

    FileTreeItem();
    ~FileTreeItem() override;

    void setFile(const QFileInfo &fi);
    // The state column; its tooltip holds the whole text, which the column may cut.
    void setState(int kind, int code, const QString &message);
    void clearState();

    // The encoding the user chose for this input alone; empty: the join decides.
    QString chosenEncoding() const;
    void setChosenEncoding(const QString &name);
    // The encoding column and, in every other column but the state's, its tooltip.
    void showEncoding(const QString &text, const QString &tip);

    QFileInfo fileInfo;
};
