#pragma once

#include "split/splitpaths.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <vector>

class FileTaskSign;

// The parts a split has finished, as rows of path, size and state. A split may
// write hundreds of thousands, so a row is a few numbers: its path is worked
// out from the part number and the naming rule when it is shown, and only a
// name off the rule, a failure text or a preview's first line is kept as text.
// Parts come in through addPart and become rows in one insertion at publish().
class PartListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { PathColumn, SizeColumn, StateColumn, ColumnCount };

    explicit PartListModel(QObject *parent = nullptr);
    ~PartListModel() override;

    // The folder and input file of the parts to come, as the split job names them.
    void setNaming(const QString &dir, const QString &file, int digits = DefaultPartDigits);
    // Keeps the part of an ItemFinished record; it is a row after the next publish().
    void addPart(const FileTaskSign &info);
    // Parts kept that are not rows yet.
    qsizetype pendingCount() const { return qsizetype(m_parts.size()) - m_shown; }
    void publish();
    // Marks part `number` (from 1) with a finding to check; a row shows it in its tip.
    void markPart(qint64 number, const QString &finding);

    void clear();
    // The part's path as the job gave it.
    QString path(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool moveRows(const QModelIndex &sourceParent, int sourceRow, int count, const QModelIndex &destinationParent,
                  int destinationChild) override;

private:
    enum State : quint8 { Done, Failed, Preview };
    // A stretch of m_texts.
    struct Span
    {
        qsizetype at = 0;
        qsizetype size = 0;
    };
    struct Part
    {
        qint64 bytes = 0;
        qint64 chars = 0; // of a preview
        qint32 number = 0; // > 0: the path is the naming rule's path of this number
        qint32 name = -1; // else the index of its span: the file name in the folder, or the whole path
        qint32 note = -1; // span of the failure text or the preview's first line
        qint32 finding = -1; // span of the findings about it, a line each
        State state = Done;
        bool wholePath = false; // the name span is a whole path, not in the folder
        bool longerLine = false; // the preview's first line goes on
    };

    qint32 keepText(const QString &text);
    QString textOf(qint32 span) const;
    QString stateText(const Part &part) const;
    QString stateTip(const Part &part) const;

    std::vector<Part> m_parts;
    qsizetype m_shown = 0; // rows: the first m_shown parts
    QString m_dir;
    PartPaths m_paths;
    qint64 m_lastNumber = 0; // parts come in the order of their numbers
    QString m_texts;
    std::vector<Span> m_spans;
};
