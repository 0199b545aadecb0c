#include "ui/textsplitform.h"
#include "ui_textsplitform.h"

#include "ui/createform.h"
#include "settings/splitchoices.h"
#include "settings/xcfg.h"
#include "split/splittexts.h"
#include "split/splitways.h"
#include "split/textsplittask.h"
#include "tasks/inputfiles.h"
#include "ui/droppedfiles.h"
#include "ui/encodingchoice.h"
#include "ui/filedialogs.h"
#include "ui/noticebox.h"
#include "ui/pathhelpers.h"
#include "ui/tabhabits.h"
#include "ui/windowstore.h"
#include "ui/xpartlistview.h"

#include <QAction>
#include <QCheckBox>
#include <QSpinBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QTextEdit>

namespace {

constexpr int HistoryTextLength = 20;

// Long entries are shortened for the menu; choosing one gives back all of it.
void fillHistoryMenu(QMenu *menu, const QStringList &entries)
{
    for (const QString &entry : entries) {
        QAction *action = menu->addAction(entry.left(HistoryTextLength));
        action->setData(entry);
    }
}

XCfgTextSplit &record()
{
    return XCfg::instance()->split;
}

}

TextSplitForm::TextSplitForm(QWidget *parent) : MainForm(parent), ui(new Ui::TextSplitForm)
{
    ui->setupUi(this);
    buildFrame();
    m_encoding = addEncodingChoice(this, ui->lay1, QStringLiteral("TextSplitForm/Encoding"));

    // The count is the most parts written: each takes the length divided by it, rounded up.
    const QString countTip = tr("最多分成 N 块：每块的长度为全文长度除以 N 后向上取整，"
                                "所以较短的文本可能分出少于 N 块。");
    ui->rbWithFileNum->setToolTip(countTip);
    ui->sbFileNum->setToolTip(countTip);

    ui->twFiles->setColumnWidth(0, 400);
    ui->twFiles->header()->setSectionsMovable(false);

    // A target shared by two ways stays enabled when moving between them: the
    // button losing the check reports first.
    const auto enables = [](QAbstractButton *controller, std::initializer_list<QWidget *> targets) {
        for (QWidget *target : targets)
            connect(controller, &QAbstractButton::toggled, target, &QWidget::setEnabled);
    };
    enables(ui->rbWithFileNum, {ui->sbFileNum, ui->cbPartExpandLineEnd});
    enables(ui->rbWithFileSize, {ui->cbFileSize, ui->cbPartExpandLineEnd});
    enables(ui->rbWithFileLine, {ui->sbFileLine, ui->cbIgnoreEmptyLine});
    enables(ui->rbWithSeparateString,
            {ui->leSeparateString, ui->btSelSeparateString, ui->cbSeparateStringPlace});
    enables(ui->rbWithSeparateRegex,
            {ui->leSeparateRegex, ui->btSelSeparateRegex, ui->cbSeparateStringPlace});
    enables(ui->rbWithSeparateString, {ui->cbNameFromMatch});
    enables(ui->rbWithSeparateRegex, {ui->cbNameFromMatch});
    enables(ui->cbRepeatHeader, {ui->sbRepeatHeader});
    enables(ui->cbPartHeadAddText, {ui->tePartHeadText});
    // Each item carries the place it stands for, which is what the settings keep.
    ui->cbSeparateStringPlace->addItem(tr("分割字符串放在上块"), SeparatorInUpperPart);
    ui->cbSeparateStringPlace->addItem(tr("分割字符串放在下块"), SeparatorInLowerPart);
    ui->cbSeparateStringPlace->addItem(tr("分割字符串不保存"), SeparatorDropped);
    enables(ui->cbPartTailAddText, {ui->tePartTailText});

    for (QAbstractButton *way : ways())
        connect(way, &QAbstractButton::clicked, this, &TextSplitForm::slot_split_way_clicked);

    m_sepStrMenu = new QMenu(this);
    m_sepRegexMenu = new QMenu(this);
    fillHistoryMenu(m_sepStrMenu, record().SepStrHis);
    fillHistoryMenu(m_sepRegexMenu, record().SepRegexHis);
    ui->btSelSeparateString->setMenu(m_sepStrMenu);
    ui->btSelSeparateRegex->setMenu(m_sepRegexMenu);
    connect(m_sepStrMenu, &QMenu::triggered, this, &TextSplitForm::slot_sel_sep_str);
    connect(m_sepRegexMenu, &QMenu::triggered, this, &TextSplitForm::slot_sel_sep_regex);

    for (QTextEdit *edit : {ui->tePartHeadText, ui->tePartTailText})
        letTabLeave(edit);
    setAcceptDrops(true);

    restoreWindowState();
    loadSettings();
    loadOptions();
}

TextSplitForm::~TextSplitForm() = default;

std::array<QAbstractButton *, 5> TextSplitForm::ways() const
{
    return {ui->rbWithFileNum, ui->rbWithFileSize, ui->rbWithFileLine, ui->rbWithSeparateString,
            ui->rbWithSeparateRegex};
}

MainForm *TextSplitForm::createForm(const QString &name)
{
    return ::createForm(name);
}

void TextSplitForm::slot_task(FileTaskSign info)
{
    if (!m_tasks.accepts(info))
        return;
    switch (info.kind) {
    case FileTaskSign::TaskStarted:
        showStatus(m_previewing ? tr("开始分割预览...") : tr("开始文件分割..."));
        showProgress(info);
        break;
    case FileTaskSign::TaskProgress:
        showProgress(info);
        break;
    case FileTaskSign::TaskFinished:
        ui->twFiles->showParts();
        if (info.code != 0)
            showStatus(tr("文件分割错误：") + info.message, info.reason);
        else if (m_previewing)
            showStatus(tr("完成分割预览：%1 个块文件，未写入任何文件。").arg(ui->twFiles->model()->rowCount()));
        else
            showStatus(tr("完成文件分割."));
        setRunning(false);
        hideProgress();
        break;
    case FileTaskSign::ItemFinished:
        ui->twFiles->addPart(info);
        break;
    default:
        break;
    }
}

void TextSplitForm::slot_sel_sep_str(QAction *action)
{
    if (action)
        ui->leSeparateString->setText(action->data().toString());
}

void TextSplitForm::slot_sel_sep_regex(QAction *action)
{
    if (action)
        ui->leSeparateRegex->setText(action->data().toString());
}

void TextSplitForm::slot_split_way_clicked()
{
    // Runs after the toggles of the same click, so it has the last word.
    ui->btSelSeparateString->setEnabled(ui->rbWithSeparateString->isChecked()
                                        && !m_sepStrMenu->actions().isEmpty());
    ui->btSelSeparateRegex->setEnabled(ui->rbWithSeparateRegex->isChecked()
                                       && !m_sepRegexMenu->actions().isEmpty());
}

void TextSplitForm::on_btStartSplit_clicked()
{
    if (!checkInput())
        return;
    saveSettings();
    startTask();
    setRunning(true);
}

// The same job as Start with a measuring sink: the rows of the parts that Start
// would write, and nothing on disk.
void TextSplitForm::on_btPreviewSplit_clicked()
{
    if (!checkInput())
        return;
    saveSettings();
    startTask(true);
    setRunning(true);
}

bool TextSplitForm::checkInput()
{
    if (!QFileInfo::exists(ui->leFile->text())) {
        noticebox::inform(this, tr("提示"), tr("要分割的文件不存在！"), tr("确定"));
        return false;
    }
    if (isNonRegularFile(ui->leFile->text())) {
        noticebox::inform(this, tr("提示"), tr("要分割的文件不是普通文件（目录、设备、管道或套接字）！"), tr("确定"));
        return false;
    }
    // A typo in a size could write a part per character: refused before any part.
    if (ui->rbWithFileSize->isChecked() && parseSizeText(ui->cbFileSize->currentText()) < 1) {
        noticebox::inform(this, tr("提示"), splittexts::badPartSize(), tr("确定"));
        return false;
    }
    return true;
}

void TextSplitForm::setRunning(bool running)
{
    ui->btStopSplit->setEnabled(running);
    ui->btStartSplit->setEnabled(!running);
    ui->btPreviewSplit->setEnabled(!running);
    // Not the input path: one key press there would replace it.
    if (running)
        ui->btStopSplit->setFocus();
}

void TextSplitForm::on_btStopSplit_clicked()
{
    stopTask();
    setRunning(false);
}

void TextSplitForm::on_btSelFile_clicked()
{
    const QString file = toNative(filedialogs::openFileName(
        this, tr("请选择一个要分割的文件"), record().Path, tr("所有文件 (*.*)")));
    if (!file.isEmpty())
        setInputFile(file);
}

// The input and, beside it, the output folder, as the file dialog sets them.
void TextSplitForm::setInputFile(const QString &file)
{
    ui->leFile->setText(file);
    const QString dir = toNative(dirOf(file));
    ui->lePath->setText(dir);
    record().Path = dir;
}

void TextSplitForm::on_btSelPath_clicked()
{
    const QString dir = toNative(filedialogs::existingDirectory(
        this, tr("请选择文件保存的目录"), record().Path,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks));
    if (dir.isEmpty())
        return;
    ui->lePath->setText(dir);
    record().Path = dir;
}

void TextSplitForm::closeEvent(QCloseEvent *event)
{
    saveWindowState();
    saveSettings();
    stopTask();
    event->accept();
}

void TextSplitForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (DroppedFiles::offersUrls(event->mimeData()))
        event->acceptProposedAction();
}

// A dropped file becomes the input as if chosen in its dialog.
void TextSplitForm::dropEvent(QDropEvent *event)
{
    const DroppedFiles dropped = DroppedFiles::from(event->mimeData());
    event->acceptProposedAction();
    if (dropped.refused || dropped.files.size() != 1) {
        noticebox::inform(this, tr("提示"), tr("请拖入一个要分割的文件，不能拖入文件夹或其他内容！"), tr("确定"));
        return;
    }
    setInputFile(toNative(dropped.files.constFirst()));
}

void TextSplitForm::loadSettings()
{
    XCfgTextSplit &cfg = record();
    cfg.normalizePaths();
    ui->leFile->setText(cfg.File);
    ui->lePath->setText(cfg.Path);
    // An exclusive group cannot be emptied: an unknown way keeps the way that is
    // checked now (way 1 at construction), and the next save stores that.
    if (isSplitWay(cfg.SplitWay))
        ways()[std::size_t(cfg.SplitWay - SplitByPartNum)]->setChecked(true);
    ui->sbFileNum->setValue(cfg.PartNum);
    ui->cbFileSize->setCurrentText(cfg.PartSize);
    ui->sbFileLine->setValue(cfg.PartLine);
    ui->leSeparateString->setText(cfg.SeparateString);
    ui->leSeparateRegex->setText(cfg.SeparateRegex);
    ui->cbPartExpandLineEnd->setChecked(cfg.PartExpandLineEnd);
    ui->cbIgnoreEmptyLine->setChecked(cfg.IgnoreEmptyLine);
    ui->cbSeparateStringPlace->setCurrentIndex(ui->cbSeparateStringPlace->findData(cfg.SeparateStringPlace));
    ui->cbPartHeadAddText->setChecked(cfg.PartHeadAddText);
    ui->tePartHeadText->setPlainText(cfg.PartHeadText);
    ui->cbPartTailAddText->setChecked(cfg.PartTailAddText);
    ui->tePartTailText->setPlainText(cfg.PartTailText);
    slot_split_way_clicked();
}

void TextSplitForm::saveSettings()
{
    XCfg::instance()->form = QStringLiteral("TextSplitForm");
    XCfgTextSplit &cfg = record();
    cfg.File = ui->leFile->text();
    cfg.Path = ui->lePath->text();
    const std::array<QAbstractButton *, 5> buttons = ways();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i]->isChecked()) {
            cfg.SplitWay = SplitByPartNum + int(i);
            break;
        }
    }
    cfg.PartNum = ui->sbFileNum->value();
    cfg.PartSize = ui->cbFileSize->currentText();
    cfg.PartLine = ui->sbFileLine->value();
    cfg.SeparateString = ui->leSeparateString->text();
    cfg.SeparateRegex = ui->leSeparateRegex->text();
    cfg.PartExpandLineEnd = ui->cbPartExpandLineEnd->isChecked();
    cfg.IgnoreEmptyLine = ui->cbIgnoreEmptyLine->isChecked();
    // An unknown place in the file leaves no item current: it is kept as -1, which the job refuses.
    const QVariant place = ui->cbSeparateStringPlace->currentData();
    cfg.SeparateStringPlace = place.isValid() ? place.toInt() : -1;
    cfg.PartHeadAddText = ui->cbPartHeadAddText->isChecked();
    cfg.PartHeadText = ui->tePartHeadText->toPlainText();
    cfg.PartTailAddText = ui->cbPartTailAddText->isChecked();
    cfg.PartTailText = ui->tePartTailText->toPlainText();
    cfg.addSepStrHis(cfg.SeparateString);
    cfg.addSepRegexHis(cfg.SeparateRegex);
    cfg.normalizePaths();
}

// Options that ./textsplit.cfg does not hold live in the per-user store beside
// the window's geometry, and are stored as soon as they change.
void TextSplitForm::loadOptions()
{
    keepInStore(ui->cbRepeatHeader, QStringLiteral("TextSplitForm/RepeatHeader"));
    keepInStore(ui->sbRepeatHeader, QStringLiteral("TextSplitForm/RepeatHeaderLines"));
    keepInStore(ui->cbNameFromMatch, QStringLiteral("TextSplitForm/NameFromMatch"));
}

SplitOptions TextSplitForm::chosenOptions() const
{
    SplitOptions options;
    options.repeatHeaderLines = ui->cbRepeatHeader->isChecked() ? ui->sbRepeatHeader->value() : 0;
    options.nameFromMatch = ui->cbNameFromMatch->isChecked();
    // No widget: set in the store by hand, where a larger match must be allowed.
    const qint64 maxMatch = windowStore().value(QStringLiteral("TextSplitForm/MaxMatch"), options.maxMatch).toLongLong();
    if (maxMatch > 0)
        options.maxMatch = maxMatch;
    return options;
}

void TextSplitForm::restoreWindowState()
{
    restoreWindowLayout(this, QStringLiteral("TextSplitForm"));
}

void TextSplitForm::saveWindowState()
{
    saveWindowLayout(this, QStringLiteral("TextSplitForm"));
}

void TextSplitForm::startTask(bool preview)
{
    // The finished job goes before the new one is made.
    stopTask();
    auto *task = new TextSplitTask();
    task->settings = record();
    task->inputEncoding = chosenEncoding(m_encoding);
    task->options = chosenOptions();
    task->options.measureOnly = preview;
    m_previewing = preview;
    ui->twFiles->startParts(task->settings.Path, task->settings.File);
    m_tasks.start(task, this, &TextSplitForm::slot_task);
}

void TextSplitForm::stopTask()
{
    m_tasks.stop();
    // The parts received before the stop are listed; later records are dropped.
    ui->twFiles->showParts();
    hideProgress();
}
