#pragma once

#include <QFileInfo>
#include <QTreeWidgetItem>

// One row of a file list: path, size in bytes and the job's state for the file.
class FileTreeItem : public QTreeWidgetItem
{
public:
    FileTreeItem();
    ~FileTreeItem() override;

    void setFile(const QFileInfo &fi);
    // The state column; its tooltip holds the whole text, which the column may cut.
    void setState(int kind, int code, const QString &message);
    void clearState();

    QFileInfo fileInfo;
};
