/*
 * Keeps a split's finished parts in little memory and shows them as table rows. setNaming comes
 * first, because addPart compares each target with the path the rule gives for the next number;
 * publish then turns the waiting parts into rows. Texts that must be kept are strung together in
 * m_texts, and a part holds only the index of its span, or -1 for none. Rows are the first m_shown
 * parts, so parts still waiting stay behind them, out of reach of removals and moves.
 */
#include "ui/partlistmodel.h"

#include "tasks/filetasksign.h"
#include "tasks/xtask.h"

#include <QBrush>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

PartListModel::PartListModel(QObject *parent) : QAbstractTableModel(parent) {}

PartListModel::~PartListModel() = default;

void PartListModel::setNaming(const QString &dir, const QString &file, int digits)
{
    m_dir = dir;
    m_paths = PartPaths(dir, file, digits);
    // Only this restarts the count; clear() does not. Parts kept by number take their path from
    // the rule now in force, so the ones of an earlier naming should be cleared.
    m_lastNumber = 0;
}

void PartListModel::addPart(const FileTaskSign &info)
{
    Part part;
    const qint64 number = ++m_lastNumber;
    // The count goes up for parts off the rule too, so the next one is still compared with its own
    // number. If the third target is the rule's path for 3, only the 3 is stored.
    if (number <= INT32_MAX && info.target == m_paths.path(number)) {
        part.number = qint32(number);
    } else {
        // A name with a title, or a path the rule did not give.
        const QString name = fileNameOf(info.target);
        // The name alone is enough when folder and name joined give the target back; otherwise
        // path() could not rebuild it.
        part.wholePath = joinPath(m_dir, name) != info.target;
        part.name = keepText(part.wholePath ? info.target : name);
    }
    // Tested before the code, so a record with figures set is a preview whatever its code.
    if (info.figures.isSet()) {
        part.state = Preview;
        part.chars = info.figures.chars;
        part.note = keepText(info.figures.firstLine);
        part.longerLine = info.figures.longerLine;
    } else if (info.code < 0) {
        part.state = Failed;
        part.note = keepText(info.code == XTask::RemovedCode ? tr("%1（未完成的块文件已删除）").arg(info.message)
                                                              : info.message);
    }
    if (info.figures.bytes >= 0) {
        part.bytes = info.figures.bytes;
    } else {
        // A part that failed wrote nothing that stays: what stands under its
        // name (the input itself, refused) is not its.
        part.bytes = 0;
    }
    m_parts.push_back(part);
}

void PartListModel::markPart(qint64 number, const QString &finding)
{
    if (number < 1 || number > qint64(m_parts.size()))
        return;
    // Part n is taken to be at index n - 1, which holds while the parts keep the order they were
    // added in.
    Part &part = m_parts.at(std::size_t(number - 1));
    // A span cannot grow in place, as other texts follow it. The joined findings become a new
    // span, and the old text stays unused until clear().
    part.finding = keepText(part.finding < 0 ? finding : textOf(part.finding) + QLatin1Char('\n') + finding);
    // A part still waiting has no row to repaint; its mark shows once it is published.
    if (number <= m_shown)
        Q_EMIT dataChanged(index(int(number - 1), 0), index(int(number - 1), ColumnCount - 1));
}

void PartListModel::publish()
{
    const qsizetype count = qsizetype(m_parts.size());
    if (count == m_shown)
        return;
    // The last row is inclusive: with 3 rows shown and 5 parts kept, rows 3 to 4 are inserted.
    // Equal counts would make an empty range, hence the return above.
    beginInsertRows(QModelIndex(), int(m_shown), int(count - 1));
    m_shown = count;
    endInsertRows();
}

void PartListModel::clear()
{
    beginResetModel();
    m_parts.clear();
    // Clearing a vector alone keeps its capacity, which is large after a big split.
    m_parts.shrink_to_fit();
    m_shown = 0;
    m_texts.clear();
    m_texts.squeeze();
    m_spans.clear();
    m_spans.shrink_to_fit();
    endResetModel();
}

QString PartListModel::path(int row) const
{
    const Part &part = m_parts.at(std::size_t(row));
    if (part.number > 0)
        return m_paths.path(part.number);
    const QString name = textOf(part.name);
    return part.wholePath ? name : joinPath(m_dir, name);
}

qint32 PartListModel::keepText(const QString &text)
{
    // Recorded before the text is appended, so the span starts at the old end: with 10 characters
    // held, a text of 4 gets at 10, size 4.
    m_spans.push_back(Span{m_texts.size(), text.size()});
    m_texts += text;
    return qint32(m_spans.size() - 1);
}

QString PartListModel::textOf(qint32 span) const
{
    if (span < 0)
        return QString();
    const Span &at = m_spans.at(std::size_t(span));
    return m_texts.mid(at.at, at.size);
}

int PartListModel::rowCount(const QModelIndex &parent) const
{
    // A table has no rows below a cell, so a valid parent has none.
    return parent.isValid() ? 0 : int(m_shown);
}

int PartListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString PartListModel::stateText(const Part &part) const
{
    switch (part.state) {
    case Done: return tr("完成");
    case Failed: return tr("错误：") + textOf(part.note);
    case Preview: return tr("预览");
    }
    return QString();
}

// The whole state, which the column may cut; a preview's figures.
QString PartListModel::stateTip(const Part &part) const
{
    if (part.state != Preview)
        return stateText(part);
    const QString line = textOf(part.note);
    // The line goes in last, so that a "%1" inside it is not taken for a placeholder.
    return tr("%1 字符，首行：%2").arg(part.chars).arg(part.longerLine ? line + QChar(0x2026) : line);
}

QVariant PartListModel::data(const QModelIndex &index, int role) const
{
    // Checked against m_shown, not the parts kept: those still waiting are not rows yet.
    if (!index.isValid() || index.row() >= m_shown)
        return QVariant();
    const Part &part = m_parts.at(std::size_t(index.row()));
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == PathColumn)
            return QDir::toNativeSeparators(QFileInfo(path(index.row())).absoluteFilePath());
        if (column == SizeColumn)
            return QString::number(part.bytes);
        return stateText(part);
    case Qt::ToolTipRole:
        // A finding goes first: it is why the row is marked.
        if (part.finding >= 0)
            return textOf(part.finding);
        if (column == PathColumn)
            return data(index, Qt::DisplayRole);
        return column == StateColumn ? QVariant(stateTip(part)) : QVariant();
    case Qt::BackgroundRole:
        return part.finding >= 0 ? QVariant(QBrush(QColor(255, 236, 179))) : QVariant();
    case Qt::ForegroundRole:
        if (column != StateColumn)
            return QVariant();
        // Red: it failed; grey: a file that does not exist yet.
        return QBrush(part.state == Failed ? Qt::red : part.state == Preview ? Qt::darkGray : Qt::black);
    default:
        return QVariant();
    }
}

QVariant PartListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case PathColumn: return tr("文件");
    case SizeColumn: return tr("大小（字节）");
    case StateColumn: return tr("状态");
    default: return QVariant();
    }
}

bool PartListModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_shown)
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    // The texts of removed parts stay in m_texts until clear(), since the other spans count on
    // their positions.
    m_parts.erase(m_parts.begin() + row, m_parts.begin() + row + count);
    m_shown -= count;
    endRemoveRows();
    return true;
}

bool PartListModel::moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                             const QModelIndex &destinationParent, int destinationChild)
{
    if (sourceParent.isValid() || destinationParent.isValid() || sourceRow < 0 || count <= 0
        || sourceRow + count > m_shown || destinationChild < 0 || destinationChild > m_shown)
        return false;
    // Qt refuses a destination within or right at the edges of the moved block, where nothing
    // would move.
    if (!beginMoveRows(sourceParent, sourceRow, sourceRow + count - 1, destinationParent, destinationChild))
        return false;
    const auto first = m_parts.begin() + sourceRow;
    const auto last = first + count;
    const auto to = m_parts.begin() + destinationChild;
    // The destination is the row to insert before, counted before the move. In A B C D, moving row
    // 0 to 3 gives B C A D, and moving row 3 to 1 gives A D B C.
    if (to < first)
        std::rotate(to, first, last);
    else
        std::rotate(first, last, to);
    endMoveRows();
    return true;
}
