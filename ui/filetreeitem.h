#pragma once

#include <QFileInfo>
#include <QTreeWidgetItem>

struct PartFigures;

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
    // A part that a preview measured and nothing wrote: its path, its size in
    // bytes, the state "预览" and, in the tooltip, its characters and first line.
    void setPreview(const QString &path, const PartFigures &figures);

    QFileInfo fileInfo;
};
