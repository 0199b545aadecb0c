#include "ui/textjoinform.h"
#include "ui_textjoinform.h"

#include "ui/createform.h"
#include "join/fileidentity.h"
#include "join/textjointask.h"
#include "settings/xcfg.h"
#include "tasks/inputfiles.h"
#include "ui/droppedfiles.h"
#include "ui/encodingchoice.h"
#include "ui/filedialogs.h"
#include "ui/filetreeitem.h"
#include "ui/noticebox.h"
#include "ui/pathhelpers.h"
#include "ui/tabhabits.h"
#include "ui/windowstore.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QSpinBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QGridLayout>
#include <QFileInfo>
#include <QHeaderView>
#include <QTextEdit>

namespace {

XCfgTextJoin &record()
{
    return XCfg::instance()->join;
}

}

TextJoinForm::TextJoinForm(QWidget *parent) : MainForm(parent), ui(new Ui::TextJoinForm)
{
    ui->setupUi(this);
    buildFrame();
    addEncodingRow();

    ui->twFiles->setColumnWidth(0, 400);
    ui->twFiles->header()->setSectionsMovable(false);

    connect(ui->cbPartHeadAddText, &QAbstractButton::toggled, ui->tePartHeadText, &QWidget::setEnabled);
    connect(ui->cbPartTailAddText, &QAbstractButton::toggled, ui->tePartTailText, &QWidget::setEnabled);
    connect(ui->cbFileHeadAddText, &QAbstractButton::toggled, ui->teFileHeadText, &QWidget::setEnabled);
    connect(ui->cbFileTailAddText, &QAbstractButton::toggled, ui->teFileTailText, &QWidget::setEnabled);

    for (QTextEdit *edit : {ui->tePartHeadText, ui->tePartTailText, ui->teFileHeadText, ui->teFileTailText})
        letTabLeave(edit);
    setAcceptDrops(true);

    // Parts of a split come back in order, whatever order they were added in.
    auto *sortByName = new QAction(tr("按名称排序"), this);
    sortByName->setStatusTip(sortByName->text());
    connect(sortByName, &QAction::triggered, ui->twFiles, &XFileListWidget::slot_atSortByName);
    ui->twFiles->rowMenu()->addSeparator();
    ui->twFiles->rowMenu()->addAction(sortByName);
    connect(ui->cbSkipLines, &QAbstractButton::toggled, ui->sbSkipLines, &QWidget::setEnabled);

    restoreWindowState();
    loadSettings();
    loadOptions();
}

// Options that ./textsplit.cfg does not hold live in the per-user store beside
// the window's geometry, and are stored as soon as they change.
void TextJoinForm::loadOptions()
{
    keepInStore(ui->cbEnsureNewline, QStringLiteral("TextJoinForm/EnsureNewline"));
    keepInStore(ui->cbSkipLines, QStringLiteral("TextJoinForm/SkipLines"));
    keepInStore(ui->sbSkipLines, QStringLiteral("TextJoinForm/SkipLinesCount"));
}

TextJoinForm::~TextJoinForm() = default;

MainForm *TextJoinForm::createForm(const QString &name)
{
    return ::createForm(name);
}

void TextJoinForm::slot_task(FileTaskSign info)
{
    if (!m_tasks.accepts(info))
        return;
    switch (info.kind) {
    case FileTaskSign::TaskStarted:
        showStatus(tr("开始合并..."));
        showProgress(info);
        break;
    case FileTaskSign::TaskProgress:
        showProgress(info);
        break;
    case FileTaskSign::TaskFinished:
        if (info.code < 0)
            showStatus(tr("错误：") + info.message, info.reason);
        else
            showStatus(tr("完成合并。"));
        ui->btStopJoin->setEnabled(false);
        ui->btStartJoin->setEnabled(true);
        setListLocked(false);
        hideProgress();
        break;
    case FileTaskSign::ItemStarted:
    case FileTaskSign::ItemFinished:
        // The list is locked while the job runs, so its rows are still the ones
        // the job was given.
        if (info.item) {
            info.item->setState(int(info.kind), info.code, info.message);
            if (info.kind == FileTaskSign::ItemStarted)
                ui->twFiles->followRow(info.item);
            showInputEncoding(info);
        }
        break;
    default:
        break;
    }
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
    for (int column = 0; column < info.item->columnCount(); ++column)
        info.item->setToolTip(column, tip);
    if (info.kind == FileTaskSign::ItemFinished && info.code >= 0 && !info.warning.isEmpty()) {
        info.item->setText(2, QStringLiteral("完成，但") + info.warning);
        info.item->setForeground(2, QBrush(QColor(0xB0, 0x60, 0x00)));
    }
}

void TextJoinForm::on_btStartJoin_clicked()
{
    if (ui->leEntireFile->text().trimmed().isEmpty()) {
        noticebox::inform(this, tr("提示"), tr("请选择合并后的新文件！"), tr("确定"));
        return;
    }
    if (ui->twFiles->topLevelItemCount() == 0) {
        noticebox::inform(this, tr("提示"), tr("请添加要合并的！"), tr("确定"));
        return;
    }
    // Writing the join over one of its inputs would lose that input.
    if (outputIsAnInput()) {
        noticebox::inform(this, tr("提示"), tr("合并后的新文件不能是要合并的文件之一！"), tr("确定"));
        return;
    }
    if (hasNonRegularInput()) {
        noticebox::inform(this, tr("提示"), tr("要合并的文件中有不是普通文件的（目录、设备、管道或套接字）！"), tr("确定"));
        return;
    }
    saveSettings();
    startTask();
    ui->btStopJoin->setEnabled(true);
    ui->btStartJoin->setEnabled(false);
    ui->btStopJoin->setFocus();
}

void TextJoinForm::on_btStopJoin_clicked()
{
    stopTask();
    ui->btStopJoin->setEnabled(false);
    ui->btStartJoin->setEnabled(true);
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
    for (const QString &file : files) {
        auto *row = new FileTreeItem();
        row->setFile(QFileInfo(toNative(file)));
        ui->twFiles->addTopLevelItem(row);
    }
}

void TextJoinForm::closeEvent(QCloseEvent *event)
{
    saveWindowState();
    saveSettings();
    stopTask();
    event->accept();
}

void TextJoinForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (DroppedFiles::offersUrls(event->mimeData()) && ui->btAddFile->isEnabled())
        event->acceptProposedAction();
}

// Files dropped on the list follow its rows in the order given; the add button
// still replaces the list. Not while a job runs on the rows.
void TextJoinForm::dropEvent(QDropEvent *event)
{
    if (!ui->btAddFile->isEnabled())
        return;
    const DroppedFiles dropped = DroppedFiles::from(event->mimeData());
    event->acceptProposedAction();
    for (const QString &file : dropped.files) {
        auto *row = new FileTreeItem();
        row->setFile(QFileInfo(toNative(file)));
        ui->twFiles->addTopLevelItem(row);
    }
    if (dropped.refused)
        noticebox::inform(this, tr("提示"), tr("只能拖入文件，文件夹和其他内容未加入！"), tr("确定"));
}

void TextJoinForm::loadSettings()
{
    XCfgTextJoin &cfg = record();
    cfg.normalizePaths();
    ui->leEntireFile->setText(cfg.EntireFile);
    ui->cbPartHeadAddText->setChecked(cfg.PartHeadAddText);
    ui->tePartHeadText->setPlainText(cfg.PartHeadText);
    ui->cbPartTailAddText->setChecked(cfg.PartTailAddText);
    ui->tePartTailText->setPlainText(cfg.PartTailText);
    ui->cbFileHeadAddText->setChecked(cfg.FileHeadAddText);
    ui->teFileHeadText->setPlainText(cfg.FileHeadText);
    ui->cbFileTailAddText->setChecked(cfg.FileTailAddText);
    ui->teFileTailText->setPlainText(cfg.FileTailText);
}

void TextJoinForm::saveSettings()
{
    XCfg::instance()->form = QStringLiteral("TextJoinForm");
    XCfgTextJoin &cfg = record();
    cfg.EntireFile = ui->leEntireFile->text();
    cfg.PartHeadAddText = ui->cbPartHeadAddText->isChecked();
    cfg.PartHeadText = ui->tePartHeadText->toPlainText();
    cfg.PartTailAddText = ui->cbPartTailAddText->isChecked();
    cfg.PartTailText = ui->tePartTailText->toPlainText();
    cfg.FileHeadAddText = ui->cbFileHeadAddText->isChecked();
    cfg.FileHeadText = ui->teFileHeadText->toPlainText();
    cfg.FileTailAddText = ui->cbFileTailAddText->isChecked();
    cfg.FileTailText = ui->teFileTailText->toPlainText();
    cfg.normalizePaths();
}

void TextJoinForm::restoreWindowState()
{
    restoreWindowLayout(this, QStringLiteral("TextJoinForm"));
}

void TextJoinForm::saveWindowState()
{
    saveWindowLayout(this, QStringLiteral("TextJoinForm"));
}

void TextJoinForm::startTask()
{
    stopTask();
    auto *task = new TextJoinTask();
    task->settings = record();
    task->inputEncoding = chosenEncoding(m_encoding);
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
    m_tasks.start(task, this, &TextJoinForm::slot_task);
    setListLocked(true);
}

void TextJoinForm::stopTask()
{
    m_tasks.stop();
    setListLocked(false);
    hideProgress();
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

void TextJoinForm::setListLocked(bool locked)
{
    // While a job runs its records name these rows: no deleting, moving or
    // replacing them, but the list stays readable and scrollable.
    ui->twFiles->setContextMenuPolicy(locked ? Qt::PreventContextMenu : Qt::DefaultContextMenu);
    ui->btAddFile->setEnabled(!locked);
}
