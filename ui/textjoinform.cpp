#include "ui/textjoinform.h"
#include "ui_textjoinform.h"

#include "join/fileidentity.h"
#include "join/splitmanifest.h"
#include "join/textjointask.h"
#include "settings/xcfg.h"
#include "tasks/inputfiles.h"
#include "ui/droppedfiles.h"
#include "ui/encodingchoice.h"
#include "ui/filedialogs.h"
#include "ui/filetreeitem.h"
#include "ui/joinencodingcolumn.h"
#include "ui/pathhelpers.h"
#include "ui/windowstore.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QSpinBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QFileInfo>
#include <QSet>
#include <QTextEdit>

#include <algorithm>

namespace {

XCfgTextJoin &record()
{
    return XCfg::instance()->join;
}

}

TextJoinForm::TextJoinForm(QWidget *parent)
    : TaskForm(QStringLiteral("TextJoinForm"), parent), ui(new Ui::TextJoinForm)
{
    ui->setupUi(this);
    addEncodingRow();

    connect(ui->cbPartHeadAddText, &QAbstractButton::toggled, ui->tePartHeadText, &QWidget::setEnabled);
    connect(ui->cbPartTailAddText, &QAbstractButton::toggled, ui->tePartTailText, &QWidget::setEnabled);
    connect(ui->cbFileHeadAddText, &QAbstractButton::toggled, ui->teFileHeadText, &QWidget::setEnabled);
    connect(ui->cbFileTailAddText, &QAbstractButton::toggled, ui->teFileTailText, &QWidget::setEnabled);
    connect(ui->cbSkipLines, &QAbstractButton::toggled, ui->sbSkipLines, &QWidget::setEnabled);
    addSortByName();
    m_encodingColumn = new JoinEncodingColumn(ui->twFiles, m_encoding);

    bindFields();
    setJobButtons(ui->btStopJoin, {ui->btStartJoin});
    finishSetUp(ui->twFiles, {ui->tePartHeadText, ui->tePartTailText, ui->teFileHeadText, ui->teFileTailText});
    // Beside the 400 of the paths, room for the encoding column: the size
    // column as wide as its header, the state's a half more for "开始...".
    QHeaderView *header = ui->twFiles->header();
    header->resizeSection(1, header->sectionSizeHint(1));
    header->resizeSection(FileTreeItem::StateColumn, header->sectionSizeHint(FileTreeItem::StateColumn) * 3 / 2);
}

TextJoinForm::~TextJoinForm() = default;

void TextJoinForm::addSortByName()
{
    // Parts of a split come back in order, whatever order they were added in.
    auto *sortByName = new QAction(tr("按名称排序"), this);
    sortByName->setStatusTip(sortByName->text());
    connect(sortByName, &QAction::triggered, ui->twFiles, &XFileListWidget::slot_atSortByName);
    ui->twFiles->rowMenu()->addSeparator();
    ui->twFiles->rowMenu()->addAction(sortByName);
}

// Options that ./textsplit.cfg does not hold live in the per-user store beside
// the window's geometry, and are stored as soon as they change.
void TextJoinForm::loadOptions()
{
    keepInStore(ui->cbEnsureNewline, QStringLiteral("TextJoinForm/EnsureNewline"));
    keepInStore(ui->cbSkipLines, QStringLiteral("TextJoinForm/SkipLines"));
    keepInStore(ui->sbSkipLines, QStringLiteral("TextJoinForm/SkipLinesCount"));
}

QString TextJoinForm::startedText() const
{
    return tr("开始合并...");
}

void TextJoinForm::showFinished(const FileTaskSign &info)
{
    if (info.code < 0)
        showStatus(tr("错误：") + info.message, info.reason);
    else
        showStatus(tr("完成合并。"));
}

void TextJoinForm::showItem(const FileTaskSign &info)
{
    // The list is locked while the job runs, so its rows are still the ones
    // the job was given.
    if (!info.item)
        return;
    info.item->setState(int(info.kind), info.code, info.message);
    if (info.kind == FileTaskSign::ItemStarted)
        ui->twFiles->followRow(info.item);
    showInputEncoding(info);
}

// The choice goes above the list: the list moves into a column under it.
void TextJoinForm::addEncodingRow()
{
    auto *grid = qobject_cast<QGridLayout *>(ui->centralwidget->layout());
    if (!grid)
        return;
    auto *row = new QHBoxLayout();
    m_encoding = addEncodingChoice(this, row, QStringLiteral("TextJoinForm/Encoding"));
    row->addStretch(1);
    auto *column = new QVBoxLayout();
    grid->removeWidget(ui->twFiles);
    column->addLayout(row);
    column->addWidget(ui->twFiles);
    grid->addLayout(column, 0, 0);
}

// Each row tells the encoding its input was read with, and a finished row
// whose text may be garbled says why.
void TextJoinForm::showInputEncoding(const FileTaskSign &info)
{
    if (info.encoding.isEmpty())
        return;
    QString tip = QStringLiteral("编码：") + info.encoding;
    if (!info.warning.isEmpty())
        tip += QLatin1Char('\n') + info.warning;
    if (info.code < 0 && !info.reason.isEmpty())
        tip += QLatin1Char('\n') + info.reason;
    info.item->setText(FileTreeItem::EncodingColumn, info.encoding);
    for (int column = 0; column < info.item->columnCount(); ++column)
        info.item->setToolTip(column, tip);
    if (info.kind == FileTaskSign::ItemFinished && info.code >= 0 && !info.warning.isEmpty()) {
        info.item->setText(2, QStringLiteral("完成，但") + info.warning);
        info.item->setForeground(2, QBrush(QColor(0xB0, 0x60, 0x00)));
    }
}

void TextJoinForm::on_btStartJoin_clicked()
{
    startJob();
}

Outcome TextJoinForm::checkInput() const
{
    if (ui->leEntireFile->text().trimmed().isEmpty())
        return Outcome::failure(tr("请选择合并后的新文件！"));
    if (ui->twFiles->topLevelItemCount() == 0)
        return Outcome::failure(tr("请添加要合并的！"));
    // Writing the join over one of its inputs would lose that input.
    if (outputIsAnInput())
        return Outcome::failure(tr("合并后的新文件不能是要合并的文件之一！"));
    if (hasNonRegularInput())
        return Outcome::failure(tr("要合并的文件中有不是普通文件的（目录、设备、管道或套接字）！"));
    return Outcome::success();
}

void TextJoinForm::on_btStopJoin_clicked()
{
    stopJob();
}

void TextJoinForm::on_btSelEntireFile_clicked()
{
    const QString file = toNative(filedialogs::saveFileName(
        this, tr("请选择合并后的新文件"), dirOf(record().EntireFile)));
    if (!file.isEmpty())
        ui->leEntireFile->setText(file);
}

void TextJoinForm::on_btAddFile_clicked()
{
    const QStringList files = filedialogs::openFileNames(
        this, tr("请选择一个或多个要合并的文件"), dirOf(record().EntireFile), tr("所有文件 (*.*)"));
    ui->twFiles->clear();
    m_manifests.clear();
    const Outcome added = addInputs(files);
    if (!added)
        inform(added.message());
}

// A split's manifest stands for its parts, in its order, each read with the
// encoding the split wrote it in. A manifest that cannot be read adds nothing.
Outcome TextJoinForm::addInputs(const QStringList &files)
{
    Outcome added = Outcome::success();
    for (const QString &file : files) {
        if (!isSplitManifest(file)) {
            addInput(file, QString());
            continue;
        }
        const Valued<SplitManifest> manifest = readSplitManifest(file);
        if (!manifest) {
            added = manifest.outcome();
            continue;
        }
        m_manifests.append(manifest.value());
        for (const QString &part : manifest.value().partPaths())
            addInput(part, manifest.value().partEncoding);
    }
    return added;
}

void TextJoinForm::addInput(const QString &file, const QString &encoding)
{
    auto *row = new FileTreeItem();
    row->setFile(QFileInfo(toNative(file)));
    row->setChosenEncoding(encoding);
    // Only the encoding column has an editor.
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    ui->twFiles->addTopLevelItem(row);
}

// Not while a job runs on the rows.
bool TextJoinForm::takesDrops() const
{
    return ui->btAddFile->isEnabled();
}

// Files dropped on the list follow its rows in the order given; the add button
// still replaces the list.
Outcome TextJoinForm::takeDrop(const DroppedFiles &dropped)
{
    const Outcome added = addInputs(dropped.files);
    if (dropped.refused)
        return Outcome::failure(tr("只能拖入文件，文件夹和其他内容未加入！"));
    return added;
}

void TextJoinForm::bindFields()
{
    using Record = XCfgTextJoin;
    m_fields.bind(ui->leEntireFile, &Record::EntireFile)
        .bindAddedText(ui->cbPartHeadAddText, &Record::PartHeadAddText, ui->tePartHeadText, &Record::PartHeadText)
        .bindAddedText(ui->cbPartTailAddText, &Record::PartTailAddText, ui->tePartTailText, &Record::PartTailText)
        .bindAddedText(ui->cbFileHeadAddText, &Record::FileHeadAddText, ui->teFileHeadText, &Record::FileHeadText)
        .bindAddedText(ui->cbFileTailAddText, &Record::FileTailAddText, ui->teFileTailText, &Record::FileTailText);
}

void TextJoinForm::loadSettings()
{
    record().normalizePaths();
    m_fields.load(record());
}

void TextJoinForm::saveSettings()
{
    m_fields.save(record());
    record().normalizePaths();
}

FileTask *TextJoinForm::newTask()
{
    auto *task = new TextJoinTask();
    task->settings = record();
    task->inputEncoding = chosenEncoding(m_encoding);
    task->inputEncodings = m_encodingColumn->chosenPerPath();
    task->manifest = listedManifest();
    task->options.ensureNewline = ui->cbEnsureNewline->isChecked();
    task->options.skipLines = ui->cbSkipLines->isChecked() ? ui->sbSkipLines->value() : 0;
    for (int i = 0; i < ui->twFiles->topLevelItemCount(); ++i) {
        auto *row = dynamic_cast<FileTreeItem *>(ui->twFiles->topLevelItem(i));
        if (row) {
            // A state left from the last run would pass for this one's.
            row->clearState();
            task->items.append(FileTaskItem{row, row->fileInfo.absoluteFilePath()});
        }
    }
    ui->twFiles->followRow(nullptr);
    return task;
}

// The job checks one manifest's parts before it writes: the first added whose
// parts are all still listed.
SplitManifest TextJoinForm::listedManifest() const
{
    QSet<QString> listed;
    for (int i = 0; i < ui->twFiles->topLevelItemCount(); ++i) {
        if (const auto *row = dynamic_cast<const FileTreeItem *>(ui->twFiles->topLevelItem(i)))
            listed.insert(row->fileInfo.absoluteFilePath());
    }
    for (const SplitManifest &manifest : m_manifests) {
        const QStringList parts = manifest.partPaths();
        if (std::all_of(parts.begin(), parts.end(), [&](const QString &part) { return listed.contains(part); }))
            return manifest;
    }
    return SplitManifest();
}

bool TextJoinForm::outputIsAnInput() const
{
    // The job opens the record's path, which is the text box in native spelling.
    const QString output = fileIdentity(toNative(ui->leEntireFile->text()));
    for (int i = 0; i < ui->twFiles->topLevelItemCount(); ++i) {
        const auto *row = dynamic_cast<const FileTreeItem *>(ui->twFiles->topLevelItem(i));
        if (row && fileIdentity(row->fileInfo.absoluteFilePath()) == output)
            return true;
    }
    return false;
}

bool TextJoinForm::hasNonRegularInput() const
{
    for (int i = 0; i < ui->twFiles->topLevelItemCount(); ++i) {
        const auto *row = dynamic_cast<const FileTreeItem *>(ui->twFiles->topLevelItem(i));
        if (row && isNonRegularFile(row->fileInfo.absoluteFilePath()))
            return true;
    }
    return false;
}

void TextJoinForm::showRunning(bool running)
{
    // While a job runs its records name these rows: no deleting, moving or
    // replacing them, but the list stays readable and scrollable.
    ui->twFiles->setContextMenuPolicy(running ? Qt::PreventContextMenu : Qt::DefaultContextMenu);
    ui->btAddFile->setEnabled(!running);
    m_encodingColumn->setLocked(running);
}
