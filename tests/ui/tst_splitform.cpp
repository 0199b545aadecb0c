/*
 * Drives the text splitting window from outside, by its named child widgets, stubbed dialogs and
 * the shared settings record, and checks what it shows, stores and writes. A typical case fills
 * record(), builds a form with newForm(), clicks a button, waits until a button the job switched
 * off is enabled again, then reads the list rows, the status text and the part files. The order
 * matters: a form takes its values from the record when it is built, so the record has to be set
 * first. Options that are not in the record live in a per-user QSettings group, which cases
 * relying on the defaults remove before they build a form.
 */
#include "oddfiles.h"
#include "formtest.h"

#include "settings/splitchoices.h"
#include "settings/xcfg.h"
#include "split/chapterheading.h"
#include "ui/partlistmodel.h"
#include "ui/pathhelpers.h"
#include "ui/textjoinform.h"
#include "ui/textsplitform.h"
#include "ui/xclicklabel.h"
#include "ui/xcombobox.h"
#include "ui/xencodinglabel.h"
#include "ui/xpartlistview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMimeData>
#include <QProgressBar>
#include <QUrl>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTextCodec>
#include <QTextEdit>

#include <functional>
#include <memory>

using formtest::DialogStub;
using formtest::NoticeCatcher;
using formtest::StatusLog;

namespace {

// The order is significant: checkedWay() turns a position into the stored way by adding 1, so
// rbWithFileLine at index 2 stands for way 3. A button inserted or moved here shifts the numbers
// the tables below compare with.
const QStringList WayButtons = {"rbWithFileNum", "rbWithFileSize", "rbWithFileLine",
                                "rbWithSeparateString", "rbWithSeparateRegex"};

// The widgets whose enabled state the way buttons and check boxes control.
const QStringList Controlled = {"sbFileNum", "cbFileSize", "sbFileLine", "leSeparateString",
                                "btSelSeparateString", "leSeparateRegex", "btSelSeparateRegex",
                                "cbPartExpandLineEnd", "cbIgnoreEmptyLine", "cbSeparateStringPlace",
                                "tePartHeadText", "tePartTailText", "btChapters"};

// Exact status texts of a run that succeeds. The start button is enabled again after a failure as
// well, so comparing with Finished is what tells the two endings apart.
const QString Started = QStringLiteral("开始文件分割...");
const QString Finished = QStringLiteral("完成文件分割.");

// Searches all descendants by object name and yields null when none has both the name and the type
// T. Many callers use the result without a check, so a widget renamed or given another class in
// the form has to be followed up here.
template<typename T>
T *child(QWidget *form, const QString &name)
{
    return form->findChild<T *>(name);
}

// The text of a list cell in the given role.
QString cell(const XPartListView *list, int row, int column, int role = Qt::DisplayRole)
{
    // Reading from the model instead of the view works for rows scrolled out of sight and for
    // forms that were not shown. A role without a value comes back as an empty string, because an
    // invalid QVariant converts to one.
    const QAbstractItemModel *model = list->model();
    return model->data(model->index(row, column), role).toString();
}

int rowsOf(const XPartListView *list)
{
    // Counts only what has already become a row. While a job is still running, partsReceived() is
    // the number to wait for; this one is for the state after the job has ended or was stopped.
    return list->model()->rowCount();
}

// Parts the window has received, rows or not yet: rows come a refresh interval
// later, by when a short job may have ended.
qsizetype partsReceived(const XPartListView *list)
{
    return rowsOf(list) + list->parts()->pendingCount();
}

// The result keeps the order of `names`, and QStringList compares by position, so an expected list
// has to name its widgets in the order of Controlled. A name without a widget is left out just
// like a disabled one. isEnabled() also takes disabled parents into account, and does not need the
// form to be shown.
QStringList enabledOf(QWidget *form, const QStringList &names)
{
    QStringList enabled;
    for (const QString &name : names) {
        QWidget *w = child<QWidget>(form, name);
        if (w && w->isEnabled())
            enabled.append(name);
    }
    return enabled;
}

// Gives the way as the record stores it, 1 to 5, or 0 when no button is checked. With
// rbWithSeparateString checked, the loop stops at index 3 and returns 4. The first match is
// enough, since radio buttons that share a group exclude each other.
int checkedWay(QWidget *form)
{
    for (int i = 0; i < WayButtons.size(); ++i) {
        if (child<QRadioButton>(form, WayButtons.at(i))->isChecked())
            return i + 1;
    }
    return 0;
}

// Takes the visible texts, which the form cuts to 20 characters; the whole entry is in the
// action's data. The button must have a menu, because the pointer is followed unchecked.
QStringList menuTexts(QWidget *form, const QString &button)
{
    QStringList texts;
    for (QAction *action : child<QPushButton>(form, button)->menu()->actions())
        texts.append(action->text());
    return texts;
}

// A record field: how the test reads and writes it, and which widget shows it.
struct Field
{
    // The getter works on the record it is handed and not on the global one, so the same function
    // reads both record() and a copy taken earlier. settingsMapping() compares the two in this
    // way.
    std::function<QVariant(const XCfgTextSplit &)> get;
    std::function<void(XCfgTextSplit &, const QVariant &)> set;
    // Reads the widget in the record's own terms, so that the result compares directly with a
    // table value: the radio buttons come back as a number from 1 to 5, a check box as a bool, a
    // history menu as a list of texts.
    std::function<QVariant(QWidget *)> shown;
};

// Expands to two lambdas with a comma between them, the getter and the setter, which fill the
// first two members of Field. The reader of the widget is written out after the macro in each
// table line. It has to be a macro because F is the bare name of a record member.
#define TEXT_FIELD(F) \
    [](const XCfgTextSplit &c) { return QVariant(c.F); }, \
    [](XCfgTextSplit &c, const QVariant &v) { c.F = v.toString(); }
// toInt() gives 0 for a value that is no number, so a table row with a wrong type would store 0
// without any error.
#define INT_FIELD(F) \
    [](const XCfgTextSplit &c) { return QVariant(c.F); }, \
    [](XCfgTextSplit &c, const QVariant &v) { c.F = v.toInt(); }
#define BOOL_FIELD(F) \
    [](const XCfgTextSplit &c) { return QVariant(c.F); }, \
    [](XCfgTextSplit &c, const QVariant &v) { c.F = v.toBool(); }
// The lists are stored and compared whole, in order, so a history that came back rearranged would
// fail as well.
#define LIST_FIELD(F) \
    [](const XCfgTextSplit &c) { return QVariant(c.F); }, \
    [](XCfgTextSplit &c, const QVariant &v) { c.F = v.toStringList(); }

// One entry per record field, keyed by the field's name. settingsMapping() uses it twice: to look
// up the field under test, and to walk all entries and see that the others came back unchanged. A
// field added to the record is covered only once it has an entry here. The map is built on the
// first call and then kept for the whole run.
const QMap<QString, Field> &fields()
{
    static const QMap<QString, Field> map = {
        {"File", {TEXT_FIELD(File), [](QWidget *f) { return QVariant(child<QLineEdit>(f, "leFile")->text()); }}},
        {"Path", {TEXT_FIELD(Path), [](QWidget *f) { return QVariant(child<QLineEdit>(f, "lePath")->text()); }}},
        {"SplitWay", {INT_FIELD(SplitWay), [](QWidget *f) { return QVariant(checkedWay(f)); }}},
        {"PartNum", {INT_FIELD(PartNum), [](QWidget *f) { return QVariant(child<QSpinBox>(f, "sbFileNum")->value()); }}},
        {"PartSize", {TEXT_FIELD(PartSize), [](QWidget *f) { return QVariant(child<XComboBox>(f, "cbFileSize")->currentText()); }}},
        {"PartLine", {INT_FIELD(PartLine), [](QWidget *f) { return QVariant(child<QSpinBox>(f, "sbFileLine")->value()); }}},
        {"SeparateString", {TEXT_FIELD(SeparateString), [](QWidget *f) { return QVariant(child<QLineEdit>(f, "leSeparateString")->text()); }}},
        {"SeparateRegex", {TEXT_FIELD(SeparateRegex), [](QWidget *f) { return QVariant(child<QLineEdit>(f, "leSeparateRegex")->text()); }}},
        {"PartExpandLineEnd", {BOOL_FIELD(PartExpandLineEnd), [](QWidget *f) { return QVariant(child<QCheckBox>(f, "cbPartExpandLineEnd")->isChecked()); }}},
        {"IgnoreEmptyLine", {BOOL_FIELD(IgnoreEmptyLine), [](QWidget *f) { return QVariant(child<QCheckBox>(f, "cbIgnoreEmptyLine")->isChecked()); }}},
        {"SeparateStringPlace", {INT_FIELD(SeparateStringPlace), [](QWidget *f) { return QVariant(child<QComboBox>(f, "cbSeparateStringPlace")->currentIndex()); }}},
        {"PartHeadAddText", {BOOL_FIELD(PartHeadAddText), [](QWidget *f) { return QVariant(child<QCheckBox>(f, "cbPartHeadAddText")->isChecked()); }}},
        {"PartHeadText", {TEXT_FIELD(PartHeadText), [](QWidget *f) { return QVariant(child<QTextEdit>(f, "tePartHeadText")->toPlainText()); }}},
        {"PartTailAddText", {BOOL_FIELD(PartTailAddText), [](QWidget *f) { return QVariant(child<QCheckBox>(f, "cbPartTailAddText")->isChecked()); }}},
        {"PartTailText", {TEXT_FIELD(PartTailText), [](QWidget *f) { return QVariant(child<QTextEdit>(f, "tePartTailText")->toPlainText()); }}},
        {"SepStrHis", {LIST_FIELD(SepStrHis), [](QWidget *f) { return QVariant(menuTexts(f, "btSelSeparateString")); }}},
        {"SepRegexHis", {LIST_FIELD(SepRegexHis), [](QWidget *f) { return QVariant(menuTexts(f, "btSelSeparateRegex")); }}},
    };
    return map;
}

// Hands out a reference into the settings singleton, so an assignment through it is what the next
// form reads. Changing it after newForm() does not set a widget of that form.
XCfgTextSplit &record()
{
    return XCfg::instance()->split;
}

// Used on the expected side of path comparisons. It turns slashes into backslashes on Windows and
// leaves them elsewhere, which lets the tables be written with slashes for either platform.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Lines "line 1" ... "line n", each ended by a line feed.
QByteArray numberedLines(int n)
{
    QByteArray bytes;
    for (int i = 1; i <= n; ++i)
        bytes += "line " + QByteArray::number(i) + '\n';
    return bytes;
}

// Writes `lines` numbered lines into input and sets the record up to split it
// into parts of partLine lines in outDir.
bool setUpLineSplit(const QString &input, int lines, const QString &outDir, int partLine)
{
    // The output folder is deliberately left alone here: previewThenStart() checks afterwards that
    // it does not exist, and that says something only if the setup did not make it.
    record().File = input;
    record().Path = outDir;
    record().SplitWay = SplitByPartLine;
    record().PartLine = partLine;
    // The result tells whether the input could be written, so callers wrap the whole call in
    // QVERIFY. The record has been changed by then in either case.
    return formtest::writeFile(input, numberedLines(lines));
}

} // namespace

// Qt Test runs each private slot as a case. A slot whose name ends in _data fills the table for
// the function without the ending, which then runs once per row, each time with a form of its own.
// Q_OBJECT in a source file needs the generated moc code included at the end of that file, or the
// class does not link.
class TestSplitForm : public formtest::WindowTest
{
    Q_OBJECT

private Q_SLOTS:
    void encodingChoice();
    void outputEncodingChoice();
    void inputEncodingLabel_data();
    void inputEncodingLabel();
    void manifestOption();

    void pathHelpers_data();
    void pathHelpers();
    void windowAndWidgets_data();
    void windowAndWidgets();
    void enabling_data();
    void enabling();
    void settingsMapping_data();
    void settingsMapping();
    void historyMenuGivesWholeEntry();
    void historyGrowsOnSave();
    void missingInputNotice_data();
    void missingInputNotice();
    void chooseFile_data();
    void chooseFile();
    void chooseDirectory();
    void splitEndToEnd();
    void jobFailureInStatus();
    void stopDropsLateRecords();
    void closeDuringJobWaitsAndSaves();
    void windowStateRestored();
    void createFormOverride();
    void progressBar();
    void dropFile_data();
    void dropFile();
    void tabLeavesTextBoxes();
    void previewThenStart();
    void headerAndNameOptions();
    void chapterEntry();
    void csvRecordsOption();
    void namingRow();
    void packingAndFindings();
    void findingsCapped();

private:
    // The caller owns the form and destroys it by scope or reset(), so WA_DeleteOnClose must not
    // be set on it, or it would be deleted twice. closeDuringJobWaitsAndSaves(), which needs that
    // attribute, creates its form with new for this reason.
    std::unique_ptr<TextSplitForm> newForm() { return std::make_unique<TextSplitForm>(); }
};

void TestSplitForm::pathHelpers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("dir");
    // The expected folder is everything before the last separator, without the separator itself. A
    // file in a drive root therefore gives "C:" and not "C:\", and a file directly below "/" gives
    // an empty string, the same as a name without any separator.
    QTest::newRow("file in drive root") << "C:\\novel.txt" << "C:";
    QTest::newRow("nested, backslashes") << "C:\\data\\novel.txt" << "C:\\data";
    QTest::newRow("nested, slashes") << "/home/u/novel.txt" << "/home/u";
    // Both kinds of separator count, whichever platform the test runs on, and the later one
    // decides. Here that is the backslash before d.txt; in the next row it is the slash before
    // c.txt.
    QTest::newRow("later of both kinds") << "a\\b/c\\d.txt" << "a\\b/c";
    QTest::newRow("slash after backslash") << "a\\b/c.txt" << "a\\b";
    QTest::newRow("no separator") << "novel.txt" << "";
    QTest::newRow("separator first") << "/novel.txt" << "";
    QTest::newRow("empty") << "" << "";
}

void TestSplitForm::pathHelpers()
{
    QFETCH(QString, path);
    QFETCH(QString, dir);
    QCOMPARE(dirOf(path), dir);
    // There is no table column for this result because it depends on the platform. The expected
    // value comes from Qt at run time.
    QCOMPARE(toNative(path), QDir::toNativeSeparators(path));
}

void TestSplitForm::windowAndWidgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");

    // One row per widget. The test leaves SplitWay alone, so the last two columns describe the
    // window in the record's initial way, where rbWithFileNum is checked and the inputs of the
    // other four ways are disabled.
    QTest::newRow("lb1") << "lb1" << "QLabel" << "选择分割的文件：" << true << false;
    QTest::newRow("leFile") << "leFile" << "QLineEdit" << "" << true << false;
    QTest::newRow("btSelFile") << "btSelFile" << "QPushButton" << "选择文件" << true << false;
    QTest::newRow("lb2") << "lb2" << "QLabel" << "选择保存的目录：" << true << false;
    QTest::newRow("lePath") << "lePath" << "QLineEdit" << "" << true << false;
    QTest::newRow("btSelPath") << "btSelPath" << "QPushButton" << "选择目录" << true << false;
    QTest::newRow("rbWithFileNum") << "rbWithFileNum" << "QRadioButton" << "按文件个数分割" << true << true;
    QTest::newRow("sbFileNum") << "sbFileNum" << "QSpinBox" << "" << true << false;
    QTest::newRow("rbWithFileSize") << "rbWithFileSize" << "QRadioButton" << "按每文件大小（字节数）分割" << true << false;
    QTest::newRow("cbFileSize") << "cbFileSize" << "XComboBox" << "" << false << false;
    QTest::newRow("rbWithFileLine") << "rbWithFileLine" << "QRadioButton" << "按每文件多少行分割" << true << false;
    QTest::newRow("sbFileLine") << "sbFileLine" << "QSpinBox" << "" << false << false;
    QTest::newRow("rbWithSeparateString") << "rbWithSeparateString" << "QRadioButton" << "按固定字符串分割" << true << false;
    QTest::newRow("leSeparateString") << "leSeparateString" << "QLineEdit" << "" << false << false;
    // Off for two reasons here: its way is not chosen, and the history behind it may be empty.
    // enabling_data() takes the two conditions apart.
    QTest::newRow("btSelSeparateString") << "btSelSeparateString" << "QPushButton" << "" << false << false;
    QTest::newRow("rbWithSeparateRegex") << "rbWithSeparateRegex" << "QRadioButton" << "按正则表达式分割" << true << false;
    QTest::newRow("leSeparateRegex") << "leSeparateRegex" << "QLineEdit" << "" << false << false;
    QTest::newRow("btSelSeparateRegex") << "btSelSeparateRegex" << "QPushButton" << "" << false << false;
    QTest::newRow("btChapters") << "btChapters" << "QPushButton" << "章节" << false << false;
    QTest::newRow("cbPartExpandLineEnd") << "cbPartExpandLineEnd" << "QCheckBox" << "分块的数据扩展到本行的尾部" << true << false;
    QTest::newRow("cbIgnoreEmptyLine") << "cbIgnoreEmptyLine" << "QCheckBox" << "忽略空行（即：连续的多个空行合并处理）" << false << false;
    QTest::newRow("cbSeparateStringPlace") << "cbSeparateStringPlace" << "QComboBox" << "" << false << false;
    QTest::newRow("cbPartHeadAddText") << "cbPartHeadAddText" << "QCheckBox" << "每块头添加" << true << false;
    QTest::newRow("tePartHeadText") << "tePartHeadText" << "QTextEdit" << "" << false << false;
    QTest::newRow("cbPartTailAddText") << "cbPartTailAddText" << "QCheckBox" << "每块尾添加" << true << false;
    QTest::newRow("tePartTailText") << "tePartTailText" << "QTextEdit" << "" << false << false;
    QTest::newRow("twFiles") << "twFiles" << "XPartListView" << "" << true << false;
    QTest::newRow("btStopSplit") << "btStopSplit" << "QPushButton" << "中止分割" << false << false;
    QTest::newRow("btStartSplit") << "btStartSplit" << "QPushButton" << "开始分割" << true << false;
}

void TestSplitForm::windowAndWidgets()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);

    // Stored values that would change the initial states must not be there.
    record().PartExpandLineEnd = false;
    record().IgnoreEmptyLine = false;
    auto form = newForm();
    formtest::checkFrame(form.get(), QStringLiteral("TextSplitForm"), QStringLiteral("Orvessa文本文件分割"));
    QWidget *w = child<QWidget>(form.get(), name);
    formtest::checkWidget(w, className, text, enabled, checked);
    // A failed check inside a helper ends only the helper, not this function. Without this return
    // a null widget would go on to the casts below and be dereferenced.
    if (QTest::currentTestFailed())
        return;
    if (name == QLatin1String("twFiles")) {
        auto *list = static_cast<XPartListView *>(w);
        const QAbstractItemModel *model = list->model();
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("文件"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("大小（字节）"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("状态"));
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(list->columnWidth(0), 400);
        QVERIFY(!list->header()->sectionsMovable());
    } else if (name == QLatin1String("cbFileSize")) {
        auto *box = static_cast<XComboBox *>(w);
        QVERIFY(box->isEditable());
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items.append(box->itemText(i));
        QCOMPARE(items, QStringList({"2 GB", "1 GB", "700 MB", "5 MB", "700 KB", "5 KB"}));
    } else if (name == QLatin1String("cbSeparateStringPlace")) {
        auto *box = static_cast<QComboBox *>(w);
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->itemText(0), QStringLiteral("分割字符串放在上块"));
        QCOMPARE(box->itemText(1), QStringLiteral("分割字符串放在下块"));
        QCOMPARE(box->itemText(2), QStringLiteral("分割字符串不保存"));
        // The data ties each text to the place the splitter uses. Cases that select by index rely
        // on the same order: headerAndNameOptions() and packingAndFindings() set index 1 to put
        // the separator into the lower part.
        QCOMPARE(box->itemData(0), QVariant(SeparatorInUpperPart));
        QCOMPARE(box->itemData(1), QVariant(SeparatorInLowerPart));
        QCOMPARE(box->itemData(2), QVariant(SeparatorDropped));
    } else if (name == QLatin1String("sbFileNum") || name == QLatin1String("sbFileLine")) {
        auto *box = static_cast<QSpinBox *>(w);
        QCOMPARE(box->minimum(), 1);
        // settingsMapping_data() stores values one above these limits, 10000000 and 100000000, and
        // expects them to come back as the maximum.
        QCOMPARE(box->maximum(), name == QLatin1String("sbFileNum") ? 9999999 : 99999999);
    } else if (name.startsWith(QLatin1String("btSelSeparate"))) {
        auto *button = static_cast<QPushButton *>(w);
        QVERIFY(button->menu());
        QVERIFY(!button->icon().isNull());
        // Qt draws an arrow on a button that has a menu; this rule hides it, so that only the icon
        // checked above remains.
        QCOMPARE(button->styleSheet(), QStringLiteral("QPushButton::menu-indicator{image:none;}"));
    }
}

// storedWay and the two histories go into the record before the form is built, and the clicks
// follow in their order. `enabled` is the complete list of widgets from Controlled that may be on
// at the end, in that list's order, so a widget that is on by mistake fails the row too.
void TestSplitForm::enabling_data()
{
    QTest::addColumn<int>("storedWay");
    QTest::addColumn<QStringList>("sepHistory");
    QTest::addColumn<QStringList>("regexHistory");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("enabled");

    const QStringList none;
    // One entry is enough to enable a history button; its text plays no part in these rows.
    const QStringList his = {"##"};
    QTest::newRow("way 1 at start") << 1 << none << none << none
                                    << QStringList{"sbFileNum", "cbPartExpandLineEnd"};
    QTest::newRow("way 2") << 1 << none << none << QStringList{"rbWithFileSize"}
                           << QStringList{"cbFileSize", "cbPartExpandLineEnd"};
    QTest::newRow("way 2 then 1") << 1 << none << none << QStringList{"rbWithFileSize", "rbWithFileNum"}
                                  << QStringList{"sbFileNum", "cbPartExpandLineEnd"};
    QTest::newRow("way 3") << 1 << none << none << QStringList{"rbWithFileLine"}
                           << QStringList{"sbFileLine", "cbIgnoreEmptyLine"};
    // The history of the other separator way is the filled one, so a button that followed the
    // wrong list would come on and fail the row. The empty-history row of way 5 does the same the
    // other way round.
    QTest::newRow("way 4, empty history") << 1 << none << his << QStringList{"rbWithSeparateString"}
                                          << QStringList{"leSeparateString", "cbSeparateStringPlace"};
    QTest::newRow("way 4, history") << 1 << his << none << QStringList{"rbWithSeparateString"}
                                    << QStringList{"leSeparateString", "btSelSeparateString", "cbSeparateStringPlace"};
    QTest::newRow("way 5, empty history") << 1 << his << none << QStringList{"rbWithSeparateRegex"}
                                          << QStringList{"leSeparateRegex", "cbSeparateStringPlace", "btChapters"};
    QTest::newRow("way 5, history") << 1 << none << his << QStringList{"rbWithSeparateRegex"}
                                    << QStringList{"leSeparateRegex", "btSelSeparateRegex", "cbSeparateStringPlace", "btChapters"};
    // Both histories are filled, so the button of the way left behind can go off only because of
    // the switch itself. btChapters belongs to way 5 alone, and appears or goes with it in these
    // rows.
    QTest::newRow("way 4 then 5") << 1 << his << his << QStringList{"rbWithSeparateString", "rbWithSeparateRegex"}
                                  << QStringList{"leSeparateRegex", "btSelSeparateRegex", "cbSeparateStringPlace", "btChapters"};
    QTest::newRow("way 5 then 4") << 1 << his << his << QStringList{"rbWithSeparateRegex", "rbWithSeparateString"}
                                  << QStringList{"leSeparateString", "btSelSeparateString", "cbSeparateStringPlace"};
    QTest::newRow("way 4 then 3") << 1 << his << his << QStringList{"rbWithSeparateString", "rbWithFileLine"}
                                  << QStringList{"sbFileLine", "cbIgnoreEmptyLine"};
    // No clicks at all: the states have to follow from the stored way while the window is being
    // built. A form that updated them only when a button is clicked would pass the rows above and
    // fail here.
    QTest::newRow("stored way 4, history") << 4 << his << none << none
                                           << QStringList{"leSeparateString", "btSelSeparateString", "cbSeparateStringPlace"};
    QTest::newRow("stored way 5, empty history") << 5 << his << none << none
                                                 << QStringList{"leSeparateRegex", "cbSeparateStringPlace", "btChapters"};
    QTest::newRow("stored way 3") << 3 << none << none << none
                                  << QStringList{"sbFileLine", "cbIgnoreEmptyLine"};
    QTest::newRow("head text on") << 1 << none << none << QStringList{"cbPartHeadAddText"}
                                  << QStringList{"sbFileNum", "cbPartExpandLineEnd", "tePartHeadText"};
    QTest::newRow("tail text on") << 1 << none << none << QStringList{"cbPartTailAddText"}
                                  << QStringList{"sbFileNum", "cbPartExpandLineEnd", "tePartTailText"};
    // The second click unchecks the box again, which has to disable the text box it had enabled.
    QTest::newRow("tail text on and off") << 1 << none << none << QStringList{"cbPartTailAddText", "cbPartTailAddText"}
                                          << QStringList{"sbFileNum", "cbPartExpandLineEnd"};
}

void TestSplitForm::enabling()
{
    QFETCH(int, storedWay);
    QFETCH(QStringList, sepHistory);
    QFETCH(QStringList, regexHistory);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, enabled);

    record().SplitWay = storedWay;
    record().SepStrHis = sepHistory;
    record().SepRegexHis = regexHistory;
    auto form = newForm();
    for (const QString &name : clicks) {
        // QAbstractButton covers the radio buttons and the check boxes alike. click() does nothing
        // on a disabled button, so a row cannot reach a state that a user could not reach.
        auto *button = child<QAbstractButton>(form.get(), name);
        QVERIFY(button);
        button->click();
    }
    QCOMPARE(enabledOf(form.get(), Controlled), enabled);
}

// Each row follows one value through three stations: what the record held, what the widget shows,
// and what the record holds after closing. They differ where a widget changes its value, as with
// native separators or a limited range, and where it shows less than it keeps, as with long
// history entries.
void TestSplitForm::settingsMapping_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("shown");
    QTest::addColumn<QVariant>("saved");

    // The first 20 characters are ASCII and the rest is Chinese, so left(20) cuts exactly where
    // the Chinese tail begins, and a cut by bytes or at another length would be noticed.
    const QString longEntry = QStringLiteral("0123456789abcdefghij分割字符串尾");
    const QString slashed = QStringLiteral("data/in/novel.txt");
    QTest::newRow("File") << "File" << QVariant(slashed) << QVariant(native(slashed)) << QVariant(native(slashed));
    QTest::newRow("Path") << "Path" << QVariant("out/parts") << QVariant(native("out/parts")) << QVariant(native("out/parts"));
    for (int way = 1; way <= 5; ++way)
        QTest::addRow("SplitWay %d", way) << "SplitWay" << QVariant(way) << QVariant(way) << QVariant(way);
    // A number outside 1 to 5 falls back to way 1, and closing writes that 1 over the unknown
    // value.
    QTest::newRow("SplitWay 9") << "SplitWay" << QVariant(9) << QVariant(1) << QVariant(1);
    QTest::newRow("SplitWay 0") << "SplitWay" << QVariant(0) << QVariant(1) << QVariant(1);
    QTest::newRow("PartNum 7") << "PartNum" << QVariant(7) << QVariant(7) << QVariant(7);
    QTest::newRow("PartNum 0") << "PartNum" << QVariant(0) << QVariant(1) << QVariant(1);
    // The spin box limits the value when the form is built, 10000000 becoming 9999999, and closing
    // stores the limited number. PartNum 0 is raised to 1 in the same manner.
    QTest::newRow("PartNum above range") << "PartNum" << QVariant(10000000) << QVariant(9999999) << QVariant(9999999);
    QTest::newRow("PartSize preset") << "PartSize" << QVariant("700 KB") << QVariant("700 KB") << QVariant("700 KB");
    // The size is free text: it is kept as typed, in lower case and without being turned into one
    // of the presets. The empty text in the next row is kept as well and gets no default.
    QTest::newRow("PartSize typed") << "PartSize" << QVariant("3 mb") << QVariant("3 mb") << QVariant("3 mb");
    QTest::newRow("PartSize empty") << "PartSize" << QVariant("") << QVariant("") << QVariant("");
    QTest::newRow("PartLine 250") << "PartLine" << QVariant(250) << QVariant(250) << QVariant(250);
    QTest::newRow("PartLine 0") << "PartLine" << QVariant(0) << QVariant(1) << QVariant(1);
    QTest::newRow("PartLine above range") << "PartLine" << QVariant(100000000) << QVariant(99999999) << QVariant(99999999);
    QTest::newRow("SeparateString") << "SeparateString" << QVariant("第*章") << QVariant("第*章") << QVariant("第*章");
    QTest::newRow("SeparateRegex") << "SeparateRegex" << QVariant("^Chapter \\d+") << QVariant("^Chapter \\d+") << QVariant("^Chapter \\d+");
    QTest::newRow("PartExpandLineEnd off") << "PartExpandLineEnd" << QVariant(false) << QVariant(false) << QVariant(false);
    QTest::newRow("PartExpandLineEnd on") << "PartExpandLineEnd" << QVariant(true) << QVariant(true) << QVariant(true);
    QTest::newRow("IgnoreEmptyLine off") << "IgnoreEmptyLine" << QVariant(false) << QVariant(false) << QVariant(false);
    QTest::newRow("SeparateStringPlace 1") << "SeparateStringPlace" << QVariant(1) << QVariant(1) << QVariant(1);
    QTest::newRow("SeparateStringPlace 2") << "SeparateStringPlace" << QVariant(2) << QVariant(2) << QVariant(2);
    // 7 matches none of the three places, so the combo box has no current entry. Its index is then
    // -1, and that is also what closing stores.
    QTest::newRow("SeparateStringPlace unknown") << "SeparateStringPlace" << QVariant(7) << QVariant(-1) << QVariant(-1);
    QTest::newRow("PartHeadAddText") << "PartHeadAddText" << QVariant(true) << QVariant(true) << QVariant(true);
    QTest::newRow("PartHeadText") << "PartHeadText" << QVariant("头\n第二行") << QVariant("头\n第二行") << QVariant("头\n第二行");
    QTest::newRow("PartTailAddText") << "PartTailAddText" << QVariant(true) << QVariant(true) << QVariant(true);
    QTest::newRow("PartTailText") << "PartTailText" << QVariant("END") << QVariant("END") << QVariant("END");
    // Shown and saved differ on purpose: the menu has only the first 20 characters, while the
    // history must keep the whole entry. Saving the menu texts back would shorten it.
    QTest::newRow("SepStrHis 25 characters")
        << "SepStrHis" << QVariant(QStringList{longEntry}) << QVariant(QStringList{longEntry.left(20)})
        << QVariant(QStringList{longEntry});
    QTest::newRow("SepRegexHis two") << "SepRegexHis" << QVariant(QStringList{"a+", "b+"})
                                     << QVariant(QStringList{"a+", "b+"}) << QVariant(QStringList{"a+", "b+"});
}

void TestSplitForm::settingsMapping()
{
    QFETCH(QString, field);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, shown);
    QFETCH(QVariant, saved);

    // operator[] of a const QMap returns a copy, and the reference keeps that copy alive to the
    // end of the function. For an unknown name it gives a Field with empty functions, which the
    // next line catches before one of them is called.
    const Field &f = fields()[field];
    QVERIFY(f.get);
    f.set(record(), stored);
    // A copy by value, taken after the field was set and before the form exists. It is the state
    // that the other fields must still have once close() has written the record.
    const XCfgTextSplit before = record();

    auto form = newForm();
    QCOMPARE(f.shown(form.get()), shown);
    form->close();

    // A save leaves the window's name here along with the values. missingInputNotice() uses the
    // reverse: an empty name shows that nothing was saved.
    QCOMPARE(XCfg::instance()->form, QStringLiteral("TextSplitForm"));
    QCOMPARE(f.get(record()), saved);
    // Every other field comes back as it went in (a separator also joins its
    // history: historyGrowsOnSave).
    const QString grownHistory = field == QLatin1String("SeparateString") ? QStringLiteral("SepStrHis")
        : field == QLatin1String("SeparateRegex") ? QStringLiteral("SepRegexHis") : QString();
    // The field under test was compared above and may differ from its stored value, as with
    // clamped numbers, so it is skipped. If grownHistory is empty it matches no key, and all the
    // other fields are compared.
    for (auto it = fields().cbegin(); it != fields().cend(); ++it) {
        if (it.key() != field && it.key() != grownHistory)
            QCOMPARE(it.value().get(record()), it.value().get(before));
    }
}

void TestSplitForm::historyMenuGivesWholeEntry()
{
    const QString longEntry = QStringLiteral("0123456789abcdefghij分割字符串尾");
    record().SepStrHis = QStringList{"short", longEntry};
    record().SepRegexHis = QStringList{longEntry + "$"};
    auto form = newForm();
    auto *sepEdit = child<QLineEdit>(form.get(), "leSeparateString");
    auto *regexEdit = child<QLineEdit>(form.get(), "leSeparateRegex");

    QMenu *sepMenu = child<QPushButton>(form.get(), "btSelSeparateString")->menu();
    QCOMPARE(sepMenu->actions().size(), 2);
    // The second entry is the long one. Its text is cut while its data is whole, so triggering it
    // shows which of the two reaches the edit.
    QAction *entry = sepMenu->actions().at(1);
    QCOMPARE(entry->text(), longEntry.left(20));
    QCOMPARE(entry->data().toString(), longEntry);
    entry->trigger();
    QCOMPARE(sepEdit->text(), longEntry);
    QCOMPARE(checkedWay(form.get()), 1); // choosing an entry selects no way

    // Called without an action, the slot must leave the edit as it is.
    form->slot_sel_sep_str(nullptr);
    QCOMPARE(sepEdit->text(), longEntry);

    // The entry must go to the edit of its own way. The "$" at its end makes it differ from the
    // separator entry, so the two comparisons below would notice a menu connected to the wrong
    // edit.
    child<QPushButton>(form.get(), "btSelSeparateRegex")->menu()->actions().at(0)->trigger();
    QCOMPARE(regexEdit->text(), longEntry + "$");
    QCOMPARE(sepEdit->text(), longEntry);
}

void TestSplitForm::historyGrowsOnSave()
{
    record().SepStrHis = QStringList{"old"};
    record().SepRegexHis = QStringList{"r1"};
    auto form = newForm();
    // This way uses neither separator, and both edits are still entered into their histories on
    // closing: the chosen way does not matter for that.
    child<QRadioButton>(form.get(), "rbWithFileLine")->click();
    child<QLineEdit>(form.get(), "leSeparateString")->setText("new");
    // Already in the history, so it must not be added a second time. The list stays at one entry,
    // while "new" makes the other one grow to two.
    child<QLineEdit>(form.get(), "leSeparateRegex")->setText("r1");
    form->close();
    QCOMPARE(record().SepStrHis, QStringList({"old", "new"}));
    QCOMPARE(record().SepRegexHis, QStringList({"r1"}));

    // The menus are built once: a later window shows the new entry, this one did not.
    QCOMPARE(menuTexts(form.get(), "btSelSeparateString"), QStringList({"old"}));
    auto second = newForm();
    QCOMPARE(menuTexts(second.get(), "btSelSeparateString"), QStringList({"old", "new"}));
    // The second window got "new" as its separator from the record and saves it again on closing.
    // As it is in the history by now, the list keeps its two entries.
    second->close();
    QCOMPARE(record().SepStrHis, QStringList({"old", "new"}));
}

void TestSplitForm::missingInputNotice_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    const QString missing = QStringLiteral("要分割的文件不存在！");
    const QString odd = QStringLiteral("要分割的文件不是普通文件（目录、设备、管道或套接字）！");
    QTest::newRow("empty") << "" << missing << "btStartSplit";
    QTest::newRow("no such file") << "no-such-file.txt" << missing << "btStartSplit";
    QTest::newRow("preview, no such file") << "no-such-file.txt" << missing << "btPreviewSplit";
    // The kind also serves as the file column; missingInputNotice() recognises it there and
    // creates a file of that kind. These rows expect their own text, since something does exist at
    // the path but cannot be split.
    for (const QString &kind : oddFileKinds())
        QTest::addRow("a %s", qPrintable(kind)) << kind << odd << "btStartSplit";
}

void TestSplitForm::missingInputNotice()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(QString, button);
    // Has to exist before the click that raises the notice, since the notice is collected while
    // click() is running.
    NoticeCatcher catcher;
    // The record says 3 and the spin box is set to 5 below. Start normally takes the widgets over
    // into the record, so finding 3 afterwards shows that the check of the input came before any
    // saving.
    record().PartNum = 3;
    auto form = newForm();
    QString input = file.isEmpty() ? QString() : m_dir.filePath(file);
    if (oddFileKinds().contains(file))
        input = makeOddFile(file, m_dir.path(), QStringLiteral("odd-") + file);
    child<QLineEdit>(form.get(), "leFile")->setText(input);
    child<QSpinBox>(form.get(), "sbFileNum")->setValue(5);
    child<QPushButton>(form.get(), button)->click();

    formtest::checkNotice(catcher.notices, form.get(), text);
    if (QTest::currentTestFailed())
        return;
    // Nothing else happened: no job, buttons idle, settings not taken over.
    QVERIFY(!form->tasks().task());
    QVERIFY(child<QPushButton>(form.get(), "btStartSplit")->isEnabled());
    QVERIFY(child<QPushButton>(form.get(), "btPreviewSplit")->isEnabled());
    QVERIFY(!child<QPushButton>(form.get(), "btStopSplit")->isEnabled());
    QCOMPARE(record().PartNum, 3);
    QCOMPARE(XCfg::instance()->form, QString());
}

// `chosen` is the dialog's answer, with slashes as Qt gives them; `file` and `path` are what the
// two edits must show. The path is the file's folder without a closing separator: "C:" for a drive
// root, empty for the root of the file system. The cancelled row expects the values from before.
void TestSplitForm::chooseFile_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("path");

    QTest::newRow("nested") << "/data/in/novel.txt" << native("/data/in/novel.txt") << native("/data/in");
    QTest::newRow("drive root") << "C:/novel.txt" << native("C:/novel.txt") << "C:";
    QTest::newRow("file system root") << "/novel.txt" << native("/novel.txt") << "";
    QTest::newRow("cancelled") << "" << "keep.txt" << "keep";
}

void TestSplitForm::chooseFile()
{
    QFETCH(QString, chosen);
    QFETCH(QString, file);
    QFETCH(QString, path);

    DialogStub dialogs;
    // One answer per dialog, used in order. An empty list stands for a dialog that was cancelled.
    dialogs.answers.push_back(chosen.isEmpty() ? QStringList() : QStringList{chosen});
    record().File = "keep.txt";
    record().Path = "keep";
    auto form = newForm();
    child<QPushButton>(form.get(), "btSelFile")->click();

    QCOMPARE(dialogs.requests.size(), 1);
    const filedialogs::Request request = dialogs.requests.first();
    QCOMPARE(request.kind, filedialogs::Request::OpenFile);
    QCOMPARE(request.parent, form.get());
    QCOMPARE(request.caption, QStringLiteral("请选择一个要分割的文件"));
    // The dialog starts in the current output folder, not in the folder of the current input.
    QCOMPARE(request.dir, QStringLiteral("keep"));
    QCOMPARE(request.filter, QStringLiteral("所有文件 (*.*)"));

    QCOMPARE(child<QLineEdit>(form.get(), "leFile")->text(), file);
    QCOMPARE(child<QLineEdit>(form.get(), "lePath")->text(), path);
    // A folder that was chosen goes into the record at once, ahead of Start or closing.
    QCOMPARE(record().Path, path);
    QCOMPARE(record().File, QStringLiteral("keep.txt")); // taken over only at Start or close
}

void TestSplitForm::chooseDirectory()
{
    DialogStub dialogs;
    dialogs.answers.push_back(QStringList{"/data/out"});
    // The second answer cancels, so that the second click below shows what a cancelled dialog
    // leaves behind.
    dialogs.answers.push_back(QStringList());
    record().Path = "start";
    auto form = newForm();
    auto *pathEdit = child<QLineEdit>(form.get(), "lePath");

    child<QPushButton>(form.get(), "btSelPath")->click();
    QCOMPARE(dialogs.requests.size(), 1);
    const filedialogs::Request request = dialogs.requests.first();
    QCOMPARE(request.kind, filedialogs::Request::Directory);
    QCOMPARE(request.parent, form.get());
    QCOMPARE(request.caption, QStringLiteral("请选择文件保存的目录"));
    QCOMPARE(request.dir, QStringLiteral("start"));
    QCOMPARE(request.options, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    QCOMPARE(pathEdit->text(), native("/data/out"));
    QCOMPARE(record().Path, native("/data/out"));

    child<QPushButton>(form.get(), "btSelPath")->click(); // cancelled
    QCOMPARE(dialogs.requests.size(), 2);
    // The second dialog opens where the first one ended, and with native separators, because the
    // folder comes from what the form kept. The cancelled answer must change neither the edit nor
    // the record.
    QCOMPARE(dialogs.requests.at(1).dir, native("/data/out"));
    QCOMPARE(pathEdit->text(), native("/data/out"));
    QCOMPARE(record().Path, native("/data/out"));
}

void TestSplitForm::splitEndToEnd()
{
    const QString input = m_dir.filePath("novel.txt");
    const QString outDir = m_dir.filePath("parts");
    QVERIFY(setUpLineSplit(input, 6, outDir, 2));

    // Collects these two texts in the order they appear, so the comparisons below also show that
    // each run gives each of them exactly once.
    StatusLog status({Started, Finished});
    auto form = newForm();
    auto *start = child<QPushButton>(form.get(), "btStartSplit");
    auto *stop = child<QPushButton>(form.get(), "btStopSplit");
    auto *list = child<XPartListView>(form.get(), "twFiles");

    // Runs one split from the click to the finished list. A failed check returns from the lambda
    // only, and the function goes on after it, so later failures in this case may follow from an
    // earlier one.
    const auto runAndCheck = [&](int parts) {
        start->click();
        // These checks run before events are processed again, so they see what click() itself did:
        // the buttons are switched and the job exists before it returns, without waiting for a
        // record from the job.
        QVERIFY(!start->isEnabled());
        QVERIFY(stop->isEnabled());
        QVERIFY(form->tasks().task());
        // The start button coming back is the sign that the job has ended, whether well or not.
        // The macro processes events while it waits, which is how the job's records reach the
        // form.
        QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
        QVERIFY(!stop->isEnabled());
        QCOMPARE(form->statusLabel()->text(), Finished);

        QDir out(outDir);
        // Sorting by name gives the order of the parts because the numbers are padded to one
        // width. Only as many files as there are parts are looked at, so files left over from an
        // earlier run are not counted.
        const QFileInfoList files = out.entryInfoList(QDir::Files, QDir::Name);
        QCOMPARE(rowsOf(list), parts);
        for (int i = 0; i < parts; ++i) {
            const QFileInfo part = files.at(i);
            // The literal 0 before the number fits parts 1 to 9 with two digits; a run with ten or
            // more parts would need another pattern.
            QVERIFY2(part.fileName().contains(QStringLiteral(".0%1.").arg(i + 1)), qPrintable(part.fileName()));
            QCOMPARE(cell(list, i, 0), native(part.absoluteFilePath()));
            QCOMPARE(cell(list, i, 1), QString::number(part.size()));
            QCOMPARE(cell(list, i, 2), QStringLiteral("完成"));
        }
    };

    runAndCheck(3);
    QCOMPARE(status.texts(), QStringList({Started, Finished}));
    // The form is still open, so this value was written by Start and not by closing. The same
    // holds for PartLine after the second run, which has to be 6 by then.
    QCOMPARE(record().SplitWay, 3);
    QCOMPARE(XCfg::instance()->form, QStringLiteral("TextSplitForm"));

    // A second run replaces the rows of the first.
    child<QSpinBox>(form.get(), "sbFileLine")->setValue(6);
    // All 6 lines now fit into one part, so the three rows of the first run must shrink to one.
    // Rows that were added to the old ones would give four.
    runAndCheck(1);
    QCOMPARE(status.texts(), QStringList({Started, Finished, Started, Finished}));
    QCOMPARE(record().PartLine, 6);
}

// Preview lists the parts Start would write, in the state "预览", and writes
// nothing; Start then writes those very parts.
void TestSplitForm::previewThenStart()
{
    const QString input = m_dir.filePath("table.csv");
    const QString outDir = m_dir.filePath("preview-parts");
    QVERIFY(setUpLineSplit(input, 5, outDir, 2));
    auto form = newForm();
    auto *start = child<QPushButton>(form.get(), "btStartSplit");
    auto *preview = child<QPushButton>(form.get(), "btPreviewSplit");
    auto *stop = child<QPushButton>(form.get(), "btStopSplit");
    auto *list = child<XPartListView>(form.get(), "twFiles");
    QCOMPARE(preview->text(), QStringLiteral("预览"));

    preview->click();
    QVERIFY(!start->isEnabled());
    QVERIFY(!preview->isEnabled());
    QVERIFY(stop->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
    QVERIFY(preview->isEnabled());
    QVERIFY(!QFileInfo::exists(outDir));
    QCOMPARE(form->statusLabel()->text(), QStringLiteral("完成分割预览：3 个块文件，未写入任何文件。"));
    QStringList names;
    QStringList sizes;
    const QStringList firstLines { "line 1", "line 3", "line 5" };
    QCOMPARE(rowsOf(list), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(cell(list, i, 2), QStringLiteral("预览"));
        // The counts include the line feeds: two lines of 7 characters make 14, and the last part
        // has a single line of 7.
        const qsizetype chars = i < 2 ? 14 : 7;
        QCOMPARE(cell(list, i, 2, Qt::ToolTipRole), QStringLiteral("%1 字符，首行：%2").arg(chars).arg(firstLines.at(i)));
        names << cell(list, i, 0);
        sizes << cell(list, i, 1);
    }

    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
    QCOMPARE(form->statusLabel()->text(), Finished);
    QCOMPARE(rowsOf(list), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(cell(list, i, 2), QStringLiteral("完成"));
        // The preview's names and sizes must be those of the real split. The size is also checked
        // against the file on disk, so a preview that merely estimated would fail here.
        QCOMPARE(cell(list, i, 0), names.at(i));
        QCOMPARE(cell(list, i, 1), sizes.at(i));
        QCOMPARE(QFileInfo(cell(list, i, 0)).size(), sizes.at(i).toLongLong());
    }
}

// The header and name options: enabled where they apply, used by the job,
// kept in the per-user store and never in the configuration file.
void TestSplitForm::headerAndNameOptions()
{
    {
        // The block ends the life of the QSettings object, which writes the removal out before the
        // form is built and reads the group. Removing the group name takes all the keys below it
        // along, including choices left by earlier cases.
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit");
        store.remove("TextSplitForm");
    }
    const QString input = m_dir.filePath("in.txt");
    const QString outDir = m_dir.filePath("named");
    QVERIFY(formtest::writeFile(input, QStringLiteral("表头\n序\n第1章 甲\n乙\n第2章 丙\n").toUtf8()));
    record().File = input;
    record().Path = outDir;
    // The split by number has no match to take a name from, so cbNameFromMatch must start out
    // disabled. The clicks on the two separator ways below have to enable it.
    record().SplitWay = SplitByPartNum;
    auto form = newForm();
    auto *repeat = child<QCheckBox>(form.get(), "cbRepeatHeader");
    auto *lines = child<QSpinBox>(form.get(), "sbRepeatHeader");
    auto *named = child<QCheckBox>(form.get(), "cbNameFromMatch");
    QVERIFY(!repeat->isChecked());
    QVERIFY(!lines->isEnabled());
    QVERIFY(!named->isEnabled());
    repeat->setChecked(true);
    QVERIFY(lines->isEnabled());
    child<QRadioButton>(form.get(), "rbWithSeparateString")->click();
    QVERIFY(named->isEnabled());
    child<QRadioButton>(form.get(), "rbWithSeparateRegex")->click();
    QVERIFY(named->isEnabled());
    named->setChecked(true);
    child<QLineEdit>(form.get(), "leSeparateRegex")->setText(QStringLiteral("第[0-9]+章"));
    // Index 1 puts the match into the lower part, so that each chapter's part begins with its own
    // heading.
    child<QComboBox>(form.get(), "cbSeparateStringPlace")->setCurrentIndex(1);

    auto *start = child<QPushButton>(form.get(), "btStartSplit");
    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
    QCOMPARE(form->statusLabel()->text(), Finished);
    const QStringList names = QDir(outDir).entryList(QDir::Files, QDir::Name);
    // The part before the first heading has no match and is named by the line after the header.
    // The others take the whole line of their heading, 第1章 甲, although the expression matches only
    // 第1章.
    QCOMPARE(names, QStringList({"in.001.序.txt", "in.002.第1章 甲.txt", "in.003.第2章 丙.txt"}));
    // The header line is put before the third part, once, as the spin box says 1. The first part
    // holds it already as its own text.
    QCOMPARE(formtest::readAll(outDir + "/in.003.第2章 丙.txt"), QStringLiteral("表头\n第2章 丙\n").toUtf8());
    // The first window has to be gone before the next is built, so that the values checked below
    // can only come from the store.
    form.reset();

    auto again = newForm();
    QVERIFY(child<QCheckBox>(again.get(), "cbRepeatHeader")->isChecked());
    QCOMPARE(child<QSpinBox>(again.get(), "sbRepeatHeader")->value(), 1);
    QVERIFY(child<QCheckBox>(again.get(), "cbNameFromMatch")->isChecked());
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit");
    QCOMPARE(store.value("TextSplitForm/RepeatHeader").toBool(), true);
    QCOMPARE(store.value("TextSplitForm/NameFromMatch").toBool(), true);
    const QByteArray withOptions = formtest::savedConfig();
    QVERIFY(!withOptions.isEmpty());
    QVERIFY(!withOptions.contains("Repeat"));
    QVERIFY(!withOptions.contains("NameFrom"));
    // Changing the options in an open window must not alter the configuration file by a single
    // byte. Comparing the whole contents notices this even for keys that the searches above do not
    // name.
    child<QCheckBox>(again.get(), "cbRepeatHeader")->setChecked(false);
    child<QCheckBox>(again.get(), "cbNameFromMatch")->setChecked(false);
    QCOMPARE(formtest::savedConfig(), withOptions);
}

// The entry fills in the headings' expression and the lower place, so each
// part begins at its heading's line, indentation included.
void TestSplitForm::chapterEntry()
{
    const QString input = m_dir.filePath("novel.txt");
    const QString outDir = m_dir.filePath("chapters");
    // Blank lines before the first heading. They are expected at the start of the first part and
    // must not become a part of their own, so the split gives two files and not three.
    const QByteArray front = QStringLiteral("\n\n").toUtf8();
    // The heading is indented with two ideographic spaces, which belong to its part. The next line
    // mentions 第三章 in the middle of a sentence; an expression that matched anywhere in a line
    // would cut there and give a third file.
    const QByteArray one = QStringLiteral("\u3000\u3000第一章 起\n书中说到第三章时如何。\n\n").toUtf8();
    const QByteArray two = QStringLiteral("第二章 承\n正文\n").toUtf8();
    QVERIFY(formtest::writeFile(input, front + one + two));
    record().File = input;
    record().Path = outDir;
    record().SplitWay = SplitByPartNum;
    auto form = newForm();
    // Set to the upper place first, so that the change to the lower one by the button can be seen.
    // Had it been there already, the check below would prove nothing.
    child<QComboBox>(form.get(), "cbSeparateStringPlace")->setCurrentIndex(0);
    child<QRadioButton>(form.get(), "rbWithSeparateRegex")->click();
    // The button is enabled with the expression way only, so the click before this one is needed
    // for it to have an effect.
    child<QPushButton>(form.get(), "btChapters")->click();
    QCOMPARE(child<QLineEdit>(form.get(), "leSeparateRegex")->text(), chapterheading::expression());
    QCOMPARE(child<QComboBox>(form.get(), "cbSeparateStringPlace")->currentData(), QVariant(SeparatorInLowerPart));

    auto *start = child<QPushButton>(form.get(), "btStartSplit");
    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
    QCOMPARE(form->statusLabel()->text(), Finished);
    QStringList names = QDir(outDir).entryList(QDir::Files, QDir::Name);
    QCOMPARE(names.size(), 2);
    QCOMPARE(formtest::readAll(outDir + "/" + names.at(0)), front + one);
    QCOMPARE(formtest::readAll(outDir + "/" + names.at(1)), two);
}

// "CSV 记录": the preview and the split count records, not lines; the choice
// is kept in the per-user store and never in the configuration file.
void TestSplitForm::csvRecordsOption()
{
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit");
        store.remove("TextSplitForm");
    }
    const QString input = m_dir.filePath("records.csv");
    const QString outDir = m_dir.filePath("records");
    // The first record has a line feed inside its quotes, the second doubled quotes and a CR LF
    // inside them. That makes four lines in the file but two records; with one per part, counting
    // lines would give four parts.
    const QByteArray first = "id,\"note\nmore\"\n";
    const QByteArray second = "1,\"a \"\"b\"\"\r\nc\"\r\n";
    QVERIFY(formtest::writeFile(input, first + second));
    record().File = input;
    record().Path = outDir;
    record().SplitWay = SplitByPartLine;
    record().PartLine = 1;
    auto form = newForm();
    auto *records = child<QCheckBox>(form.get(), "cbCsvRecords");
    auto *list = child<XPartListView>(form.get(), "twFiles");
    QVERIFY(!records->isChecked());
    records->setChecked(true);

    auto *preview = child<QPushButton>(form.get(), "btPreviewSplit");
    preview->click();
    QTRY_VERIFY_WITH_TIMEOUT(preview->isEnabled(), 120000);
    QCOMPARE(rowsOf(list), 2);
    // The text is ASCII, so the number of bytes is also the number of characters. The first line
    // shown ends at the line feed inside the quotes, although the record goes on after it.
    QCOMPARE(cell(list, 0, 2, Qt::ToolTipRole), QStringLiteral("%1 字符，首行：id,\"note").arg(first.size()));

    auto *start = child<QPushButton>(form.get(), "btStartSplit");
    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
    QCOMPARE(form->statusLabel()->text(), Finished);
    // Compared byte by byte: the line ends inside and after the records, LF in one and CR LF in
    // the other, must reach the parts as they are.
    QCOMPARE(formtest::readAll(outDir + "/records.01.csv"), first);
    QCOMPARE(formtest::readAll(outDir + "/records.02.csv"), second);
    form.reset();

    auto again = newForm();
    QVERIFY(child<QCheckBox>(again.get(), "cbCsvRecords")->isChecked());
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit");
    QCOMPARE(store.value("TextSplitForm/CsvRecords").toBool(), true);
    const QByteArray withOption = formtest::savedConfig();
    QVERIFY(!withOption.isEmpty());
    QVERIFY(!withOption.contains("Csv"));
    // The toggle goes to the per-user store, so the configuration file has to stay the same to the
    // byte.
    child<QCheckBox>(again.get(), "cbCsvRecords")->setChecked(false);
    QCOMPARE(formtest::savedConfig(), withOption);
}

// The row of the part numbers' digits and of empty parts: right after the
// options row, used by the preview and the job alike, kept in the per-user
// store and never in the configuration file.
void TestSplitForm::namingRow()
{
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit");
        store.remove("TextSplitForm");
    }
    const QString input = m_dir.filePath("in.txt");
    const QString outDir = m_dir.filePath("elided");
    // Splitting at each bar gives nothing, "a", nothing and "b", with nothing after the last bar.
    // With the bars dropped and empty parts left out, "a" and "b" remain, numbered 001 and 002
    // without a gap.
    QVERIFY(formtest::writeFile(input, QByteArray("|a||b|")));
    record().File = input;
    record().Path = outDir;
    record().SplitWay = SplitBySeparateString;
    record().SeparateString = QStringLiteral("|");
    record().SeparateStringPlace = SeparatorDropped;
    auto form = newForm();
    auto *row = form->findChild<QLayout *>("layNaming");
    auto *options = form->findChild<QLayout *>("layOptions");
    QVERIFY(row && options);
    // A layout added to another layout has that layout as its QObject parent, so both rows must
    // lead to the same grid.
    auto *grid = qobject_cast<QGridLayout *>(row->parent());
    QVERIFY(grid && grid == options->parent());
    int rowAt = 0, optionsAt = 0, span = 0;
    // getItemPosition() returns four numbers and only the row matters here, so the other three all
    // go into one variable that is not read.
    grid->getItemPosition(grid->indexOf(row), &rowAt, &span, &span, &span);
    grid->getItemPosition(grid->indexOf(options), &optionsAt, &span, &span, &span);
    QCOMPARE(rowAt, optionsAt + 1);
    auto *digits = child<QSpinBox>(form.get(), "sbDigits");
    auto *elide = child<QCheckBox>(form.get(), "cbElideEmpty");
    QVERIFY(row->indexOf(digits) >= 0 && row->indexOf(elide) >= 0);
    QCOMPARE(digits->value(), 0);
    // The value 0 is displayed as a word instead of a number: it asks for the default number of
    // digits.
    QCOMPARE(digits->text(), QStringLiteral("默认"));
    QCOMPARE(digits->maximum(), 9);
    QVERIFY(!elide->isChecked());
    digits->setValue(3);
    elide->setChecked(true);

    auto *list = child<XPartListView>(form.get(), "twFiles");
    const QStringList names { "in.001.txt", "in.002.txt" };
    // The preview runs first and the job second, against the same expected names. The start button
    // serves as the end signal for both, since each of them disables it while it runs.
    for (const char *button : { "btPreviewSplit", "btStartSplit" }) {
        auto *start = child<QPushButton>(form.get(), "btStartSplit");
        child<QPushButton>(form.get(), button)->click();
        QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
        QCOMPARE(rowsOf(list), 2);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(QFileInfo(cell(list, i, 0)).fileName(), names.at(i));
    }
    QCOMPARE(QDir(outDir).entryList(QDir::Files, QDir::Name), names);
    QCOMPARE(formtest::readAll(outDir + "/in.002.txt"), QByteArray("b"));
    form.reset();

    auto again = newForm();
    QCOMPARE(child<QSpinBox>(again.get(), "sbDigits")->value(), 3);
    QVERIFY(child<QCheckBox>(again.get(), "cbElideEmpty")->isChecked());
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit");
    QCOMPARE(store.value("TextSplitForm/PartDigits").toInt(), 3);
    QCOMPARE(store.value("TextSplitForm/ElideEmpty").toBool(), true);
    const QByteArray saved = formtest::savedConfig();
    QVERIFY(!saved.isEmpty());
    QVERIFY(!saved.contains("Digits"));
    QVERIFY(!saved.contains("Elide"));
    store.remove("TextSplitForm/PartDigits");
    store.remove("TextSplitForm/ElideEmpty");
}

// The packing choices: with the separator ways only, one or the other, kept in
// the per-user store; the preview marks the parts the chapter audit speaks of.
void TestSplitForm::packingAndFindings()
{
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit");
        store.remove("TextSplitForm");
    }
    const QString input = m_dir.filePath("novel.txt");
    // The headings are numbered 1, 3, 3, 4, 5, and chapter 4 has only a blank line below it. This
    // gives exactly three findings: chapter 2 is missing, 3 is repeated, and 4 is empty.
    QVERIFY(formtest::writeFile(
        input, QStringLiteral("书\n第1章 甲\n文\n第3章 乙\n文\n第3章 丙\n文\n第4章 丁\n\n第5章 戊\n文\n").toUtf8()));
    record().File = input;
    record().Path = m_dir.filePath("packed");
    record().SplitWay = SplitByPartNum;
    auto form = newForm();
    auto *byCount = child<QCheckBox>(form.get(), "cbChaptersPerPart");
    auto *count = child<QSpinBox>(form.get(), "sbChaptersPerPart");
    auto *bySize = child<QCheckBox>(form.get(), "cbPackSize");
    auto *size = child<QLineEdit>(form.get(), "lePackSize");
    QVERIFY(!byCount->isEnabled());
    QVERIFY(!bySize->isEnabled());
    child<QRadioButton>(form.get(), "rbWithSeparateRegex")->click();
    QVERIFY(byCount->isEnabled());
    QVERIFY(bySize->isEnabled());
    // The size edit follows its own check box and not just the way, so it stays off until the next
    // line checks the box.
    QVERIFY(!size->isEnabled());
    bySize->setChecked(true);
    QVERIFY(size->isEnabled());
    // The two ways of packing exclude each other: checking this one has to uncheck the other.
    byCount->setChecked(true);
    QVERIFY(!bySize->isChecked());
    QVERIFY(count->isEnabled());
    // Five chapters in pairs give three parts: 1 and the first 3, the second 3 and 4, and 5 alone.
    // The text before the first heading goes with the first part instead of counting as a chapter.
    count->setValue(2);
    child<QLineEdit>(form.get(), "leSeparateRegex")->setText(chapterheading::expression());
    child<QComboBox>(form.get(), "cbSeparateStringPlace")->setCurrentIndex(1);

    auto *preview = child<QPushButton>(form.get(), "btPreviewSplit");
    preview->click();
    QTRY_VERIFY_WITH_TIMEOUT(preview->isEnabled(), 120000);
    QCOMPARE(form->statusLabel()->text(),
             QStringLiteral("完成分割预览：3 个块文件，未写入任何文件。章节检查发现 3 处问题，见标记的行。"));
    auto *list = child<XPartListView>(form.get(), "twFiles");
    QCOMPARE(rowsOf(list), 3);
    // A finding belongs to the part with the later heading of the two it names, and a row can
    // carry several, one per line. The gap before the first chapter 3 is in row 0, while the
    // repeat and the empty chapter 4 are both in row 1.
    QCOMPARE(cell(list, 0, 0, Qt::ToolTipRole), QStringLiteral("“第1章 甲”与“第3章 乙”之间缺少第 2 章"));
    QCOMPARE(cell(list, 1, 2, Qt::ToolTipRole),
             QStringLiteral("章节序号重复：“第3章 乙”之后又是“第3章 丙”\n空章节：“第4章 丁”之后只有空行"));
    QVERIFY(list->model()->index(1, 0).data(Qt::BackgroundRole).isValid());
    // The last part has no finding, so it keeps the plain background and the usual tooltip, which
    // ends in its first line.
    QVERIFY(!list->model()->index(2, 0).data(Qt::BackgroundRole).isValid());
    QVERIFY(cell(list, 2, 2, Qt::ToolTipRole).endsWith(QStringLiteral("首行：第5章 戊")));
    form.reset();

    auto again = newForm();
    QVERIFY(child<QCheckBox>(again.get(), "cbChaptersPerPart")->isChecked());
    QVERIFY(!child<QCheckBox>(again.get(), "cbPackSize")->isChecked());
    QCOMPARE(child<QSpinBox>(again.get(), "sbChaptersPerPart")->value(), 2);
    // The size box is unchecked here, and the text typed for it is stored all the same, as it was
    // typed and while the window is open.
    child<QLineEdit>(again.get(), "lePackSize")->setText(QStringLiteral("5 KB"));
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit");
    QCOMPARE(store.value("TextSplitForm/ChaptersPerPartCount").toInt(), 2);
    QCOMPARE(store.value("TextSplitForm/PackSizeText").toString(), QStringLiteral("5 KB"));
    const QByteArray saved = formtest::savedConfig();
    QVERIFY(!saved.isEmpty());
    QVERIFY(!saved.contains("Pack"));
    QVERIFY(!saved.contains("PerPart"));
}

// Past the first twenty findings the rows stay unmarked and the status counts
// the rest by kind.
void TestSplitForm::findingsCapped()
{
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit");
        store.remove("TextSplitForm");
    }
    const QString input = m_dir.filePath("repeats.txt");
    QString text = QStringLiteral("书\n");
    // Thirty headings with the same number make 29 repeats, as the first one repeats nothing. 20
    // of them are listed, and the other 9 are only counted in the status.
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("第1章\n文\n");
    QVERIFY(formtest::writeFile(input, text.toUtf8()));
    record().File = input;
    record().Path = m_dir.filePath("repeats");
    record().SplitWay = SplitBySeparateRegex;
    record().SeparateRegex = chapterheading::expression();
    record().SeparateStringPlace = SeparatorInLowerPart;
    auto form = newForm();
    auto *preview = child<QPushButton>(form.get(), "btPreviewSplit");
    preview->click();
    QTRY_VERIFY_WITH_TIMEOUT(preview->isEnabled(), 120000);
    QCOMPARE(form->statusLabel()->text(),
             QStringLiteral("完成分割预览：31 个块文件，未写入任何文件。章节检查发现 20 处问题，见标记的行。"
                            "另有 9 处章节问题未逐条列出：序号重复 9 处。"));
    auto *list = child<XPartListView>(form.get(), "twFiles");
    // Row 0 is the text before the headings and row 1 the first chapter, so the repeats begin at
    // row 2. The twenty that are listed fill rows 2 to 21, and row 22 is the first left unmarked.
    QVERIFY(list->model()->index(21, 0).data(Qt::BackgroundRole).isValid());
    QVERIFY(!list->model()->index(22, 0).data(Qt::BackgroundRole).isValid());
}

// A failure that the job finds is told in the status line, without a notice and without rows. This
// differs from missingInputNotice(), where the window itself refuses the input before there is a
// job.
void TestSplitForm::jobFailureInStatus()
{
    // An empty file passes the window's check; the job reports the failure.
    QVERIFY(formtest::writeFile(m_dir.filePath("empty.txt"), QByteArray()));
    record().File = m_dir.filePath("empty.txt");
    record().Path = m_dir.filePath("parts");
    NoticeCatcher catcher;
    auto form = newForm();
    auto *start = child<QPushButton>(form.get(), "btStartSplit");
    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
    QCOMPARE(catcher.notices.size(), 0);
    QCOMPARE(form->statusLabel()->text(), QStringLiteral("文件分割错误：源文件为空或无法读取数据。"));
    QCOMPARE(rowsOf(child<XPartListView>(form.get(), "twFiles")), 0);
}

void TestSplitForm::stopDropsLateRecords()
{
    const QString input = m_dir.filePath("long.txt");
    // One line per part makes 3000 files, enough work for the job to be still running when its
    // first part arrives and Stop is clicked.
    QVERIFY(setUpLineSplit(input, 3000, m_dir.filePath("many"), 1));
    auto form = newForm();
    auto *start = child<QPushButton>(form.get(), "btStartSplit");
    auto *stop = child<QPushButton>(form.get(), "btStopSplit");
    auto *list = child<XPartListView>(form.get(), "twFiles");

    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(partsReceived(list) > 0, 120000);
    // Kept only as an identity for the late records below. The object may be gone after the stop,
    // so the pointer may be passed on and compared, but not followed.
    FileTask *oldTask = form->tasks().task();
    const int oldId = form->tasks().taskId();
    stop->click();

    QVERIFY(start->isEnabled());
    QVERIFY(!stop->isEnabled());
    QVERIFY(!form->tasks().task());
    // Checked right after click(), without a wait: Stop returns only once the job has left its
    // thread.
    QCOMPARE(form->tasks().pool()->activeThreadCount(), 0);
    // Taken after the click, so that rows which Stop itself may still bring in do not count as
    // late ones.
    const int rows = rowsOf(list);
    const QString status = form->statusLabel()->text();

    // Whatever the stopped job had queued, and records carrying its identity.
    QCoreApplication::processEvents();
    FileTaskSign late;
    late.taskId = oldId;
    late.task = oldTask;
    late.target = input;
    // One record of each kind, since each would leave another trace if it were accepted: a start
    // changes the status and clears the list, a part adds a row, and an end changes the status and
    // the buttons.
    for (FileTaskSign::Kind kind : {FileTaskSign::TaskStarted, FileTaskSign::ItemFinished, FileTaskSign::TaskFinished}) {
        late.kind = kind;
        form->slot_task(late);
    }
    // A record has to match the current job in both number and task. This one has the valid number
    // with the old task, so a check of the number alone would let it through.
    late.taskId = form->tasks().taskId();
    late.kind = FileTaskSign::ItemFinished;
    form->slot_task(late); // current number, but not the current job

    QCOMPARE(rowsOf(list), rows);
    QCOMPARE(form->statusLabel()->text(), status);
    QVERIFY(start->isEnabled());
    QVERIFY(!stop->isEnabled());
}

void TestSplitForm::closeDuringJobWaitsAndSaves()
{
    const QString input = m_dir.filePath("long-close.txt");
    QVERIFY(setUpLineSplit(input, 3000, m_dir.filePath("closing"), 1));

    // Created with new because WA_DeleteOnClose lets the form delete itself, which a smart pointer
    // would do a second time. The guard below turns null when that happens.
    auto *form = new TextSplitForm();
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    QPointer<TextSplitForm> guard(form);
    child<QPushButton>(form, "btStartSplit")->click();
    QTRY_VERIFY_WITH_TIMEOUT(partsReceived(child<XPartListView>(form, "twFiles")) > 0, 120000);
    // Both values are changed after Start has saved the record, so 42 and the new history entry
    // can only get there through the save on closing. Start had stored 1 line per part.
    child<QLineEdit>(form, "leSeparateString")->setText("at close");
    child<QSpinBox>(form, "sbFileLine")->setValue(42);
    // Start has already written the window's name here. Clearing it makes the check below depend
    // on close().
    XCfg::instance()->form.clear();

    const XTaskPool *pool = form->tasks().pool();
    QVERIFY(form->close());
    // The job has returned and is gone before close() comes back.
    QVERIFY(guard);
    QVERIFY(!form->tasks().task());
    QCOMPARE(pool->activeThreadCount(), 0);
    QCOMPARE(XCfg::instance()->form, QStringLiteral("TextSplitForm"));
    QCOMPARE(record().PartLine, 42);
    QCOMPARE(record().SepStrHis, QStringList({"at close"}));

    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit");
    QVERIFY(!store.value("TextSplitForm/Geometry").toByteArray().isEmpty());
    QVERIFY(!store.value("TextSplitForm/State").toByteArray().isEmpty());

    // Closing only schedules the deletion. The deferred delete is sent explicitly here, so the
    // guard can be checked at once and the form was still usable for the checks above.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard);
}

void TestSplitForm::windowStateRestored()
{
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit");
        store.remove("TextSplitForm");
    }
    auto first = newForm();
    QCOMPARE(first->size(), QSize(700, 500)); // nothing stored: initial size
    // Must differ from the initial 700 by 500, or the second window could not show whether it
    // restored a size or just took the default.
    first->resize(640, 420);
    first->close();

    auto second = newForm();
    QCOMPARE(second->size(), QSize(640, 420));
    second->close();
}

void TestSplitForm::createFormOverride()
{
    auto form = newForm();
    // The name asked for and the class made are not the same: from this window, "FileJoinForm" has
    // to give a TextJoinForm. A null result fails the cast checks below before the pointers are
    // used.
    QPointer<MainForm> join = form->createForm("FileJoinForm");
    QPointer<MainForm> split = form->createForm("TextSplitForm");
    QVERIFY(qobject_cast<TextJoinForm *>(join));
    QVERIFY(qobject_cast<TextSplitForm *>(split));
    QVERIFY(join->testAttribute(Qt::WA_DeleteOnClose));
    // Forms made by createForm() delete themselves on closing, so the case does not delete them.
    // The QPointers turn null once the deferred deletes have been sent.
    join->close();
    split->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!join);
    QVERIFY(!split);
}

// The bar shows the current job's TaskProgress records only, and goes when
// the job has ended.
void TestSplitForm::progressBar()
{
    const QString input = m_dir.filePath("bar.txt");
    QVERIFY(setUpLineSplit(input, 50, m_dir.filePath("bar"), 10));
    auto form = newForm();
    QProgressBar *bar = form->progressBar();
    QVERIFY(bar);
    QVERIFY(bar->isHidden());

    // Handled before any record of the real job is delivered.
    child<QPushButton>(form.get(), "btStartSplit")->click();
    FileTaskSign info;
    info.kind = FileTaskSign::TaskProgress;
    // Number and task are those of the running job, so the form accepts the record as if the job
    // had sent it.
    info.taskId = form->tasks().taskId();
    info.task = form->tasks().task();
    info.bytesDone = 42 * 1000 * 1000;
    info.bytesTotal = 100 * 1000 * 1000;
    info.msecsElapsed = 2000;
    form->slot_task(info);
    QVERIFY(!bar->isHidden());
    QCOMPARE(bar->value(), 42);
    // 42 MB in 2 seconds is 21.0 MB/s, with 1 MB as 1000000 bytes. The remaining 58 MB take about
    // 2.8 seconds at that speed, shown rounded as 0:03.
    QCOMPARE(bar->text(), QStringLiteral("42%  21.0 MB/s  剩余 0:03"));

    FileTaskSign stale = info;
    // The number before the current one. If the record were accepted, the bar would go to 90.
    stale.taskId = info.taskId - 1;
    stale.bytesDone = 90 * 1000 * 1000;
    form->slot_task(stale);
    QCOMPARE(bar->value(), 42);

    QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(form.get(), "btStartSplit")->isEnabled(), 120000);
    QVERIFY(bar->isHidden());
    QCOMPARE(rowsOf(child<XPartListView>(form.get(), "twFiles")), 5);
}

void TestSplitForm::dropFile_data()
{
    QTest::addColumn<QStringList>("dropped"); // names in m_dir; "http:" ones as they are
    QTest::addColumn<bool>("taken");
    QTest::newRow("a file") << QStringList{"in.txt"} << true;
    QTest::newRow("a folder") << QStringList{"folder"} << false;
    QTest::newRow("a missing file") << QStringList{"gone.txt"} << false;
    QTest::newRow("a web address") << QStringList{"http://example.org/a.txt"} << false;
    // Two files are refused even though the first would be accepted alone: the window has one
    // input and does not pick one itself.
    QTest::newRow("two files") << QStringList{"in.txt", "in2.txt"} << false;
}

// A dropped file fills the input and the output folder as the file dialog
// does; anything else leaves both and says why.
void TestSplitForm::dropFile()
{
    QFETCH(QStringList, dropped);
    QFETCH(bool, taken);
    QVERIFY(formtest::writeFile(m_dir.filePath("in.txt"), "x"));
    QVERIFY(formtest::writeFile(m_dir.filePath("in2.txt"), "y"));
    QVERIFY(QDir(m_dir.path()).mkpath("folder"));
    record().File = QStringLiteral("before.txt");
    record().Path = QStringLiteral("before");
    auto form = newForm();

    QList<QUrl> urls;
    // Plain names become file URLs below the test folder, which is how a drop from a file manager
    // arrives. The web address is passed unchanged, to be refused as not local.
    for (const QString &name : dropped)
        urls << (name.startsWith("http:") ? QUrl(name) : QUrl::fromLocalFile(m_dir.filePath(name)));
    QList<noticebox::Notice> notices;
    QVERIFY(formtest::dropUrls(form.get(), urls, &notices));

    const QString file = child<QLineEdit>(form.get(), "leFile")->text();
    const QString dir = child<QLineEdit>(form.get(), "lePath")->text();
    if (taken) {
        QCOMPARE(file, native(m_dir.filePath("in.txt")));
        // The output folder becomes the folder of the dropped file, replacing the stored one, just
        // as in chooseFile().
        QCOMPARE(dir, native(m_dir.path()));
        QCOMPARE(notices.size(), 0);
    } else {
        QCOMPARE(file, QStringLiteral("before.txt"));
        QCOMPARE(dir, QStringLiteral("before"));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.constFirst().title, QStringLiteral("提示"));
    }
}

// Tab and Shift+Tab go on to the next field; Ctrl+Tab types the tab.
void TestSplitForm::tabLeavesTextBoxes()
{
    // The text box is enabled only while its check box is on, and a disabled widget cannot take
    // the focus that the case depends on.
    record().PartHeadAddText = true;
    record().PartHeadText.clear();
    auto form = newForm();
    form->show();
    // hasFocus() is true only in the active window, so being exposed on the screen would not be
    // enough here.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto *head = child<QTextEdit>(form.get(), "tePartHeadText");

    head->setFocus();
    QTest::keyClick(head, Qt::Key_Tab);
    QVERIFY(!head->hasFocus());
    QCOMPARE(head->toPlainText(), QString());

    head->setFocus();
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still set.
    QTest::keyClick(head, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(!head->hasFocus());

    head->setFocus();
    QTest::keyClick(head, Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(head->hasFocus());
    QCOMPARE(head->toPlainText(), QStringLiteral("\t"));
}

// "编码：" beside the input: the chosen name reads a GBK input that two
// characters leave to guesswork, and the choice is kept in the per-user store.
void TestSplitForm::encodingChoice()
{
    const QString input = m_dir.filePath("short.txt");
    const QString outDir = m_dir.filePath("parts");
    const QByteArray gbk = QTextCodec::codecForName("GB18030")->fromUnicode(QStringLiteral("谢谢\n中文\n"));
    QVERIFY(formtest::writeFile(input, gbk));
    record().File = input;
    record().Path = outDir;
    record().SplitWay = SplitByPartLine;
    record().PartLine = 1;
    // A head text shows the codec the parts are written with.
    record().PartHeadAddText = true;
    record().PartHeadText = QStringLiteral("头");
    {
        auto form = newForm();
        auto *choice = child<QComboBox>(form.get(), "cbEncoding");
        QCOMPARE(choice->parentWidget(), child<QLineEdit>(form.get(), "leFile")->parentWidget());
        QCOMPARE(choice->itemText(0), QStringLiteral("自动检测"));
        // findText() gives -1 for a name that is not in the list, which would leave the box
        // without a choice instead of reporting an error.
        choice->setCurrentIndex(choice->findText(QStringLiteral("GB18030")));
        auto *start = child<QPushButton>(form.get(), "btStartSplit");
        start->click();
        QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
        QCOMPARE(formtest::readAll(outDir + "/short.01.txt"),
                 QTextCodec::codecForName("GB18030")->fromUnicode(QStringLiteral("头谢谢\n")));
        form->close();
    }
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit");
    QCOMPARE(store.value("TextSplitForm/Encoding").toString(), QStringLiteral("GB18030"));
    // Left in the store, the choice would also apply to windows built later, among them those of
    // inputEncodingLabel(), which expects detection until it chooses a name itself.
    store.remove("TextSplitForm/Encoding");
}

// "输出编码：" beside the input's encoding: the parts, head text included, are
// written in the name chosen; the choice is kept in the per-user store only.
void TestSplitForm::outputEncodingChoice()
{
    const QString input = m_dir.filePath("gb.txt");
    const QString outDir = m_dir.filePath("utf8parts");
    QVERIFY(formtest::writeFile(input, QTextCodec::codecForName("GB18030")->fromUnicode(QStringLiteral("谢谢\n中文\n"))));
    record().File = input;
    record().Path = outDir;
    record().SplitWay = SplitByPartLine;
    record().PartLine = 1;
    record().PartHeadAddText = true;
    record().PartHeadText = QStringLiteral("头");
    {
        auto form = newForm();
        auto *choice = child<QComboBox>(form.get(), "cbOutputEncoding");
        QCOMPARE(choice->parentWidget(), child<QComboBox>(form.get(), "cbEncoding")->parentWidget());
        QCOMPARE(choice->itemText(0), QStringLiteral("同源文件"));
        auto *encoding = child<QComboBox>(form.get(), "cbEncoding");
        encoding->setCurrentIndex(encoding->findText(QStringLiteral("GB18030"))); // two characters: no guesswork
        choice->setCurrentIndex(choice->findText(QStringLiteral("UTF-8")));
        auto *start = child<QPushButton>(form.get(), "btStartSplit");
        start->click();
        QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
        // Head text and body come from different sources, the settings and a GB18030 file, and
        // must both end up in UTF-8 within the same part.
        QCOMPARE(formtest::readAll(outDir + "/gb.01.txt"), QStringLiteral("头谢谢\n").toUtf8());
        QCOMPARE(formtest::readAll(outDir + "/gb.02.txt"), QStringLiteral("头中文\n").toUtf8());
        form->close();
    }
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit");
    QCOMPARE(store.value("TextSplitForm/OutputEncoding").toString(), QStringLiteral("UTF-8"));
    auto again = newForm();
    auto *kept = child<QComboBox>(again.get(), "cbOutputEncoding");
    QCOMPARE(kept->currentText(), QStringLiteral("UTF-8"));
    const QByteArray config = formtest::savedConfig();
    QVERIFY(!config.isEmpty());
    // Index 0 is the entry that keeps the source's encoding. It is stored as an empty name, and
    // the configuration file does not change with it.
    kept->setCurrentIndex(0);
    QCOMPARE(formtest::savedConfig(), config);
    // QSettings objects for the same location share their values within a process, so this one
    // sees the change that the window has just made without being opened again.
    QCOMPARE(store.value("TextSplitForm/OutputEncoding").toString(), QString());
    // The window goes first, so that nothing it might still store can bring back the keys removed
    // below.
    again.reset();
    QDir(outDir).removeRecursively();
    store.remove("TextSplitForm/OutputEncoding");
    store.remove("TextSplitForm/Encoding");
}

// Beside "编码：": the encoding the input will be read with and the round that
// decided it, before any start, found again when the path or the choice changes;
// nothing for a path that names no regular file, and a FIFO does not block.
void TestSplitForm::inputEncodingLabel_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("red");

    // Repeated twenty times to give the detector enough text to decide on. encodingChoice() uses
    // the opposite, two short lines that leave it guessing.
    const QByteArray gb = QTextCodec::codecForName("GB18030")->fromUnicode(
        QStringLiteral("山风吹过旷野，他背着行囊一路向北。天色渐暗，远处的村庄亮起了灯火。\n").repeated(20));
    QTest::newRow("detector") << "gb.txt" << gb << "" << "GB18030（检测器）" << false;
    // The literal is split after the mark because a hex escape takes all the hex digits that
    // follow, and "abc" would be read as part of it.
    QTest::newRow("mark") << "bom.txt" << QByteArray("\xEF\xBB\xBF" "abc\n") << "" << "UTF-8（字节顺序标记）" << false;
    QTest::newRow("utf-8") << "u8.txt" << QStringLiteral("中文\n").toUtf8() << "" << "UTF-8（UTF-8 校验）" << false;
    // The bytes are GB18030, yet the chosen name is shown: a choice overrides whatever the
    // contents suggest.
    QTest::newRow("chosen") << "gb.txt" << gb << "UTF-16LE" << "UTF-16LE（指定）" << false;
    QTest::newRow("missing") << "" << QByteArray() << "" << "" << false;
    QTest::newRow("FIFO") << "FIFO" << QByteArray() << "" << "" << false;
    QTest::newRow("folder") << "folder" << QByteArray() << "" << "" << false;
}

void TestSplitForm::inputEncodingLabel()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, chosen);
    QFETCH(QString, shown);
    QFETCH(bool, red);

    QString path = m_dir.filePath(file.isEmpty() ? QStringLiteral("no-such.txt") : file);
    if (oddFileKinds().contains(file))
        path = makeOddFile(file, m_dir.path(), QStringLiteral("label-") + file);
    else if (!file.isEmpty())
        QVERIFY(formtest::writeFile(path, bytes));
    QVERIFY(!path.isEmpty());
    const QString other = m_dir.filePath("other.txt");
    // A UTF-8 mark followed by two bytes that are not valid UTF-8. The label must still name the
    // mark as what decided, which shows that the mark comes before any check of the contents.
    QVERIFY(formtest::writeFile(other, "\xEF\xBB\xBF\xFF\xFE"));
    record().File = other;
    auto form = newForm();
    auto *label = child<XEncodingLabel>(form.get(), "lbInputEncoding");
    QVERIFY(label);
    auto *choice = child<QComboBox>(form.get(), "cbEncoding");
    QCOMPARE(label->parentWidget(), choice->parentWidget());
    QVERIFY(child<QLayout>(form.get(), "lay2")->indexOf(label) >= 0);
    const QString prefix = QStringLiteral("读入编码：");
    QTRY_VERIFY(!label->busy());
    QCOMPARE(label->text(), prefix + QStringLiteral("UTF-8（字节顺序标记）")); // the stored input, at once

    child<QLineEdit>(form.get(), "leFile")->setText(QDir::toNativeSeparators(path));
    if (!chosen.isEmpty())
        choice->setCurrentIndex(choice->findText(chosen));
    // The change has to start a new search at once. Without this check, the wait below could end
    // on the state from before the change and compare the old text.
    QVERIFY(label->busy());
    QTRY_VERIFY(!label->busy());
    QCOMPARE(label->text(), shown.isEmpty() ? QString() : prefix + shown);
    QCOMPARE(label->styleSheet().contains(QStringLiteral("red")), red);
    if (!shown.isEmpty())
        QCOMPARE(label->toolTip(), QStringLiteral("开始时按此编码读取输入文件"));

    // A choice the label follows: back to detection.
    choice->setCurrentIndex(choice->findText(QStringLiteral("GB18030")));
    QTRY_VERIFY(!label->busy());
    // A chosen name does not bring up a label for a path without a regular file: there the text
    // stays empty, while the other rows now show the choice.
    QCOMPARE(label->text(), shown.isEmpty() ? QString() : prefix + QStringLiteral("GB18030（指定）"));
    choice->setCurrentIndex(0);
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit").remove("TextSplitForm/Encoding");
}

// "写出校验清单" is kept in the per-user store, never in the configuration file,
// and the split it starts writes STEM.sha256 beside the parts.
void TestSplitForm::manifestOption()
{
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit");
        store.remove("TextSplitForm");
    }
    const QString input = m_dir.filePath("book.txt");
    const QString outDir = m_dir.filePath("withManifest");
    // Three lines in parts of two give two parts, so the folder holds three files with the
    // manifest. Sorted by name, book.sha256 comes after the numbered parts.
    QVERIFY(formtest::writeFile(input, QByteArray("one\ntwo\nthree\n")));
    record().File = input;
    record().Path = outDir;
    record().SplitWay = SplitByPartLine;
    record().PartLine = 2;
    {
        auto form = newForm();
        auto *manifest = child<QCheckBox>(form.get(), "cbManifest");
        QVERIFY(manifest);
        QCOMPARE(manifest->text(), QStringLiteral("写出校验清单（.sha256）"));
        QVERIFY(form->findChild<QLayout *>("layNaming")->indexOf(manifest) >= 0);
        QVERIFY(!manifest->isChecked());
        // Taken before the toggle and compared right after it, while the window is open, so any
        // trace of the option in the configuration file would be noticed.
        const QByteArray config = formtest::savedConfig();
        manifest->setChecked(true);
        QCOMPARE(formtest::savedConfig(), config);
        auto *start = child<QPushButton>(form.get(), "btStartSplit");
        start->click();
        QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
        QCOMPARE(QDir(outDir).entryList(QDir::Files, QDir::Name),
                 QStringList({"book.01.txt", "book.02.txt", "book.sha256"}));
        const QByteArray written = formtest::readAll(outDir + "/book.sha256");
        // Each line of the manifest ends in two spaces, the bare file name without its folder, and
        // a line feed, the form that sha256sum also writes.
        QVERIFY(written.contains("  book.01.txt\n"));
        QVERIFY(written.contains("  book.02.txt\n"));
    }
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit");
    QCOMPARE(store.value("TextSplitForm/Manifest").toBool(), true);
    auto again = newForm();
    auto *manifest = child<QCheckBox>(again.get(), "cbManifest");
    QVERIFY(manifest->isChecked());
    // Goes to the store as soon as the box changes, which the object opened above sees. The window
    // built for the last run therefore starts with the option off.
    manifest->setChecked(false);
    QCOMPARE(store.value("TextSplitForm/Manifest").toBool(), false);
    again.reset();
    // Without it, no manifest.
    QDir(outDir).removeRecursively();
    auto plain = newForm();
    auto *start = child<QPushButton>(plain.get(), "btStartSplit");
    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
    // The folder was removed before this run, so a manifest found now could only have come from
    // it, not from the first split.
    QCOMPARE(QDir(outDir).entryList(QDir::Files, QDir::Name), QStringList({"book.01.txt", "book.02.txt"}));
    plain.reset();
    QDir(outDir).removeRecursively();
}

int main(int argc, char **argv)
{
    return formtest::run<TestSplitForm>(argc, argv);
}

#include "tst_splitform.moc"
