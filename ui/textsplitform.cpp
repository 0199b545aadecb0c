#include "ui/textsplitform.h"
#include "ui_textsplitform.h"

#include "settings/splitchoices.h"
#include "settings/xcfg.h"
#include "split/chapterheading.h"
#include "split/splitpaths.h"
#include "split/splittexts.h"
#include "split/splitways.h"
#include "split/textsplittask.h"
#include "ui/droppedfiles.h"
#include "tasks/inputfiles.h"
#include "ui/encodingchoice.h"
#include "ui/filedialogs.h"
#include "ui/pathhelpers.h"
#include "ui/windowstore.h"
#include "ui/xencodinglabel.h"
#include "ui/xpartlistview.h"

#include <QAction>
#include <QCheckBox>
#include <QSpinBox>
#include <QFileInfo>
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

TextSplitForm::TextSplitForm(QWidget *parent)
    : TaskForm(QStringLiteral("TextSplitForm"), parent), ui(new Ui::TextSplitForm)
{
    ui->setupUi(this);
    m_encoding = addEncodingChoice(this, ui->lay1, QStringLiteral("TextSplitForm/Encoding"));
    // The input's row is full: the answer goes under the choice, in the output's row.
    auto *inputEncoding = new XEncodingLabel(this);
    ui->lay2->addWidget(inputEncoding);
    inputEncoding->follow(ui->leFile, m_encoding);
    m_outputEncoding = addOutputEncodingChoice(this, ui->lay1, QStringLiteral("TextSplitForm/OutputEncoding"));

    // The count is the most parts written: each takes the length divided by it, rounded up.
    const QString countTip = tr("最多分成 N 块：每块的长度为全文长度除以 N 后向上取整，"
                                "所以较短的文本可能分出少于 N 块。");
    ui->rbWithFileNum->setToolTip(countTip);
    ui->sbFileNum->setToolTip(countTip);

    connectWays();
    buildHistoryMenus();
    bindFields();
    setJobButtons(ui->btStopSplit, {ui->btStartSplit, ui->btPreviewSplit});
    finishSetUp(ui->twFiles, {ui->tePartHeadText, ui->tePartTailText});
}

TextSplitForm::~TextSplitForm() = default;

void TextSplitForm::connectWays()
{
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
            {ui->leSeparateRegex, ui->btSelSeparateRegex, ui->cbSeparateStringPlace, ui->btChapters});
    enables(ui->rbWithSeparateString, {ui->cbNameFromMatch});
    enables(ui->rbWithSeparateRegex, {ui->cbNameFromMatch});
    connectPacking();
    enables(ui->cbRepeatHeader, {ui->sbRepeatHeader});
    enables(ui->cbPartHeadAddText, {ui->tePartHeadText});
    // Each item carries the place it stands for, which is what the settings keep.
    ui->cbSeparateStringPlace->addItem(tr("分割字符串放在上块"), SeparatorInUpperPart);
    ui->cbSeparateStringPlace->addItem(tr("分割字符串放在下块"), SeparatorInLowerPart);
    ui->cbSeparateStringPlace->addItem(tr("分割字符串不保存"), SeparatorDropped);
    enables(ui->cbPartTailAddText, {ui->tePartTailText});

    for (QAbstractButton *way : ways())
        connect(way, &QAbstractButton::clicked, this, &TextSplitForm::slot_split_way_clicked);
}

// The separator ways' parts packed, by count or by size: one or the other.
void TextSplitForm::connectPacking()
{
    for (QAbstractButton *way : {ui->rbWithSeparateString, ui->rbWithSeparateRegex}) {
        connect(way, &QAbstractButton::toggled, ui->cbChaptersPerPart, &QWidget::setEnabled);
        connect(way, &QAbstractButton::toggled, ui->cbPackSize, &QWidget::setEnabled);
    }
    connect(ui->cbChaptersPerPart, &QAbstractButton::toggled, ui->sbChaptersPerPart, &QWidget::setEnabled);
    connect(ui->cbPackSize, &QAbstractButton::toggled, ui->lePackSize, &QWidget::setEnabled);
    connect(ui->cbChaptersPerPart, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            ui->cbPackSize->setChecked(false);
    });
    connect(ui->cbPackSize, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            ui->cbChaptersPerPart->setChecked(false);
    });
    const QString countTip = tr("每块放入 N 个完整章节（分割出的段落），第一个标题之前的内容随第一块。");
    ui->cbChaptersPerPart->setToolTip(countTip);
    ui->sbChaptersPerPart->setToolTip(countTip);
    const QString sizeTip = tr("每块放入不超过该字符数的完整章节，单位同按大小分割；超长的章节单独成块，不会被切开。");
    ui->cbPackSize->setToolTip(sizeTip);
    ui->lePackSize->setToolTip(sizeTip);
}

void TextSplitForm::buildHistoryMenus()
{
    m_sepStrMenu = new QMenu(this);
    m_sepRegexMenu = new QMenu(this);
    fillHistoryMenu(m_sepStrMenu, record().SepStrHis);
    fillHistoryMenu(m_sepRegexMenu, record().SepRegexHis);
    ui->btSelSeparateString->setMenu(m_sepStrMenu);
    ui->btSelSeparateRegex->setMenu(m_sepRegexMenu);
    connect(m_sepStrMenu, &QMenu::triggered, this, &TextSplitForm::slot_sel_sep_str);
    connect(m_sepRegexMenu, &QMenu::triggered, this, &TextSplitForm::slot_sel_sep_regex);
}

std::array<QAbstractButton *, 5> TextSplitForm::ways() const
{
    return {ui->rbWithFileNum, ui->rbWithFileSize, ui->rbWithFileLine, ui->rbWithSeparateString,
            ui->rbWithSeparateRegex};
}

QString TextSplitForm::startedText() const
{
    return m_previewing ? tr("开始分割预览...") : tr("开始文件分割...");
}

void TextSplitForm::showFinished(const FileTaskSign &info)
{
    ui->twFiles->showParts();
    // The chapter audit's findings, each on a marked row.
    QString findings = m_findings > 0 ? tr("章节检查发现 %1 处问题，见标记的行。").arg(m_findings) : QString();
    if (!m_findingsMore.isEmpty())
        findings += m_findingsMore + tr("。");
    if (info.code != 0)
        showStatus(tr("文件分割错误：") + info.message, info.reason);
    else if (m_previewing)
        showStatus(tr("完成分割预览：%1 个块文件，未写入任何文件。").arg(ui->twFiles->model()->rowCount()) + findings);
    else
        showStatus(tr("完成文件分割.") + findings);
}

void TextSplitForm::showItem(const FileTaskSign &info)
{
    if (info.kind == FileTaskSign::ItemFinished)
        ui->twFiles->addPart(info);
    if (info.kind == FileTaskSign::ItemNote && info.itemNumber < 1) {
        m_findingsMore = info.warning;
    } else if (info.kind == FileTaskSign::ItemNote) {
        ++m_findings;
        ui->twFiles->markPart(info.itemNumber, info.warning);
    }
}

// The parts received before a stop are listed; later records are dropped.
void TextSplitForm::showRunning(bool running)
{
    if (!running)
        ui->twFiles->showParts();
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

// A heading opens its chapter, so the part takes it: the lower place.
void TextSplitForm::on_btChapters_clicked()
{
    ui->leSeparateRegex->setText(chapterheading::expression());
    ui->cbSeparateStringPlace->setCurrentIndex(ui->cbSeparateStringPlace->findData(SeparatorInLowerPart));
}

void TextSplitForm::slot_split_way_clicked()
{
    // Runs after the toggles of the same click, so it has the last word.
    ui->btSelSeparateString->setEnabled(ui->rbWithSeparateString->isChecked()
                                        && !m_sepStrMenu->actions().isEmpty());
    ui->btSelSeparateRegex->setEnabled(ui->rbWithSeparateRegex->isChecked()
                                       && !m_sepRegexMenu->actions().isEmpty());
}

// No job runs while the start buttons can be clicked, so the flag changes for
// the next job only.
void TextSplitForm::on_btStartSplit_clicked()
{
    m_previewing = false;
    startJob();
}

// The same job as Start with a measuring sink: the rows of the parts that Start
// would write, and nothing on disk.
void TextSplitForm::on_btPreviewSplit_clicked()
{
    m_previewing = true;
    startJob();
}

Outcome TextSplitForm::checkInput() const
{
    if (!QFileInfo::exists(ui->leFile->text()))
        return Outcome::failure(tr("要分割的文件不存在！"));
    if (isNonRegularFile(ui->leFile->text()))
        return Outcome::failure(tr("要分割的文件不是普通文件（目录、设备、管道或套接字）！"));
    // A typo in a size could write a part per character: refused before any part.
    if (ui->rbWithFileSize->isChecked() && parseSizeText(ui->cbFileSize->currentText()) < 1)
        return Outcome::failure(splittexts::badPartSize());
    const bool separatorWay = ui->rbWithSeparateString->isChecked() || ui->rbWithSeparateRegex->isChecked();
    if (separatorWay && ui->cbPackSize->isChecked() && parseSizeText(ui->lePackSize->text()) < 1)
        return Outcome::failure(splittexts::badPackSize());
    return Outcome::success();
}

void TextSplitForm::on_btStopSplit_clicked()
{
    stopJob();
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

// A dropped file becomes the input as if chosen in its dialog.
Outcome TextSplitForm::takeDrop(const DroppedFiles &dropped)
{
    if (dropped.refused || dropped.files.size() != 1)
        return Outcome::failure(tr("请拖入一个要分割的文件，不能拖入文件夹或其他内容！"));
    setInputFile(toNative(dropped.files.constFirst()));
    return Outcome::success();
}

// The way and the separator's place are numbers in the record, not widget values.
void TextSplitForm::bindFields()
{
    using Record = XCfgTextSplit;
    m_fields.bind(ui->leFile, &Record::File).bind(ui->lePath, &Record::Path);
    m_fields.bind(ui->sbFileNum, &Record::PartNum).bind(ui->cbFileSize, &Record::PartSize);
    m_fields.bind(ui->sbFileLine, &Record::PartLine);
    m_fields.bind(ui->leSeparateString, &Record::SeparateString).bind(ui->leSeparateRegex, &Record::SeparateRegex);
    m_fields.bind(ui->cbPartExpandLineEnd, &Record::PartExpandLineEnd)
        .bind(ui->cbIgnoreEmptyLine, &Record::IgnoreEmptyLine);
    m_fields.bindAddedText(ui->cbPartHeadAddText, &Record::PartHeadAddText, ui->tePartHeadText, &Record::PartHeadText)
        .bindAddedText(ui->cbPartTailAddText, &Record::PartTailAddText, ui->tePartTailText, &Record::PartTailText);
}

void TextSplitForm::loadSettings()
{
    XCfgTextSplit &cfg = record();
    cfg.normalizePaths();
    m_fields.load(cfg);
    // An exclusive group cannot be emptied: an unknown way keeps the way that is
    // checked now (way 1 at construction), and the next save stores that.
    if (isSplitWay(cfg.SplitWay))
        ways()[std::size_t(cfg.SplitWay - SplitByPartNum)]->setChecked(true);
    ui->cbSeparateStringPlace->setCurrentIndex(ui->cbSeparateStringPlace->findData(cfg.SeparateStringPlace));
    slot_split_way_clicked();
}

void TextSplitForm::saveSettings()
{
    XCfgTextSplit &cfg = record();
    m_fields.save(cfg);
    const std::array<QAbstractButton *, 5> buttons = ways();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i]->isChecked()) {
            cfg.SplitWay = SplitByPartNum + int(i);
            break;
        }
    }
    // An unknown place in the file leaves no item current: it is kept as -1, which the job refuses.
    const QVariant place = ui->cbSeparateStringPlace->currentData();
    cfg.SeparateStringPlace = place.isValid() ? place.toInt() : -1;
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
    keepInStore(ui->cbCsvRecords, QStringLiteral("TextSplitForm/CsvRecords"));
    keepInStore(ui->sbDigits, QStringLiteral("TextSplitForm/PartDigits"));
    keepInStore(ui->cbElideEmpty, QStringLiteral("TextSplitForm/ElideEmpty"));
    keepInStore(ui->cbManifest, QStringLiteral("TextSplitForm/Manifest"));
    keepInStore(ui->cbChaptersPerPart, QStringLiteral("TextSplitForm/ChaptersPerPart"));
    keepInStore(ui->sbChaptersPerPart, QStringLiteral("TextSplitForm/ChaptersPerPartCount"));
    keepInStore(ui->cbPackSize, QStringLiteral("TextSplitForm/PackSize"));
    keepInStore(ui->lePackSize, QStringLiteral("TextSplitForm/PackSizeText"));
}

SplitOptions TextSplitForm::chosenOptions() const
{
    SplitOptions options;
    options.repeatHeaderLines = ui->cbRepeatHeader->isChecked() ? ui->sbRepeatHeader->value() : 0;
    options.nameFromMatch = ui->cbNameFromMatch->isChecked();
    options.outputEncoding = chosenEncoding(m_outputEncoding);
    options.csvRecords = ui->cbCsvRecords->isChecked();
    options.partDigits = ui->sbDigits->value(); // 0, shown as "默认": the default
    options.elideEmpty = ui->cbElideEmpty->isChecked();
    options.manifest = ui->cbManifest->isChecked();
    options.chaptersPerPart = ui->cbChaptersPerPart->isChecked() ? ui->sbChaptersPerPart->value() : 0;
    options.packSize = ui->cbPackSize->isChecked() ? ui->lePackSize->text() : QString();
    // No widget: set in the store by hand, where a larger match must be allowed.
    const qint64 maxMatch = windowStore().value(QStringLiteral("TextSplitForm/MaxMatch"), options.maxMatch).toLongLong();
    if (maxMatch > 0)
        options.maxMatch = maxMatch;
    return options;
}

FileTask *TextSplitForm::newTask()
{
    auto *task = new TextSplitTask();
    task->settings = record();
    task->inputEncoding = chosenEncoding(m_encoding);
    task->options = chosenOptions();
    task->options.measureOnly = m_previewing;
    m_findings = 0;
    m_findingsMore.clear();
    ui->twFiles->startParts(task->settings.Path, task->settings.File,
                            task->options.partDigits > 0 ? task->options.partDigits : DefaultPartDigits);
    return task;
}
