/*
 * Drives the join window the way a user does, by clicking, dropping and picking in its widgets,
 * and checks the rows, the status label, the stored settings and the joined file. A typical test
 * writes inputs with makeInput, lists them with addRows, sets the output path, clicks Start and
 * waits until Start is enabled again, which marks the end of the job. Settings live in two places:
 * the configuration record, which is set up anew before each test, and the per-user QSettings
 * store, which lasts for the whole run together with the scratch folder. Tests that depend on an
 * untouched store therefore remove the window's group first. Widgets are found by object name and
 * menu actions by their text, so renaming either in the window breaks the tests.
 */
#include "oddfiles.h"
#include "formtest.h"

#include "settings/xcfg.h"
#include "textio/textencoding.h"
#include "join/joinencodings.h"
#include "settings/splitchoices.h"
#include "split/textsplittask.h"
#include "ui/filetreeitem.h"
#include "ui/joinencodingcolumn.h"
#include "ui/textjoinform.h"
#include "ui/xclicklabel.h"
#include "ui/xfilelistwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMimeData>
#include <QUrl>

#include <cerrno>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTextCodec>
#include <QTextEdit>

#include <memory>

using formtest::DialogStub;
using formtest::NoticeCatcher;
using formtest::StatusLog;

namespace {

// All four boxes are listed so that textBoxEnabling can check that the other three stay disabled,
// not just that the right one is enabled.
const QStringList TextBoxes = {"tePartHeadText", "tePartTailText", "teFileHeadText", "teFileTailText"};

// Searches all descendants and gives null when the name is missing or the widget is not a T. Most
// callers use the result at once.
template<typename T>
T *child(QWidget *form, const QString &name)
{
    return form->findChild<T *>(name);
}

// Refers to the live configuration, not a copy. Set it before newForm(), which loads from it, and
// read it after Start or close, which write to it. init() sets up the root anew for each test, so
// fetch it again rather than keep the reference.
XCfgTextJoin &record()
{
    return XCfg::instance()->join;
}

// Expected paths take the same conversion as those the window shows, so the comparisons hold
// whatever the platform's separator is.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Gives one text per row in list order, so the result can be compared directly with that of
// decidedTexts.
QStringList encodingTexts(XFileListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts.append(list->topLevelItem(i)->text(FileTreeItem::EncodingColumn));
    return texts;
}

// What the join decides for the rows as they stand, in the column's words.
QStringList decidedTexts(XFileListWidget *list, const QString &forAll)
{
    // The paths go in list order. The choices are keyed by path, so if one file were listed twice
    // with two choices, the later row's would count for both.
    QStringList paths;
    QHash<QString, QString> own;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        auto *row = static_cast<FileTreeItem *>(list->topLevelItem(i));
        paths.append(row->fileInfo.absoluteFilePath());
        // Only rows with a choice of their own enter the hash; a row left out falls back to
        // forAll, and an empty forAll means detection.
        if (!row->chosenEncoding().isEmpty())
            own.insert(paths.last(), row->chosenEncoding());
    }
    // Asks the deciding function directly, so the tests compare the column with the decision
    // itself instead of repeating its wording for every row.
    const Valued<QList<TextEncoding>> decided = decideJoinEncodings(paths, forAll, own);
    QStringList texts;
    for (const TextEncoding &encoding : decided.value())
        texts.append(encoding.label());
    return texts;
}

// Picks `name` in the encoding column's editor of `row`, as a user does.
void pickInColumn(XFileListWidget *list, int row, const QString &name)
{
    QTreeWidgetItem *item = list->topLevelItem(row);
    list->setCurrentItem(item, FileTreeItem::EncodingColumn);
    list->editItem(item, FileTreeItem::EncodingColumn);
    // The combo box exists only once editItem has opened the editor, so it has to be looked up
    // after that call and again for each pick.
    auto *editor = list->findChild<QComboBox *>("cbRowEncoding");
    // A failing check in here leaves only this helper; the calling test runs on and has to notice
    // by its own checks.
    QVERIFY(editor);
    QCOMPARE(editor->itemText(0), QStringLiteral("自动检测"));
    QCOMPARE(editor->count(), encodingChoices().size() + 1);
    // An empty name stands for automatic detection, the extra first entry. findText gives -1 for
    // an unknown name, which the next check stops.
    const int at = editor->findText(name.isEmpty() ? QStringLiteral("自动检测") : name);
    QVERIFY(at >= 0);
    editor->setCurrentIndex(at);
    // setCurrentIndex does not emit activated, which Qt keeps for picks made by the user, so the
    // signal is raised by hand.
    Q_EMIT editor->activated(at);
}

QStringList rowPaths(XFileListWidget *list)
{
    QStringList paths;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        paths.append(list->topLevelItem(i)->text(0));
    return paths;
}

} // namespace

// The base class supplies the set-up and, after each test, the check that no window is left. Every
// form must therefore be gone when its test function returns.
class TestJoinForm : public formtest::WindowTest
{
    Q_OBJECT

private Q_SLOTS:
    void windowAndWidgets_data();
    void windowAndWidgets();
    void textBoxEnabling_data();
    void textBoxEnabling();
    void settingsMapping();
    void notices_data();
    void notices();
    void addFiles();
    void chooseOutputFile();
    void reorderedRowsJoinInThatOrder();
    void jobFailureInStatus();
    void listLockedWhileRunning();
    void stopDropsLateRecords();
    void dropAppendsFiles();
    void rowsClearedAtStart();
    void closeSavesWindowAndSettings();
    void encodingChoice();
    void sortByNameAndOptions();
    void encodingColumn();
    void rowChoiceUsedByJoin_data();
    void rowChoiceUsedByJoin();
    void manifestListsItsParts();

private:
    // Ownership by unique_ptr destroys the form at the end of the test's scope, before cleanup()
    // looks for leftover windows.
    std::unique_ptr<TextJoinForm> newForm() { return std::make_unique<TextJoinForm>(); }
    QString makeInput(const QString &name, const QByteArray &bytes);
    void addRows(TextJoinForm *form, const QStringList &paths);
};

// Returns an empty path when writing fails. A file of the same name from an earlier test is
// truncated, so names such as a.txt can be used again with new contents.
QString TestJoinForm::makeInput(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    if (!formtest::writeFile(path, bytes))
        return QString();
    return path;
}

// Fills the list through the add button, answering its dialog with `paths`.
void TestJoinForm::addRows(TextJoinForm *form, const QStringList &paths)
{
    // The answer must be queued before the click, because an empty queue counts as a cancel and a
    // cancel empties the list. The stub goes at the end of this function and puts the former hook
    // back. Rows already listed are replaced, not added to.
    DialogStub dialogs;
    dialogs.answers.push_back(paths);
    child<QPushButton>(form, "btAddFile")->click();
}

void TestJoinForm::windowAndWidgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");

    // For widgets that are neither button nor label checkWidget ignores the text column, so "" is
    // only a filler here.
    QTest::newRow("twFiles") << "twFiles" << "XFileListWidget" << "" << true;
    QTest::newRow("btAddFile") << "btAddFile" << "QPushButton" << "添加要合并的文件" << true;
    QTest::newRow("lb2") << "lb2" << "QLabel" << "请选择合并后的新文件：" << true;
    QTest::newRow("leEntireFile") << "leEntireFile" << "QLineEdit" << "" << true;
    QTest::newRow("btSelEntireFile") << "btSelEntireFile" << "QPushButton" << "选择合并后的文件" << true;
    QTest::newRow("cbPartHeadAddText") << "cbPartHeadAddText" << "QCheckBox" << "每块头添加" << true;
    // The four text boxes begin disabled because their check boxes begin unticked; Stop begins
    // disabled because no job is running.
    QTest::newRow("tePartHeadText") << "tePartHeadText" << "QTextEdit" << "" << false;
    QTest::newRow("cbPartTailAddText") << "cbPartTailAddText" << "QCheckBox" << "每块尾添加" << true;
    QTest::newRow("tePartTailText") << "tePartTailText" << "QTextEdit" << "" << false;
    QTest::newRow("cbFileHeadAddText") << "cbFileHeadAddText" << "QCheckBox" << "文件头添加" << true;
    QTest::newRow("teFileHeadText") << "teFileHeadText" << "QTextEdit" << "" << false;
    QTest::newRow("cbFileTailAddText") << "cbFileTailAddText" << "QCheckBox" << "文件尾添加" << true;
    QTest::newRow("teFileTailText") << "teFileTailText" << "QTextEdit" << "" << false;
    QTest::newRow("btStopJoin") << "btStopJoin" << "QPushButton" << "中止合并" << false;
    QTest::newRow("btStartJoin") << "btStartJoin" << "QPushButton" << "开始合并" << true;
}

void TestJoinForm::windowAndWidgets()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, text);
    QFETCH(bool, enabled);

    auto form = newForm();
    formtest::checkFrame(form.get(), QStringLiteral("TextJoinForm"), QStringLiteral("Orvessa文本文件合并"));
    QWidget *w = child<QWidget>(form.get(), name);
    formtest::checkWidget(w, className, text, enabled, false);
    // A failed check inside checkWidget returns only from that helper, so the test has to stop
    // here itself before it uses w.
    if (QTest::currentTestFailed())
        return;
    // The type-specific checks run only on the rows whose widget has that type; the remaining rows
    // end with the common checks above.
    if (auto *edit = qobject_cast<QTextEdit *>(w)) {
        QCOMPARE(edit->maximumHeight(), 90);
        QCOMPARE(edit->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    } else if (auto *list = qobject_cast<XFileListWidget *>(w)) {
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("文件"));
        QCOMPARE(list->headerItem()->text(1), QStringLiteral("大小（字节）"));
        QCOMPARE(list->headerItem()->text(2), QStringLiteral("状态"));
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(list->columnWidth(0), 400);
        QVERIFY(!list->header()->sectionsMovable());
        QCOMPARE(list->topLevelItemCount(), 0);
    }
}

void TestJoinForm::textBoxEnabling_data()
{
    QTest::addColumn<QString>("checkBox");
    QTest::addColumn<QString>("textBox");
    QTest::newRow("part head") << "cbPartHeadAddText" << "tePartHeadText";
    QTest::newRow("part tail") << "cbPartTailAddText" << "tePartTailText";
    QTest::newRow("file head") << "cbFileHeadAddText" << "teFileHeadText";
    QTest::newRow("file tail") << "cbFileTailAddText" << "teFileTailText";
}

void TestJoinForm::textBoxEnabling()
{
    QFETCH(QString, checkBox);
    QFETCH(QString, textBox);

    auto form = newForm();
    auto *box = child<QCheckBox>(form.get(), checkBox);
    box->click();
    // The comparison is true for exactly one name. For the "part head" row, tePartHeadText must be
    // enabled and the other three must not.
    for (const QString &name : TextBoxes)
        QCOMPARE(child<QTextEdit>(form.get(), name)->isEnabled(), name == textBox);
    box->click();
    for (const QString &name : TextBoxes)
        QVERIFY(!child<QTextEdit>(form.get(), name)->isEnabled());
}

void TestJoinForm::settingsMapping()
{
    XCfgTextJoin stored;
    stored.EntireFile = "out/joined.txt";
    stored.PartHeadAddText = true;
    stored.PartHeadText = "<<\n";
    stored.PartTailAddText = false;
    // A text whose check box is off: it must still be loaded into its box and saved again, only
    // with the box disabled.
    stored.PartTailText = "不用的尾";
    stored.FileHeadAddText = false;
    stored.FileHeadText = "";
    stored.FileTailAddText = true;
    stored.FileTailText = "完\n";
    // Has to precede newForm(), since the form takes its widgets' contents from the record while
    // it is built.
    record() = stored;

    auto form = newForm();
    auto *out = child<QLineEdit>(form.get(), "leEntireFile");
    QCOMPARE(out->text(), native("out/joined.txt"));
    QVERIFY(child<QCheckBox>(form.get(), "cbPartHeadAddText")->isChecked());
    QVERIFY(!child<QCheckBox>(form.get(), "cbPartTailAddText")->isChecked());
    QVERIFY(!child<QCheckBox>(form.get(), "cbFileHeadAddText")->isChecked());
    QVERIFY(child<QCheckBox>(form.get(), "cbFileTailAddText")->isChecked());
    QCOMPARE(child<QTextEdit>(form.get(), "tePartHeadText")->toPlainText(), QStringLiteral("<<\n"));
    QCOMPARE(child<QTextEdit>(form.get(), "tePartTailText")->toPlainText(), QStringLiteral("不用的尾"));
    QCOMPARE(child<QTextEdit>(form.get(), "teFileTailText")->toPlainText(), QStringLiteral("完\n"));
    // Loaded check boxes enable their text boxes.
    QCOMPARE(child<QTextEdit>(form.get(), "tePartHeadText")->isEnabled(), true);
    QCOMPARE(child<QTextEdit>(form.get(), "tePartTailText")->isEnabled(), false);
    QCOMPARE(child<QTextEdit>(form.get(), "teFileTailText")->isEnabled(), true);

    // Back: the output path as typed (not trimmed), every other widget as it stands.
    out->setText(" spaced/name.txt ");
    child<QCheckBox>(form.get(), "cbPartTailAddText")->click();
    // Its check box stays unticked, so this covers the other direction: the text of a disabled box
    // is saved too, while FileHeadAddText remains false.
    child<QTextEdit>(form.get(), "teFileHeadText")->setPlainText("头");
    // Closing writes the widgets back to the record. It also stores the form's name, which
    // notices() expects to stay empty when Start is refused.
    form->close();

    QCOMPARE(XCfg::instance()->form, QStringLiteral("TextJoinForm"));
    QCOMPARE(record().EntireFile, native(" spaced/name.txt "));
    QCOMPARE(record().PartHeadAddText, true);
    QCOMPARE(record().PartHeadText, QStringLiteral("<<\n"));
    QCOMPARE(record().PartTailAddText, true);
    QCOMPARE(record().PartTailText, QStringLiteral("不用的尾"));
    QCOMPARE(record().FileHeadAddText, false);
    QCOMPARE(record().FileHeadText, QStringLiteral("头"));
    QCOMPARE(record().FileTailAddText, true);
    QCOMPARE(record().FileTailText, QStringLiteral("完\n"));

    // A later window shows the stored texts and an empty list.
    auto later = newForm();
    QCOMPARE(child<QLineEdit>(later.get(), "leEntireFile")->text(), native(" spaced/name.txt "));
    QCOMPARE(child<XFileListWidget>(later.get(), "twFiles")->topLevelItemCount(), 0);
}

void TestJoinForm::notices_data()
{
    // "%1" stands for the test's folder, where a.txt and sub/ exist.
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("withRows");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("oddKind");

    const QString noOutput = QStringLiteral("请选择合并后的新文件！");
    const QString noRows = QStringLiteral("请添加要合并的！");
    const QString isInput = QStringLiteral("合并后的新文件不能是要合并的文件之一！");
    QTest::newRow("empty output path") << "" << true << noOutput << QString();
    QTest::newRow("blank output path") << "   " << true << noOutput << QString();
    QTest::newRow("no rows") << "%1/out.txt" << false << noRows << QString();
    // Both the path and the rows are missing, yet one box is expected: the output path is checked
    // first and the check ends there.
    QTest::newRow("both missing: first box only") << " " << false << noOutput << QString();
    QTest::newRow("output is an input") << "%1/a.txt" << true << isInput << QString();
    // This path and the link in the next row differ from a.txt as strings but lead to the same
    // file, so comparing the spelling alone would let the join write over its own input.
    QTest::newRow("output is an input, other spelling") << "%1/sub/../a.txt" << true << isInput << QString();
    QTest::newRow("output is an input through a link") << "%1/link.txt" << true << isInput << QString();
    // The rows are b.txt, a.txt and one odd file of each kind in turn.
    const QString odd = QStringLiteral("要合并的文件中有不是普通文件的（目录、设备、管道或套接字）！");
    for (const QString &kind : oddFileKinds())
        QTest::addRow("a %s among the inputs", qPrintable(kind)) << "%1/out.txt" << true << odd << kind;
}

void TestJoinForm::notices()
{
    QFETCH(QString, output);
    QFETCH(bool, withRows);
    QFETCH(QString, text);
    QFETCH(QString, oddKind);

    const QString a = makeInput("a.txt", "A\n");
    const QString b = makeInput("b.txt", "B\n");
    QVERIFY(QDir(m_dir.path()).mkpath("sub"));
    // The scratch folder outlives each data row and QFile::link fails on an existing name, so the
    // link left by the row before has to go first.
    QFile::remove(m_dir.filePath("link.txt"));
    QVERIFY(QFile::link(a, m_dir.filePath("link.txt")));

    NoticeCatcher catcher;
    auto form = newForm();
    // a.txt, the file the output may clash with, is second, so a check that looked only at the
    // first row would miss it.
    QStringList rows{b, a};
    if (!oddKind.isEmpty()) {
        rows << makeOddFile(oddKind, m_dir.path(), QStringLiteral("odd-") + oddKind);
        // makeOddFile reports failure with an empty path; without this check the row would go on
        // without its odd file.
        QVERIFY(!rows.last().isEmpty());
    }
    if (withRows)
        addRows(form.get(), rows);
    // replace() changes the string it is called on, so it works on a copy of output. For example
    // "%1/a.txt" becomes the full path of a.txt in the scratch folder.
    child<QLineEdit>(form.get(), "leEntireFile")->setText(QString(output).replace("%1", m_dir.path()));
    child<QPushButton>(form.get(), "btStartJoin")->click();

    formtest::checkNotice(catcher.notices, form.get(), text);
    if (QTest::currentTestFailed())
        return;
    // The refusal has to come before anything starts: no task exists, the buttons are as before,
    // and a.txt still holds its own bytes.
    QVERIFY(!form->tasks().task());
    QVERIFY(child<QPushButton>(form.get(), "btStartJoin")->isEnabled());
    QVERIFY(!child<QPushButton>(form.get(), "btStopJoin")->isEnabled());
    QCOMPARE(XCfg::instance()->form, QString()); // settings not taken over
    QCOMPARE(formtest::readAll(a), QByteArray("A\n"));
}

void TestJoinForm::addFiles()
{
    const QString a = makeInput("a.txt", "AAAA");
    const QString b = makeInput("b.txt", "B");
    record().EntireFile = native("/data/joined/all.txt");
    auto form = newForm();
    // Typed but not stored, so the text box and the record now name different folders, and the
    // request shows which of them the dialog starts in.
    child<QLineEdit>(form.get(), "leEntireFile")->setText("/elsewhere/typed.txt");
    auto *list = child<XFileListWidget>(form.get(), "twFiles");

    DialogStub dialogs;
    // One answer for each click below, in order: two files, one file, and an empty list for a
    // cancelled dialog.
    dialogs.answers = {QStringList{b, a}, QStringList{a}, QStringList()};
    auto *add = child<QPushButton>(form.get(), "btAddFile");

    add->click();
    QCOMPARE(dialogs.requests.size(), 1);
    const filedialogs::Request request = dialogs.requests.first();
    QCOMPARE(request.kind, filedialogs::Request::OpenFiles);
    QCOMPARE(request.parent, form.get());
    QCOMPARE(request.caption, QStringLiteral("请选择一个或多个要合并的文件"));
    QCOMPARE(request.dir, native("/data/joined")); // from the record, not the text box
    QCOMPARE(request.filter, QStringLiteral("所有文件 (*.*)"));
    // The rows keep the dialog's order, b before a, without sorting. Their sizes are 1 byte for
    // "B" and 4 for "AAAA".
    QCOMPARE(rowPaths(list), QStringList({native(b), native(a)}));
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("1"));
    QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("4"));
    QCOMPARE(list->topLevelItem(1)->text(2), QString());

    add->click(); // a second choice replaces the first
    QCOMPARE(rowPaths(list), QStringList({native(a)}));

    add->click(); // cancelled: the list is emptied
    QCOMPARE(dialogs.requests.size(), 3);
    QCOMPARE(list->topLevelItemCount(), 0);
}

void TestJoinForm::chooseOutputFile()
{
    record().EntireFile = native("/data/joined/all.txt");
    auto form = newForm();
    auto *out = child<QLineEdit>(form.get(), "leEntireFile");
    out->setText("/typed/elsewhere.txt");

    DialogStub dialogs;
    dialogs.answers = {QStringList(), QStringList{"/data/new/out.txt"}};
    auto *choose = child<QPushButton>(form.get(), "btSelEntireFile");

    // A cancel keeps the typed path here, unlike the add button, where it empties the list.
    choose->click(); // cancelled
    QCOMPARE(out->text(), QStringLiteral("/typed/elsewhere.txt"));
    choose->click();
    QCOMPARE(out->text(), native("/data/new/out.txt"));
    QCOMPARE(record().EntireFile, native("/data/joined/all.txt")); // only Start and close store it

    QCOMPARE(dialogs.requests.size(), 2);
    for (const filedialogs::Request &request : dialogs.requests) {
        QCOMPARE(request.kind, filedialogs::Request::SaveFile);
        QCOMPARE(request.parent, form.get());
        QCOMPARE(request.caption, QStringLiteral("请选择合并后的新文件"));
        QCOMPARE(request.dir, native("/data/joined"));
    }
}

void TestJoinForm::reorderedRowsJoinInThatOrder()
{
    const QString a = makeInput("a.txt", "A1\nA2\n");
    const QString b = makeInput("b.txt", "B1\n");
    const QString c = makeInput("c.txt", "C1\n");
    const QString output = m_dir.filePath("joined.txt");

    // Must exist before Start, as it collects only while it lives, and only the texts it is given.
    // installFilter() has by then been called from initTestCase.
    StatusLog status({QStringLiteral("开始合并..."), QStringLiteral("完成合并。")});
    auto form = newForm();
    auto *list = child<XFileListWidget>(form.get(), "twFiles");
    auto *start = child<QPushButton>(form.get(), "btStartJoin");
    addRows(form.get(), {a, b, c});
    child<QLineEdit>(form.get(), "leEntireFile")->setText(output);

    // The move slots act on the current row. Row 2 of a b c is c, which goes to the top; row 1 is
    // then a, which moves down past b.
    list->setCurrentItem(list->topLevelItem(2));
    list->slot_atTop(); // c a b
    list->setCurrentItem(list->topLevelItem(1));
    list->slot_atDown(); // c b a
    QCOMPARE(rowPaths(list), QStringList({native(c), native(b), native(a)}));

    start->click();
    // Start is disabled within the click itself, so the wait below cannot succeed before the run
    // has begun. The wait keeps handling events, which lets the job's records arrive, and gives up
    // after 120 seconds.
    QVERIFY(!start->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
    QVERIFY(!child<QPushButton>(form.get(), "btStopJoin")->isEnabled());
    QCOMPARE(formtest::readAll(output), formtest::readAll(c) + formtest::readAll(b) + formtest::readAll(a));
    // Comparing the whole list proves that each text came once and in this order, not merely that
    // both appeared.
    QCOMPARE(status.texts(), QStringList({QStringLiteral("开始合并..."), QStringLiteral("完成合并。")}));
    QCOMPARE(form->statusLabel()->text(), QStringLiteral("完成合并。"));
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        QCOMPARE(list->topLevelItem(i)->text(2), QStringLiteral("完成"));
    QCOMPARE(record().EntireFile, native(output));
}

// The row menu sorts the parts of a split back into order; the line-end and
// skip options reach the job, live in the per-user store and never in the
// configuration file.
void TestJoinForm::sortByNameAndOptions()
{
    {
        // Earlier forms in this run wrote to the same store. The inner block ends the QSettings
        // object, which writes the removal out before the form reads.
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit");
        store.remove("TextJoinForm");
    }
    // Listed as 10, 2, 1 so that sorting has work to do, and parts 10 and 2 lack a final line feed
    // so that the line-end option has too.
    const QString p10 = makeInput("t.10.csv", "id\n10");
    const QString p2 = makeInput("t.2.csv", "id\n2");
    const QString p1 = makeInput("t.1.csv", "id\n1\n");
    const QString output = m_dir.filePath("table.csv");
    auto form = newForm();
    auto *list = child<XFileListWidget>(form.get(), "twFiles");
    addRows(form.get(), {p10, p2, p1});
    QAction *sort = nullptr;
    for (QAction *action : list->rowMenu()->actions()) {
        if (action->text() == QStringLiteral("按名称排序"))
            sort = action;
    }
    QVERIFY(sort);
    sort->trigger();
    // The numbers count as numbers: a plain text comparison would give t.1, t.10, t.2.
    QCOMPARE(rowPaths(list), QStringList({native(p1), native(p2), native(p10)}));

    auto *skip = child<QCheckBox>(form.get(), "cbSkipLines");
    auto *lines = child<QSpinBox>(form.get(), "sbSkipLines");
    QVERIFY(!lines->isEnabled());
    skip->setChecked(true);
    QVERIFY(lines->isEnabled());
    lines->setValue(1);
    child<QCheckBox>(form.get(), "cbEnsureNewline")->setChecked(true);
    child<QLineEdit>(form.get(), "leEntireFile")->setText(output);
    auto *start = child<QPushButton>(form.get(), "btStartJoin");
    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
    // The first part is kept whole, "id" and "1". Each later part loses its first line and gains
    // the missing line feed, leaving "2" and "10", so the header appears once.
    QCOMPARE(formtest::readAll(output), QByteArray("id\n1\n2\n10\n"));
    // Destroyed without close(), so whatever the next window shows had been stored without a
    // close.
    form.reset();

    // Kept for the next window, beside the geometry; the configuration file is as it was.
    auto again = newForm();
    QVERIFY(child<QCheckBox>(again.get(), "cbEnsureNewline")->isChecked());
    QVERIFY(child<QCheckBox>(again.get(), "cbSkipLines")->isChecked());
    QCOMPARE(child<QSpinBox>(again.get(), "sbSkipLines")->value(), 1);
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit");
    QCOMPARE(store.value("TextJoinForm/EnsureNewline").toBool(), true);
    const QByteArray withOptions = formtest::savedConfig();
    // savedConfig() returns nothing on failure, and nothing would also pass the two checks below,
    // so an empty result is ruled out first.
    QVERIFY(!withOptions.isEmpty());
    QVERIFY(!withOptions.contains("EnsureNewline"));
    QVERIFY(!withOptions.contains("Skip"));
    child<QCheckBox>(again.get(), "cbEnsureNewline")->setChecked(false);
    child<QCheckBox>(again.get(), "cbSkipLines")->setChecked(false);
    // Changing both options back must leave the configuration bytes exactly as they were.
    QCOMPARE(formtest::savedConfig(), withOptions);
}

void TestJoinForm::jobFailureInStatus()
{
    const QString a = makeInput("a.txt", "A\n");
    auto form = newForm();
    addRows(form.get(), {a});
    // The folder does not exist, but the checks made on Start do not look at that, so the job
    // starts and fails when it creates the output.
    child<QLineEdit>(form.get(), "leEntireFile")->setText(m_dir.filePath("no-such-dir/out.txt"));
    auto *start = child<QPushButton>(form.get(), "btStartJoin");
    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
    // The failure's own text; the system's reason is the label's tooltip.
    QCOMPARE(form->statusLabel()->text(), QStringLiteral("错误：无法创建合并的新文件。"));
    // ENOENT is the system's "no such file or directory"; qt_error_string gives its text in the
    // same words and language as this machine uses.
    QCOMPARE(form->statusLabel()->toolTip(), qt_error_string(ENOENT));
}

void TestJoinForm::listLockedWhileRunning()
{
    const QString a = makeInput("a.txt", "A\n");
    auto form = newForm();
    auto *list = child<XFileListWidget>(form.get(), "twFiles");
    auto *add = child<QPushButton>(form.get(), "btAddFile");
    auto *start = child<QPushButton>(form.get(), "btStartJoin");
    auto *stop = child<QPushButton>(form.get(), "btStopJoin");
    addRows(form.get(), {a});
    child<QLineEdit>(form.get(), "leEntireFile")->setText(m_dir.filePath("out.txt"));
    // Remembered before the first run, so the test can ask for exactly this policy again without
    // fixing which one it is.
    const Qt::ContextMenuPolicy editable = list->contextMenuPolicy();

    // Until the job's end is handled, its rows can be neither replaced nor edited.
    start->click();
    // No events are handled between the click and these checks, so the lock has to be set by the
    // click itself.
    QVERIFY(!add->isEnabled());
    QCOMPARE(list->contextMenuPolicy(), Qt::PreventContextMenu);
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
    QVERIFY(add->isEnabled());
    QCOMPARE(list->contextMenuPolicy(), editable);

    // The second run ends by Stop. The list must be free again as soon as the click returns, so
    // there is no wait here.
    start->click();
    QVERIFY(!add->isEnabled());
    stop->click();
    QVERIFY(add->isEnabled());
    QCOMPARE(list->contextMenuPolicy(), editable);
}

void TestJoinForm::stopDropsLateRecords()
{
    const QString a = makeInput("a.txt", "A\n");
    auto form = newForm();
    auto *list = child<XFileListWidget>(form.get(), "twFiles");
    addRows(form.get(), {a});
    child<QLineEdit>(form.get(), "leEntireFile")->setText(m_dir.filePath("out.txt"));
    auto *start = child<QPushButton>(form.get(), "btStartJoin");
    // A marker text: it must still be there at the end, so any record of the stopped run that
    // reached the label would show.
    form->statusLabel()->setText("before");

    start->click();
    // The task and its id have to be read before Stop, which clears the task; the late records
    // below carry both, as real ones would.
    FileTask *oldTask = form->tasks().task();
    const int oldId = form->tasks().taskId();
    child<QPushButton>(form.get(), "btStopJoin")->click();
    QVERIFY(!form->tasks().task());
    QVERIFY(start->isEnabled());

    QCoreApplication::processEvents(); // whatever the stopped job had queued
    auto *row = static_cast<FileTreeItem *>(list->topLevelItem(0));
    // Read after the queue has been emptied, so that the comparison covers only the records sent
    // by hand below.
    const QString rowState = row->text(2);
    FileTaskSign late;
    late.taskId = oldId;
    late.task = oldTask;
    late.item = row;
    // A failure code with a text of its own, so a record that was wrongly accepted would leave a
    // visible trace.
    late.code = -1;
    late.message = "late";
    // Calls the slot directly with each of the four kinds. The form has to recognise them as
    // belonging to a finished run, since their contents are otherwise in order.
    for (FileTaskSign::Kind kind : {FileTaskSign::TaskStarted, FileTaskSign::ItemStarted, FileTaskSign::ItemFinished,
                     FileTaskSign::TaskFinished}) {
        late.kind = kind;
        form->slot_task(late);
    }
    QCOMPARE(row->text(2), rowState);
    QCOMPARE(form->statusLabel()->text(), QStringLiteral("before"));
    QVERIFY(start->isEnabled());
    QVERIFY(!child<QPushButton>(form.get(), "btStopJoin")->isEnabled());
}

void TestJoinForm::closeSavesWindowAndSettings()
{
    {
        // Removes any geometry an earlier test left, so the values found below can come only from
        // this window.
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit");
        store.remove("TextJoinForm");
    }
    // A bare pointer on purpose: with WA_DeleteOnClose the window deletes itself, and a unique_ptr
    // would delete it a second time.
    auto *form = new TextJoinForm();
    form->setAttribute(Qt::WA_DeleteOnClose);
    // Turns null when the form is destroyed, which lets the test check the deletion without
    // touching the form.
    QPointer<TextJoinForm> guard(form);
    // Differs from the 700 by 500 that checkFrame expects of a new window, so the last comparison
    // can succeed only if the size was restored.
    form->resize(610, 430);
    child<QLineEdit>(form, "leEntireFile")->setText("closing.txt");
    QVERIFY(form->close());
    QCOMPARE(record().EntireFile, QStringLiteral("closing.txt"));
    // Deletion on close is deferred to the event loop, and none is running here, so the pending
    // deletes are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard);

    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit");
    QVERIFY(!store.value("TextJoinForm/Geometry").toByteArray().isEmpty());
    QVERIFY(!store.value("TextJoinForm/State").toByteArray().isEmpty());
    auto again = newForm();
    QCOMPARE(again->size(), QSize(610, 430));
}

// Dropped files follow the rows already there, in the order given; a folder
// among them is left out with a notice.
void TestJoinForm::dropAppendsFiles()
{
    const QString a = makeInput("a.txt", "A\n");
    const QString b = makeInput("b.txt", "B\n");
    const QString c = makeInput("c.txt", "C\n");
    QVERIFY(QDir(m_dir.path()).mkpath("folder"));
    auto form = newForm();
    addRows(form.get(), {a});

    QList<noticebox::Notice> notices;
    // The folder stands between the two files, which shows that leaving it out does not end the
    // drop: b still follows c.
    QVERIFY(formtest::dropUrls(form.get(),
                               {QUrl::fromLocalFile(c), QUrl::fromLocalFile(m_dir.filePath("folder")), QUrl::fromLocalFile(b)},
                               &notices));

    auto *list = child<XFileListWidget>(form.get(), "twFiles");
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0);
    // The extra parentheses keep the macro from taking the commas inside the braces as argument
    // separators.
    QCOMPARE(rows, (QStringList{native(a), native(c), native(b)}));
    QCOMPARE(notices.size(), 1);
}

// A run that fails before its first input shows no state left from the last one.
void TestJoinForm::rowsClearedAtStart()
{
    const QString a = makeInput("a.txt", "A\n");
    auto form = newForm();
    addRows(form.get(), {a});
    auto *list = child<XFileListWidget>(form.get(), "twFiles");
    auto *row = static_cast<FileTreeItem *>(list->topLevelItem(0));
    // Puts the row by hand into the state a finished join leaves. The check after it makes sure
    // there is something to clear.
    row->setState(int(FileTaskSign::ItemFinished), 0, QString());
    QCOMPARE(row->text(2), QStringLiteral("完成"));

    child<QLineEdit>(form.get(), "leEntireFile")->setText(m_dir.filePath("no-such-dir/out.txt"));
    auto *start = child<QPushButton>(form.get(), "btStartJoin");
    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
    // The output cannot be created, so no input is reached and no record would overwrite the old
    // state; Start itself has to clear it.
    QCOMPARE(row->text(2), QString());
}

// "编码：" above the list: "自动检测" first, the choice reaches the job and the
// per-user store, and each row tells the encoding its input was read with and
// whether bytes were replaced.
void TestJoinForm::encodingChoice()
{
    const QString gbk = makeInput("gbk.txt", QTextCodec::codecForName("GB18030")->fromUnicode(QStringLiteral("谢谢\n")));
    // Byte 0xFF cannot occur in GB18030, so reading this file replaces exactly one character with
    // U+FFFD. The job still completes, and the row's state and tooltip tell the number.
    const QString bad = makeInput("bad.txt", "ok \xFF\n");
    const QString output = m_dir.filePath("joined.txt");
    {
        auto form = newForm();
        auto *choice = child<QComboBox>(form.get(), "cbEncoding");
        QCOMPARE(choice->itemText(0), QStringLiteral("自动检测"));
        QCOMPARE(choice->itemText(1), QStringLiteral("UTF-8"));
        QCOMPARE(choice->currentIndex(), 0);
        choice->setCurrentIndex(choice->findText(QStringLiteral("GB18030")));
        auto *list = child<XFileListWidget>(form.get(), "twFiles");
        addRows(form.get(), {gbk, bad});
        child<QLineEdit>(form.get(), "leEntireFile")->setText(output);
        auto *start = child<QPushButton>(form.get(), "btStartJoin");
        start->click();
        QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
        // The output is UTF-8 whatever the inputs were read with.
        QCOMPARE(formtest::readAll(output), QStringLiteral("谢谢\nok \uFFFD\n").toUtf8());
        QCOMPARE(list->topLevelItem(0)->toolTip(0), QStringLiteral("编码：GB18030（指定）"));
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("完成"));
        QVERIFY(list->topLevelItem(1)->toolTip(0).contains(replacedText(1)));
        QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("完成，但") + replacedText(1));
        form->close();
    }
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit");
    QCOMPARE(store.value("TextJoinForm/Encoding").toString(), QStringLiteral("GB18030"));
    auto again = newForm();
    auto *choice = child<QComboBox>(again.get(), "cbEncoding");
    QCOMPARE(choice->currentText(), QStringLiteral("GB18030"));
    choice->setCurrentIndex(0);
    // Detection is stored as an empty value, not as its label. A new QSettings object reads what
    // was written on the change, as the form has not been closed.
    QCOMPARE(QSettings(QSettings::NativeFormat, QSettings::UserScope, "lorvenik", "filesplit")
                 .value("TextJoinForm/Encoding").toString(), QString());
}

// The list's "编码" column shows what the join reads each input with: each
// file its own answer, the parts of one split their stream's, a row's own choice
// above the "编码：" box; found again as rows move and choices change.
void TestJoinForm::encodingColumn()
{
    const QString prose = QStringLiteral("山风吹过旷野，他背着行囊一路向北。天色渐暗，远处的村庄亮起了灯火。\n");
    const QString gb = makeInput("gb.txt", QTextCodec::codecForName("GB18030")->fromUnicode(prose.repeated(4)));
    const QString traditional = QStringLiteral("山風吹過曠野，他背著行囊一路向北。天色漸暗，遠處的村莊亮起了燈火。\n");
    const QString b5 = makeInput("b5.txt", QTextCodec::codecForName("Big5")->fromUnicode(traditional.repeated(4)));
    // The sizes are given because the data contains zero bytes: a two-byte mark, then "ab" and a
    // line feed in little-endian UTF-16.
    const QString u16 = makeInput("u16.txt", QByteArray("\xFF\xFE", 2) + QByteArray("a\0b\0\n\0", 6));
    const QString part1 = makeInput("t.01.txt", QTextCodec::codecForName("GB18030")->fromUnicode(prose.repeated(8)));
    // The second part has only a few characters, little to judge by alone. Its name makes it a
    // continuation of t.01.txt, so it takes the answer found for the two together.
    const QString part2 = makeInput("t.02.txt", QTextCodec::codecForName("GB18030")->fromUnicode(QStringLiteral("灯火。\n")));
    auto form = newForm();
    auto *list = child<XFileListWidget>(form.get(), "twFiles");
    QCOMPARE(list->headerItem()->text(FileTreeItem::EncodingColumn), QStringLiteral("编码"));
    auto *column = list->findChild<JoinEncodingColumn *>();
    QVERIFY(column);
    addRows(form.get(), {gb, b5, u16, part1, part2});
    // The column works in the background: it is busy as soon as rows arrive, and its texts count
    // only after the wait. The same wait follows later changes.
    QVERIFY(column->busy());
    QTRY_VERIFY(!column->busy());
    QStringList texts = encodingTexts(list);
    QCOMPARE(texts, decidedTexts(list, QString()));
    QVERIFY2(texts.at(0).startsWith(QStringLiteral("GB18030（")), qPrintable(texts.at(0)));
    // Compared without regard to case because a detected name may be spelt differently from the
    // "Big5" of the choice list.
    QVERIFY2(texts.at(1).startsWith(QStringLiteral("BIG5（"), Qt::CaseInsensitive), qPrintable(texts.at(1)));
    QCOMPARE(texts.at(2), QStringLiteral("UTF-16LE（字节顺序标记）"));
    QCOMPARE(texts.at(3), texts.at(4)); // one split: one answer for both parts
    QVERIFY2(texts.at(4).startsWith(QStringLiteral("GB18030（")), qPrintable(texts.at(4)));
    QVERIFY(list->topLevelItem(1)->toolTip(FileTreeItem::EncodingColumn).startsWith(QStringLiteral("编码：") + texts.at(1)));

    // A row's own choice, in its column.
    pickInColumn(list, 1, QStringLiteral("GB18030"));
    auto *b5Row = static_cast<FileTreeItem *>(list->topLevelItem(1));
    // The choice is on the row at once; the column's text follows only when the new answers are
    // in.
    QCOMPARE(b5Row->chosenEncoding(), QStringLiteral("GB18030"));
    QTRY_VERIFY(!column->busy());
    QCOMPARE(b5Row->text(FileTreeItem::EncodingColumn), QStringLiteral("GB18030（指定）"));
    QVERIFY(b5Row->toolTip(0).contains(QStringLiteral("本文件指定：GB18030")));
    QVERIFY(b5Row->toolTip(FileTreeItem::EncodingColumn).contains(QStringLiteral("本文件指定：GB18030")));

    // Moved to the top: its answer goes with it.
    list->setCurrentItem(b5Row);
    // The row object itself moves, so b5Row remains valid. The order is now b5, gb, u16 and the
    // two parts, and the indexes below count in that order.
    list->slot_atTop();
    QTRY_VERIFY(!column->busy());
    QCOMPARE(encodingTexts(list), decidedTexts(list, QString()));
    QCOMPARE(list->topLevelItem(0)->text(FileTreeItem::EncodingColumn), QStringLiteral("GB18030（指定）"));

    // The "编码：" box sets the rows without a choice of their own.
    auto *forAll = child<QComboBox>(form.get(), "cbEncoding");
    forAll->setCurrentIndex(forAll->findText(QStringLiteral("UTF-8")));
    QTRY_VERIFY(!column->busy());
    QCOMPARE(encodingTexts(list), decidedTexts(list, QStringLiteral("UTF-8")));
    // The row's own choice wins over the box, while gb, now row 1, takes UTF-8 from it although
    // that does not fit its bytes.
    QCOMPARE(list->topLevelItem(0)->text(FileTreeItem::EncodingColumn), QStringLiteral("GB18030（指定）"));
    QCOMPARE(list->topLevelItem(1)->text(FileTreeItem::EncodingColumn), QStringLiteral("UTF-8（指定）"));
    // Back to detection, so the later comparisons can pass an empty forAll.
    forAll->setCurrentIndex(0);

    // The row menu chooses for the selected rows; "自动检测" takes a choice back.
    auto *menu = list->findChild<QMenu *>("menuRowEncoding");
    QVERIFY(menu);
    QAction *big5 = nullptr;
    QAction *detected = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == QStringLiteral("Big5"))
            big5 = action;
        if (action->text() == QStringLiteral("自动检测"))
            detected = action;
    }
    QVERIFY(big5 && detected);
    // The menu acts on the selected rows, and picking and moving above may have left some
    // selected, so the selection is built afresh before each action.
    list->clearSelection();
    list->topLevelItem(0)->setSelected(true);
    detected->trigger();
    QCOMPARE(static_cast<FileTreeItem *>(list->topLevelItem(0))->chosenEncoding(), QString());
    list->clearSelection();
    list->topLevelItem(3)->setSelected(true);
    list->topLevelItem(4)->setSelected(true);
    big5->trigger();
    QTRY_VERIFY(!column->busy());
    QCOMPARE(encodingTexts(list), decidedTexts(list, QString()));
    // Rows 3 and 4 are the two parts, both set to Big5 by the one action. Row 0 has lost its
    // choice and shows the detected answer again.
    QVERIFY(list->topLevelItem(3)->text(FileTreeItem::EncodingColumn).startsWith(QStringLiteral("Big5（指定")));
    QVERIFY(list->topLevelItem(0)->text(FileTreeItem::EncodingColumn).startsWith(QStringLiteral("BIG5（"), Qt::CaseInsensitive));

    // A row removed: the rest answer again; no row left, nothing asked.
    list->setCurrentItem(list->topLevelItem(0));
    list->clearSelection();
    list->topLevelItem(0)->setSelected(true);
    list->slot_atDelSel();
    QTRY_VERIFY(!column->busy());
    QCOMPARE(encodingTexts(list), decidedTexts(list, QString()));
    list->slot_atDelAll();
    // An empty list must also bring the column to rest, not leave it waiting for an answer.
    QTRY_VERIFY(!column->busy());
}

// A row's own choice reaches the join: the output is that input's bytes
// decoded in the chosen encoding, whatever detection would say; the other
// rows keep their own, and the row's tooltip names the choice.
void TestJoinForm::rowChoiceUsedByJoin_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("chosen");

    const QString prose = QStringLiteral("山风吹过旷野，他背着行囊一路向北。\n");
    QTest::newRow("short GB18030") << QTextCodec::codecForName("GB18030")->fromUnicode(QStringLiteral("谢谢\n"))
                                   << "GB18030";
    const QString traditional = QStringLiteral("山風吹過曠野，他背著行囊一路向北。\n");
    // The choice is wrong for these bytes on purpose: the join has to obey it and write the
    // characters GB18030 makes of them.
    QTest::newRow("Big5 read as GB18030") << QTextCodec::codecForName("Big5")->fromUnicode(traditional.repeated(3))
                                          << "GB18030";
    // Valid UTF-8, which detection would have good reason to prefer, read in an 8-bit encoding
    // instead.
    QTest::newRow("UTF-8 read as KOI8-R") << prose.toUtf8() << "KOI8-R";
    QTest::newRow("Shift_JIS") << QTextCodec::codecForName("Shift_JIS")->fromUnicode(QStringLiteral("日本語のテキスト\n"))
                               << "Shift_JIS";
}

void TestJoinForm::rowChoiceUsedByJoin()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, chosen);

    const QString input = makeInput("chosen.txt", bytes);
    const QString prose = QStringLiteral("山風吹過曠野，他背著行囊一路向北。天色漸暗，遠處的村莊亮起了燈火。\n").repeated(4);
    // This second row has no choice of its own, so it shows that the first row's choice does not
    // spread to its neighbour.
    const QString other = makeInput("other.txt", QTextCodec::codecForName("Big5")->fromUnicode(prose));
    const QString output = m_dir.filePath("joined.txt");
    auto form = newForm();
    auto *list = child<XFileListWidget>(form.get(), "twFiles");
    addRows(form.get(), {input, other});
    pickInColumn(list, 0, chosen);
    child<QLineEdit>(form.get(), "leEntireFile")->setText(output);
    auto *start = child<QPushButton>(form.get(), "btStartJoin");
    // Clicked straight after the pick, without waiting for the column, so the choice has to reach
    // the job from the row itself.
    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
    // The expected text comes from decoding the same bytes with the chosen codec, so rows with a
    // misfitting choice need no text written out. The second file must come back as its original
    // prose.
    const QString expected = QTextCodec::codecForName(chosen.toLatin1())->toUnicode(bytes) + prose;
    QCOMPARE(QString::fromUtf8(formtest::readAll(output)), expected);
    // Only the start is compared, with the bracket left open, because a misfitting choice may add
    // a remark on replaced bytes after it.
    QVERIFY2(list->topLevelItem(0)->toolTip(0).startsWith(QStringLiteral("编码：") + chosen + QStringLiteral("（指定")),
             qPrintable(list->topLevelItem(0)->toolTip(0)));
    QVERIFY(list->topLevelItem(0)->text(FileTreeItem::EncodingColumn).startsWith(chosen + QStringLiteral("（指定")));
}

// A split's manifest added to the list stands for its parts, in its order, each
// read with the encoding the split wrote it in: the join gives the text back.
void TestJoinForm::manifestListsItsParts()
{
    const QString text = QStringLiteral("谢谢\n").repeated(3) + QStringLiteral("中文\n");
    const QString input = makeInput("book.txt", QTextCodec::codecForName("GB18030")->fromUnicode(text));
    const QString parts = m_dir.filePath("parts");
    {
        TextSplitTask split;
        split.settings.File = input;
        split.settings.Path = parts;
        split.settings.SplitWay = SplitByPartLine;
        // One line per part: the text has four lines, so the split gives book.01.txt to
        // book.04.txt, and the checks below count on four.
        split.settings.PartLine = 1;
        split.inputEncoding = QStringLiteral("GB18030"); // a few characters: no guesswork
        split.options.manifest = true;
        // Called directly and not through a form, so the split is finished, and its code final,
        // when run() returns.
        split.run();
        QCOMPARE(split.code, 0);
    }
    const QString manifest = parts + QStringLiteral("/book.sha256");
    QVERIFY(QFileInfo::exists(manifest));
    const QString other = makeInput("other.txt", "end\n");
    const QString output = m_dir.filePath("joined.txt");

    auto form = newForm();
    auto *list = child<XFileListWidget>(form.get(), "twFiles");
    {
        NoticeCatcher catcher;
        addRows(form.get(), {manifest, other});
        QCOMPARE(catcher.notices.size(), 0);
    }
    QStringList expectedRows;
    for (int n = 1; n <= 4; ++n)
        expectedRows << native(parts + QStringLiteral("/book.0%1.txt").arg(n));
    // The manifest is not a row itself: its four parts take its place, and the ordinary file added
    // with it follows as the fifth row.
    QCOMPARE(rowPaths(list), expectedRows + QStringList{native(other)});
    // The parts get the encoding as a choice of their own, because a part of one short line gives
    // detection little to go by.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(static_cast<FileTreeItem *>(list->topLevelItem(i))->chosenEncoding(), QStringLiteral("GB18030"));
    QCOMPARE(static_cast<FileTreeItem *>(list->topLevelItem(4))->chosenEncoding(), QString());
    auto *column = list->findChild<JoinEncodingColumn *>();
    QTRY_VERIFY(!column->busy());
    QCOMPARE(list->topLevelItem(3)->text(FileTreeItem::EncodingColumn), QStringLiteral("GB18030（指定）"));

    child<QLineEdit>(form.get(), "leEntireFile")->setText(output);
    auto *start = child<QPushButton>(form.get(), "btStartJoin");
    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
    QCOMPARE(QString::fromUtf8(formtest::readAll(output)), text + QStringLiteral("end\n"));

    // The job checks the parts against it first: a changed part is named and nothing is written.
    QVERIFY(formtest::writeFile(parts + QStringLiteral("/book.02.txt"), "changed\n"));
    // A new output name, so that finding no file afterwards says something about this run and not
    // the one before.
    const QString second = m_dir.filePath("second.txt");
    child<QLineEdit>(form.get(), "leEntireFile")->setText(second);
    // The rows are still those from the manifest; only the contents of part 2 have changed since
    // it was written.
    start->click();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 120000);
    QVERIFY2(form->statusLabel()->text().contains(QStringLiteral("book.02.txt（已改动）")),
             qPrintable(form->statusLabel()->text()));
    QVERIFY(!QFileInfo::exists(second));

    // Dropped, it is taken alike; a file that only looks like one adds nothing and says why.
    list->slot_atDelAll();
    QList<noticebox::Notice> notices;
    QVERIFY(formtest::dropUrls(form.get(), {QUrl::fromLocalFile(manifest)}, &notices));
    QCOMPARE(notices.size(), 0);
    QCOMPARE(rowPaths(list), expectedRows);
    // The first line is that of a manifest but the second is no valid entry, so the file is
    // recognised and then refused as a whole.
    const QString broken = makeInput("broken.sha256", "# textsplit-manifest 1\nnot a line\n");
    list->slot_atDelAll();
    NoticeCatcher catcher;
    addRows(form.get(), {broken});
    QCOMPARE(list->topLevelItemCount(), 0);
    // One notice and no rows: the refused file is not listed as an ordinary input either.
    QCOMPARE(catcher.notices.size(), 1);
}

// Replaces the usual QTEST macro because run() must point the settings folder to a temporary one
// before the application and any form exist.
int main(int argc, char **argv)
{
    return formtest::run<TestJoinForm>(argc, argv);
}

#include "tst_joinform.moc"
