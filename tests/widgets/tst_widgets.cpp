/*
 * Drives the form, dialogs, list, combo box, label and tree item through real Qt events and
 * compares what a user would see: texts, colours, order, visibility and window flags. Helper
 * functions build lists and look up menu entries or top-level windows, and a MainForm subclass
 * stands in for the program's forms. The tests share two pieces of outside state, the log buffer
 * and the stored log window geometry, which init() resets and cleanup() or cleanupTestCase()
 * clears. Blocking menus and dialogs are handled by a zero timer queued beforehand, which inspects
 * and closes them so that the call can return.
 */
#include "ui/mainform.h"
#include "tasks/filetasksign.h"
#include "ui/aboutmedlg.h"
#include "ui/filetreeitem.h"
#include "ui/qttranslations.h"
#include "ui/xclicklabel.h"
#include "ui/xcombobox.h"
#include "ui/xfilelistwidget.h"
#include "ui/xlogbuffer.h"
#include "ui/xlogdialog.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Opens the store in which XLogDialog keeps its geometry, so a test can clear or read the key
// without a dialog. QSettings cannot be copied; returning it by value works because the returned
// temporary is built directly in the caller.
QSettings userSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                     QStringLiteral("lorvenik"), QStringLiteral("filesplit"));
}

// Closing a WA_DeleteOnClose window only schedules its deletion, and a plain processEvents() call
// leaves such deletions pending. Sending the DeferredDelete events by hand destroys the objects
// now, so a test can check right afterwards that they are gone.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Finds windows by type among the application's top-level widgets. Hidden windows are included,
// and so are subclasses of T, so a count of 0 means that the windows were destroyed and not just
// closed.
template<typename T>
QList<T *> topLevelOf()
{
    QList<T *> found;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets) {
        if (auto *typed = qobject_cast<T *>(w))
            found.append(typed);
    }
    return found;
}

// Five rows "a".."e" in an extended-selection list.
void fillList(XFileListWidget &list, const QString &names)
{
    // Extended selection lets setSelected() add rows to a selection, while setCurrentItem()
    // replaces it with one row. The move and delete tests depend on both effects.
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // One row is made per character, so "abcdef" gives six rows and the letter identifies a row
    // wherever it moves. The list takes ownership of the items.
    for (const QChar c : names) {
        auto *item = new FileTreeItem;
        item->setText(0, QString(c));
        list.addTopLevelItem(item);
    }
}

// Joins the first column from top to bottom, so a single string comparison checks the sequence and
// the number of rows: "acbde" means that b and c changed places.
QString order(const XFileListWidget &list)
{
    QString text;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        text += list.topLevelItem(i)->text(0);
    return text;
}

// Matches the visible text exactly and returns null when no entry has it. It takes a QWidget
// because it needs nothing more than the widget's action list.
QAction *actionByText(const QWidget *menu, const QString &text)
{
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// A separator contributes an empty string, so its position shows up in the compared list as well.
QStringList texts(const QList<QAction *> &actions)
{
    QStringList list;
    for (const QAction *action : actions)
        list << action->text();
    return list;
}

// A frame that opens more frames of its own kind and counts its close events.
class ProbeForm : public MainForm
{
public:
    // The frame is built by an explicit call after the MainForm part is constructed;
    // frameOpenForms does the same for a plain MainForm.
    ProbeForm() { buildFrame(); }

    // Records which form the frame asked for and returns a ProbeForm whatever the name is, so the
    // real split and join forms are not needed to test the menu.
    MainForm *createForm(const QString &name) override
    {
        requested << name;
        // Created without a parent or other owner. It is freed by closing it, which works because
        // frameOpenForms finds WA_DeleteOnClose set on it.
        created = new ProbeForm;
        return created;
    }

    QStringList requested;
    // A QPointer turns null when the form is destroyed, which is how a test sees that closing
    // really deleted it.
    QPointer<ProbeForm> created;
    int closeEvents = 0;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        // Counts first and then hands over to MainForm, so the window still closes as it would
        // without the probe.
        ++closeEvents;
        MainForm::closeEvent(e);
    }
};

} // namespace

// Qt Test runs the private slots as tests in the order of declaration. A slot ending in _data
// supplies the rows for the slot of the same name, and init() and cleanup() run around each row,
// not just around each function.
class TestWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void fileItemSetFile_data();
    void fileItemSetFile();
    void fileItemSetState_data();
    void fileItemSetState();
    void fileItemStateTooltip();

    void listMenuEntries();
    void listMoves_data();
    void listMoves();
    void listMoveIgnoresOtherSelectedRows();
    void listDeleteSelected_data();
    void listDeleteSelected();
    void listClear();
    void listSortByName_data();
    void listSortByName();
    void listMenuOnlyOverRow();
    void listMenuKeyAtCurrentRow();
    void qtTranslationsChinese();

    void comboFocusAndEnter();
    void clickLabelButtons_data();
    void clickLabelButtons();

    void frameMenus();
    void frameStatusLabel();
    void frameShowStatus();
    void frameOpenForms_data();
    void frameOpenForms();
    void frameExitClosesOnlyItsWindow();
    void frameLogWindows();
    void frameAboutIsModal();

    void logDialogLayout();
    void logDialogShowsBuffer();
    void logDialogWithoutBuffer();
    void logDialogKeepsGeometry();

    void aboutTexts();
    void aboutPanelReadOnly();
};

void TestWidgets::initTestCase()
{
    // Keeps the window geometry the tests write away from the user's own store.
    QStandardPaths::setTestModeEnabled(true);
}

void TestWidgets::init()
{
    // A geometry left by an earlier test would change the size of the next XLogDialog;
    // logDialogLayout expects the default 700 by 500.
    userSettings().remove(QLatin1String(XLogDialog::GeometryKey));
    // Starts each test with a new buffer, since frameShowStatus and logDialogShowsBuffer compare
    // its complete contents.
    XLogBuffer::init(1);
}

// Fails a test that leaves a top-level widget behind and names the classes. Widgets on the test's
// stack are already destroyed at this point, so what remains was allocated with new and not freed.
void TestWidgets::cleanup()
{
    // Must come before the widgets are listed, or windows already scheduled for deletion would be
    // reported as leaks.
    flushDeferredDeletes();
    const QWidgetList leaked = QApplication::topLevelWidgets();
    QStringList names;
    for (QWidget *w : leaked)
        names << QString::fromLatin1(w->metaObject()->className());
    // The leftovers are deleted and the buffer released before the check, because QVERIFY2 returns
    // from the function on failure and the next test would otherwise inherit them.
    qDeleteAll(leaked);
    XLogBuffer::release();
    QVERIFY2(names.isEmpty(), qPrintable(names.join(QLatin1String(", "))));
}

void TestWidgets::cleanupTestCase()
{
    // init() clears the key before a test, not after it, so the last geometry written has to be
    // removed here.
    userSettings().remove(QLatin1String(XLogDialog::GeometryKey));
}

// --- FileTreeItem ---

void TestWidgets::fileItemSetFile_data()
{
    QTest::addColumn<bool>("create");
    QTest::addColumn<QByteArray>("content");
    // QFileInfo reports size 0 for a file that does not exist, so this row expects "0" in the size
    // column just like the empty file.
    QTest::newRow("missing file") << false << QByteArray();
    QTest::newRow("empty file") << true << QByteArray();
    QTest::newRow("file with text") << true << QByteArray("第一行\nsecond line\n");
}

void TestWidgets::fileItemSetFile()
{
    QFETCH(bool, create);
    QFETCH(QByteArray, content);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("part.01.txt"));
    if (create) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
    }

    FileTreeItem item;
    // Leaves an error text and colour in the state column, so the checks below show that setFile()
    // resets both to an empty text in black.
    item.setState(int(FileTaskSign::ItemFinished), -1, QStringLiteral("旧的错误"));
    // A relative path must come out absolute.
    const QString previousDir = QDir::currentPath();
    // A relative QFileInfo is resolved against the current directory, so the process has to stand
    // in the temporary directory while setFile() runs. The old directory is restored at the end
    // because it is shared by the whole process.
    QDir::setCurrent(dir.path());
    item.setFile(QFileInfo(QStringLiteral("part.01.txt")));

    QCOMPARE(item.fileInfo.fileName(), QStringLiteral("part.01.txt"));
    QCOMPARE(item.text(0), QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    QVERIFY(QDir::isAbsolutePath(QDir::fromNativeSeparators(item.text(0))));
    QCOMPARE(item.text(1), QString::number(content.size()));
    QCOMPARE(item.text(2), QString());
    QCOMPARE(item.foreground(2).color(), QColor(Qt::black));
    QDir::setCurrent(previousDir);
}

void TestWidgets::fileItemSetState_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");

    // Every row starts from the blue text "之前" to show what is left unchanged.
    const QString before = QStringLiteral("之前");
    const QColor black(Qt::black), red(Qt::red), blue(Qt::blue);
    // The kinds are written as numbers, which pins the values setState() accepts. A started kind
    // ignores the code: 10003 with -1 still reads as started, in black. The plain string literals
    // fit the QString columns because Qt Test converts them while streaming.
    QTest::newRow("item started, error code") << 10003 << -1 << "x" << "开始..." << black;
    QTest::newRow("task started") << 10001 << 0 << "" << "开始..." << black;
    QTest::newRow("item finished") << 10004 << 0 << "" << "完成" << black;
    // For a finished kind the sign of the code decides: zero or a positive value such as 3 means
    // success and the message is dropped, while a negative value gives the error prefix, the
    // message and red.
    QTest::newRow("task finished, positive code") << 10002 << 3 << "x" << "完成" << black;
    QTest::newRow("item failed") << 10004 << -1 << "x" << "错误：x" << red;
    QTest::newRow("task failed") << 10002 << -2 << "磁盘已满" << "错误：磁盘已满" << red;
    QTest::newRow("failed, empty message") << 10004 << -1 << "" << "错误：" << red;
    // 10005 lies just past the highest kind in use here. An unknown kind must leave text and
    // colour as they were, even with an error code.
    QTest::newRow("unknown kind") << 10005 << -1 << "x" << before << blue;
    QTest::newRow("kind zero") << 0 << 0 << "" << before << blue;
}

void TestWidgets::fileItemSetState()
{
    QFETCH(int, kind);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QString, text);
    QFETCH(QColor, colour);

    FileTreeItem item;
    item.setText(2, QStringLiteral("之前"));
    // Blue is used by none of the states, so finding it afterwards proves that the colour was not
    // touched.
    item.setForeground(2, QBrush(Qt::blue));
    item.setState(kind, code, message);
    QCOMPARE(item.text(2), text);
    QCOMPARE(item.foreground(2).color(), colour);
    // A default QBrush is also black but has the style NoBrush. Checking the style tells a colour
    // that was really set from a missing one.
    QCOMPARE(item.foreground(2).style(), Qt::SolidPattern);
}

// --- XFileListWidget ---

void TestWidgets::listMenuEntries()
{
    XFileListWidget list(nullptr);
    QMenu *menu = list.rowMenu();
    QVERIFY(menu);
    // The list owns its menu, so the menu goes away with it and does not appear as a leaked
    // top-level widget in cleanup().
    QCOMPARE(menu->parent(), &list);
    const QList<QAction *> actions = menu->actions();
    // The empty string at index 2 stands for the separator between the removing and the moving
    // entries.
    const QStringList expected = {QStringLiteral("删除选择项"), QStringLiteral("清空"), QString(),
                                  QStringLiteral("置顶"), QStringLiteral("上移"),
                                  QStringLiteral("下移"), QStringLiteral("置底")};
    QCOMPARE(texts(actions), expected);
    for (int i = 0; i < actions.size(); ++i) {
        QCOMPARE(actions.at(i)->isSeparator(), i == 2);
        QVERIFY(actions.at(i)->isEnabled());
        // The separator is exempt from these checks. The other entries repeat their label as
        // status tip and belong to the list rather than to the menu.
        if (i != 2) {
            QCOMPARE(actions.at(i)->statusTip(), expected.at(i));
            QCOMPARE(actions.at(i)->parent(), &list);
        }
    }
}

void TestWidgets::listSortByName_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("sorted");
    // Digits compare as numbers, so 01, 2, 10 is the right order; comparing character by character
    // would put 10 before 2.
    QTest::newRow("numbers by value") << QStringList{"/p/novel.10.txt", "/p/novel.2.txt", "/p/novel.01.txt"}
                                      << QStringList{"/p/novel.01.txt", "/p/novel.2.txt", "/p/novel.10.txt"};
    // Only the part after the last slash counts at first: a3, b1, b10. Sorting by the whole path
    // would put /a/b10.txt first.
    QTest::newRow("file name, not folder") << QStringList{"/z/b1.txt", "/a/b10.txt", "/m/a3.txt"}
                                           << QStringList{"/m/a3.txt", "/z/b1.txt", "/a/b10.txt"};
    // Equal file names fall back to the full path, which keeps the result independent of the order
    // in which the rows were added.
    QTest::newRow("same name: by path") << QStringList{"/z/x.txt", "/a/x.txt"} << QStringList{"/a/x.txt", "/z/x.txt"};
    // A backslash has to separate folders too, and 9 comes before 10 by value.
    QTest::newRow("backslash paths") << QStringList{"C:\\d\\part 10", "C:\\c\\part 9"}
                                     << QStringList{"C:\\c\\part 9", "C:\\d\\part 10"};
    QTest::newRow("chinese chapters") << QStringList{"第10章.txt", "第2章.txt", "第1章.txt"}
                                      << QStringList{"第1章.txt", "第2章.txt", "第10章.txt"};
}

void TestWidgets::listSortByName()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, sorted);
    XFileListWidget list(nullptr);
    for (const QString &path : rows) {
        auto *item = new FileTreeItem;
        item->setText(0, path);
        list.addTopLevelItem(item);
    }
    QSignalSpy sorts(&list, &XFileListWidget::sign_atSortByName);
    // The slot is called directly because the row menu has no entry for sorting.
    list.slot_atSortByName();
    QStringList order;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        order << list.topLevelItem(i)->text(0);
    QCOMPARE(order, sorted);
    // One call reports one sort, however many rows changed places.
    QCOMPARE(sorts.size(), 1);
}

void TestWidgets::listMoves_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("result");

    // Row 2 is "c". Moving it to the top gives "cabde", so the other rows keep their relative
    // order instead of swapping with it.
    QTest::newRow("top from middle") << 2 << "置顶" << "cabde";
    QTest::newRow("up from middle") << 2 << "上移" << "acbde";
    QTest::newRow("down from middle") << 2 << "下移" << "abdce";
    QTest::newRow("bottom from middle") << 2 << "置底" << "abdec";
    QTest::newRow("up from second") << 1 << "上移" << "bacde";
    QTest::newRow("down from first") << 0 << "下移" << "bacde";
    QTest::newRow("up from last") << 4 << "上移" << "abced";
    QTest::newRow("top from last") << 4 << "置顶" << "eabcd";
    QTest::newRow("bottom from first") << 0 << "置底" << "bcdea";
    // A row already at the edge in the direction of the move leaves the order alone, and
    // listMoves() then expects no signal either.
    QTest::newRow("top at first") << 0 << "置顶" << "abcde";
    QTest::newRow("up at first") << 0 << "上移" << "abcde";
    QTest::newRow("down at last") << 4 << "下移" << "abcde";
    QTest::newRow("bottom at last") << 4 << "置底" << "abcde";
    // -1 stands for a list without a current row, where the four moves must do nothing.
    QTest::newRow("top, no current row") << -1 << "置顶" << "abcde";
    QTest::newRow("up, no current row") << -1 << "上移" << "abcde";
    QTest::newRow("down, no current row") << -1 << "下移" << "abcde";
    QTest::newRow("bottom, no current row") << -1 << "置底" << "abcde";
}

void TestWidgets::listMoves()
{
    QFETCH(int, current);
    QFETCH(QString, action);
    QFETCH(QString, result);

    XFileListWidget list(nullptr);
    fillList(list, QStringLiteral("abcde"));
    QTreeWidgetItem *moved = current >= 0 ? list.topLevelItem(current) : nullptr;
    // A null item clears the current row. The comparison after it makes sure that the starting
    // point is really the one the data row asks for.
    list.setCurrentItem(moved);
    QCOMPARE(list.currentItem(), moved);

    QSignalSpy top(&list, &XFileListWidget::sign_atTop);
    QSignalSpy up(&list, &XFileListWidget::sign_atUp);
    QSignalSpy down(&list, &XFileListWidget::sign_atDown);
    QSignalSpy bottom(&list, &XFileListWidget::sign_atBottom);
    // Keying the spies by menu text lets the loop below check the expected signal and the silence
    // of the other three at once.
    const QMap<QString, QSignalSpy *> spies = {{QStringLiteral("置顶"), &top},
                                               {QStringLiteral("上移"), &up},
                                               {QStringLiteral("下移"), &down},
                                               {QStringLiteral("置底"), &bottom}};

    QAction *entry = actionByText(list.rowMenu(), action);
    QVERIFY(entry);
    entry->trigger();

    QCOMPARE(order(list), result);
    // The expected order itself tells whether a move took place. For "上移" at row 2 the up spy must
    // hold one signal and the rest none; at row 0 all four stay empty.
    const bool changed = result != QLatin1String("abcde");
    for (auto it = spies.cbegin(); it != spies.cend(); ++it)
        QCOMPARE(it.value()->size(), (changed && it.key() == action) ? 1 : 0);
    if (changed) {
        const QSignalSpy *spy = spies.value(action);
        // The signal carries the moved item itself. The same object must then still be the current
        // row and the sole selected one, so that a further move acts on it again.
        QCOMPARE(spy->first().first().value<QTreeWidgetItem *>(), moved);
        QCOMPARE(list.currentItem(), moved);
        QCOMPARE(list.selectedItems(), QList<QTreeWidgetItem *>{moved});
    }
}

void TestWidgets::listMoveIgnoresOtherSelectedRows()
{
    XFileListWidget list(nullptr);
    fillList(list, QStringLiteral("abcde"));
    // The current row is set first because doing so replaces the selection. The next two lines
    // then add a and b, so a, b and d are selected while d is current.
    list.setCurrentItem(list.topLevelItem(3));
    list.topLevelItem(0)->setSelected(true);
    list.topLevelItem(1)->setSelected(true);

    list.slot_atUp();
    // Just the current row d moves, from index 3 to 2, and afterwards the selection shrinks to it.
    QCOMPARE(order(list), QStringLiteral("abdce"));
    QCOMPARE(list.selectedItems().size(), 1);
    QCOMPARE(list.selectedItems().first()->text(0), QStringLiteral("d"));
}

void TestWidgets::listDeleteSelected_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("remaining");

    // Rows 1, 3 and 5 of "abcdef" are b, d and f, which leaves "ace". Deleting by fixed indexes
    // from the top would go wrong here, since removing row 1 shifts the later rows up.
    QTest::newRow("non-adjacent rows") << QList<int>{1, 3, 5} << "ace";
    QTest::newRow("adjacent rows") << QList<int>{2, 3} << "abef";
    QTest::newRow("first and last") << QList<int>{0, 5} << "bcde";
    QTest::newRow("every row") << QList<int>{0, 1, 2, 3, 4, 5} << "";
    QTest::newRow("nothing selected") << QList<int>{} << "abcdef";
}

void TestWidgets::listDeleteSelected()
{
    QFETCH(QList<int>, selected);
    QFETCH(QString, remaining);

    XFileListWidget list(nullptr);
    fillList(list, QStringLiteral("abcdef"));
    QString expectedDeleted;
    for (int row : selected) {
        list.topLevelItem(row)->setSelected(true);
        // The letters are collected in ascending row order, so comparing them with the deleted
        // text also requires the signals to arrive from top to bottom.
        expectedDeleted += list.topLevelItem(row)->text(0);
    }

    // A row reaches the receiver already taken out of the list.
    QString deleted;
    bool stillListed = false;
    // The connection is direct, so the lambda runs inside trigger() and reads the item while it
    // still exists. An item outside any tree returns null from treeWidget().
    connect(&list, &XFileListWidget::sign_atDelSel, &list, [&](QTreeWidgetItem *item) {
        deleted += item->text(0);
        stillListed = stillListed || item->treeWidget() != nullptr;
    });

    QAction *entry = actionByText(list.rowMenu(), QStringLiteral("删除选择项"));
    QVERIFY(entry);
    entry->trigger();

    QCOMPARE(order(list), remaining);
    QCOMPARE(deleted, expectedDeleted);
    QVERIFY(!stillListed);
}

void TestWidgets::listClear()
{
    XFileListWidget list(nullptr);
    fillList(list, QStringLiteral("abc"));
    // One selected row out of three shows that clearing does not stop at the selection.
    list.topLevelItem(1)->setSelected(true);
    QSignalSpy cleared(&list, &XFileListWidget::sign_atDelAll);

    QAction *entry = actionByText(list.rowMenu(), QStringLiteral("清空"));
    QVERIFY(entry);
    entry->trigger();
    QCOMPARE(list.topLevelItemCount(), 0);
    QCOMPARE(cleared.size(), 1);
}

void TestWidgets::listMenuOnlyOverRow()
{
    XFileListWidget list(nullptr);
    // A fixed size leaves free space below three rows for the second test point; the height check
    // further down confirms it.
    list.resize(320, 240);
    fillList(list, QStringLiteral("abc"));
    list.show();
    // The item rectangles used below depend on the layout, which is settled once the window is on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    const QPoint overRow = list.visualItemRect(list.topLevelItem(1)).center();
    const QPoint belowRows(overRow.x(), list.visualItemRect(list.topLevelItem(2)).bottom() + 20);
    QVERIFY(belowRows.y() < list.viewport()->height());
    QVERIFY(list.offersRowMenuAt(overRow));
    QVERIFY(!list.offersRowMenuAt(belowRows));

    // Deliver real context-menu events; a queued check closes whatever popup opened.
    auto rightClick = [&](const QPoint &pos, bool *accepted) {
        QWidget *popup = nullptr;
        // If the menu blocks in its own event loop, the timer fires there and closes it, which
        // lets sendEvent() return. Otherwise it fires in processEvents() below. Either way it must
        // run before the lambda returns, because it writes to the local popup by reference.
        QTimer::singleShot(0, &list, [&popup] {
            popup = QApplication::activePopupWidget();
            if (popup)
                popup->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, list.viewport()->mapToGlobal(pos));
        QApplication::sendEvent(list.viewport(), &event);
        *accepted = event.isAccepted();
        QCoreApplication::processEvents(); // runs the check when no menu was shown
        return popup;
    };
    // Starts as true so that the false expected below must come from the event. It is ignored
    // whether or not a menu opened.
    bool accepted = true;
    QCOMPARE(rightClick(overRow, &accepted), list.rowMenu());
    QVERIFY(!accepted);
    QCOMPARE(rightClick(belowRows, &accepted), nullptr);
    QVERIFY(!accepted);

    // The same point that offered the menu before must refuse it once no row lies under it.
    list.clear();
    QVERIFY(!list.offersRowMenuAt(overRow));
}

// --- XComboBox ---

void TestWidgets::comboFocusAndEnter()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *combo = new XComboBox(&window);
    combo->setEditable(true);
    combo->setCurrentText(QStringLiteral("10M"));
    auto *other = new QLineEdit(&window);
    layout->addWidget(combo);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    // Focus changes and key presses reach the widgets reliably only in an active window, and the
    // whole test is built on focus.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // The signal is expected on Enter or on losing focus, and only if the text differs from the
    // one present when the combo box received focus.
    QSignalSpy finished(combo, &XComboBox::editTextFinished);
    // Reads the argument of the latest signal, so it may be called only after the size check has
    // shown that there is one.
    auto lastText = [&finished] { return finished.last().first().toString(); };

    combo->setFocus();
    QVERIFY(combo->hasFocus());
    other->setFocus();
    QCOMPARE(finished.size(), 0); // focused and left without a change

    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Return);
    QCOMPARE(finished.size(), 0); // Enter without a change

    // With the old text selected, typing replaces it; otherwise the field would hold both texts.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, QStringLiteral("20K"));
    QCOMPARE(finished.size(), 0); // typing alone reports nothing
    QTest::keyClick(combo, Qt::Key_Return);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(lastText(), QStringLiteral("20K"));
    // Enter on the keypad is a separate key code and has to work like Return.
    QTest::keyClick(combo, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(finished.size(), 2); // still differs from the text it had on focus
    QCOMPARE(lastText(), QStringLiteral("20K"));
    QTest::keyClick(combo, Qt::Key_Escape);
    QCOMPARE(finished.size(), 2); // other keys report nothing

    other->setFocus();
    // Leaving reports a third time because the reference is still "10M" from the time of focusing;
    // Enter did not move it to "20K".
    QCOMPARE(finished.size(), 3);
    QCOMPARE(lastText(), QStringLiteral("20K"));

    combo->setFocus(); // the focus text is now "20K"
    other->setFocus();
    QCOMPARE(finished.size(), 3);
}

// --- XClickLabel ---

void TestWidgets::clickLabelButtons_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("clicks");
    QTest::newRow("left") << Qt::LeftButton << 1;
    QTest::newRow("right") << Qt::RightButton << 0;
    QTest::newRow("middle") << Qt::MiddleButton << 0;
}

void TestWidgets::clickLabelButtons()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, clicks);

    XClickLabel label(nullptr);
    QSignalSpy clicked(&label, &XClickLabel::sign_clicked);
    const QPointF pos(2, 2);
    // The event is built by hand and sent straight to the label, so no visible window is needed.
    // No release follows: the signal must come with the press.
    QMouseEvent press(QEvent::MouseButtonPress, pos, label.mapToGlobal(pos), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(&label, &press);
    QCOMPARE(clicked.size(), clicks);
    // The label's own press handling (which ignores the event) does not run.
    QVERIFY(press.isAccepted());
}

// --- MainForm ---

void TestWidgets::frameMenus()
{
    ProbeForm form;
    const QList<QAction *> menus = form.menuBar()->actions();
    // The extra parentheses keep the commas of the braced list from being read as further macro
    // arguments.
    QCOMPARE(texts(menus), (QStringList{QStringLiteral("功能"), QStringLiteral("帮助")}));
    QVERIFY(menus.at(0)->menu());
    QVERIFY(menus.at(1)->menu());
    const QList<QAction *> functions = menus.at(0)->menu()->actions();
    const QList<QAction *> help = menus.at(1)->menu()->actions();
    QCOMPARE(texts(functions), (QStringList{QStringLiteral("文件分割"), QStringLiteral("文件合并"),
                                            QStringLiteral("退出")}));
    QCOMPARE(texts(help), (QStringList{QStringLiteral("日志"), QStringLiteral("关于")}));
    for (const QAction *action : functions + help) {
        QCOMPARE(action->statusTip(), action->text());
        QVERIFY(action->shortcut().isEmpty());
        QCOMPARE(action->parent(), &form);
    }
}

void TestWidgets::frameStatusLabel()
{
    ProbeForm form;
    // A child counts as visible only while its window is shown, so the label checks below need
    // this call.
    form.show();
    XClickLabel *label = form.statusLabel();
    QVERIFY(label);
    QCOMPARE(label->parentWidget(), form.statusBar());
    QCOMPARE(label->text(), QString());
    QCOMPARE(label->frameShape(), QFrame::NoFrame);
    QCOMPARE(label->frameShadow(), QFrame::Plain);
    QCOMPARE(label->minimumWidth(), 32);
    QVERIFY(label->isVisible());
    // Permanent: a temporary message does not hide it.
    form.statusBar()->showMessage(QStringLiteral("临时消息"));
    QVERIFY(label->isVisible());
}

void TestWidgets::frameShowStatus()
{
    ProbeForm form;
    // The log handler is active just for the two calls and is restored before the comparisons,
    // because a failing one leaves the function at once and Qt Test's own messages would then go
    // to the log.
    const QtMessageHandler previous = qInstallMessageHandler(logMessageOutput);
    form.showStatus(QStringLiteral("开始文件分割..."));
    form.showStatus(QStringLiteral("完成文件分割."));
    qInstallMessageHandler(previous);

    // The label keeps the latest text, while the buffer holds both lines, oldest first.
    QCOMPARE(form.statusLabel()->text(), QStringLiteral("完成文件分割."));
    const QStringList lines = XLogBuffer::instance()->lines();
    QCOMPARE(lines.size(), 2);
    // Matches a date, a time to the second and the level letter, as in "2024-01-02 03:04:05 i ".
    // The message follows in quotes with a space after it.
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d i "));
    QVERIFY(lines.at(0).contains(stamp));
    QVERIFY(lines.at(0).endsWith(QStringLiteral("i \"开始文件分割...\" ")));
    QVERIFY(lines.at(1).endsWith(QStringLiteral("i \"完成文件分割.\" ")));
}

void TestWidgets::frameOpenForms_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("name");
    // The first text is the label in the menu, the second the name that the frame passes to
    // createForm().
    QTest::newRow("split") << "文件分割" << "FileSplitForm";
    QTest::newRow("join") << "文件合并" << "FileJoinForm";
}

void TestWidgets::frameOpenForms()
{
    QFETCH(QString, action);
    QFETCH(QString, name);

    ProbeForm form;
    form.show();
    QAction *entry = actionByText(form.menuBar()->actions().at(0)->menu(), action);
    QVERIFY(entry);
    entry->trigger();
    QCOMPARE(form.requested, QStringList{name});
    QPointer<ProbeForm> opened = form.created;
    QVERIFY(opened);
    QVERIFY(opened->isVisible());
    // Without a parent the new form is a window of its own and does not close along with the frame
    // that opened it.
    QVERIFY(!opened->parentWidget());
    QVERIFY(form.isVisible());
    QVERIFY(opened->testAttribute(Qt::WA_DeleteOnClose));
    opened->close();
    // close() only queues the deletion. After the flush the QPointer must be null, which proves
    // that the form freed itself.
    flushDeferredDeletes();
    QVERIFY(!opened);

    // The frame alone knows no windows: nothing opens.
    MainForm plain;
    plain.buildFrame();
    // Comparing counts is enough here: a plain MainForm that opened a window would raise the
    // number.
    const int before = QApplication::topLevelWidgets().size();
    actionByText(plain.menuBar()->actions().at(0)->menu(), action)->trigger();
    QCOMPARE(QApplication::topLevelWidgets().size(), before);
}

void TestWidgets::frameExitClosesOnlyItsWindow()
{
    ProbeForm first;
    ProbeForm second;
    first.show();
    second.show();
    // With two windows open, the exit entry must close the one whose menu was used and leave the
    // application and the other window alone.
    actionByText(first.menuBar()->actions().at(0)->menu(), QStringLiteral("退出"))->trigger();
    QCOMPARE(first.closeEvents, 1);
    QVERIFY(!first.isVisible());
    QCOMPARE(second.closeEvents, 0);
    QVERIFY(second.isVisible());
}

void TestWidgets::frameLogWindows()
{
    ProbeForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    XClickLabel *label = form.statusLabel();

    QTest::mouseClick(label, Qt::RightButton);
    QCOMPARE(topLevelOf<XLogDialog>().size(), 0);
    QTest::mouseClick(label, Qt::LeftButton); // the label is still empty
    QCOMPARE(topLevelOf<XLogDialog>().size(), 1);
    // The menu entry opens a second dialog even though one is already showing; the existing one is
    // not reused.
    actionByText(form.menuBar()->actions().at(1)->menu(), QStringLiteral("日志"))->trigger();

    const QList<XLogDialog *> dialogs = topLevelOf<XLogDialog>();
    QCOMPARE(dialogs.size(), 2);
    for (XLogDialog *dialog : dialogs) {
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->parentWidget());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->windowModality(), Qt::NonModal);
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        dialog->close();
    }
    flushDeferredDeletes();
    QCOMPARE(topLevelOf<XLogDialog>().size(), 0);
}

void TestWidgets::frameAboutIsModal()
{
    ProbeForm form;
    form.show();
    QPointer<AboutMeDlg> seen;
    // Parent and modality are copied while the dialog is open, since it no longer exists by the
    // time they are compared.
    QWidget *parent = nullptr;
    // The starting value is deliberately not the expected one. If the timer found no dialog, the
    // modality check fails, although seen would be null in that case too.
    Qt::WindowModality modality = Qt::NonModal;
    // Runs inside the dialog's own event loop, so the call below can return.
    QTimer::singleShot(0, &form, [&] {
        seen = qobject_cast<AboutMeDlg *>(QApplication::activeModalWidget());
        if (seen) {
            modality = seen->windowModality();
            parent = seen->parentWidget();
            seen->close();
        }
    });
    actionByText(form.menuBar()->actions().at(1)->menu(), QStringLiteral("关于"))->trigger();
    QCOMPARE(modality, Qt::ApplicationModal);
    QCOMPARE(parent, &form);
    QVERIFY(seen.isNull()); // destroyed once the call returned
    QCOMPARE(topLevelOf<AboutMeDlg>().size(), 0);
}

// --- XLogDialog ---

void TestWidgets::logDialogLayout()
{
    XLogDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("XLogDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("查看日志"));
    // This is the size without a stored geometry, which init() has removed.
    QCOMPARE(dialog.size(), QSize(700, 500));
    // QFont returns the requested family name, so these checks do not need the fonts to be
    // installed.
    QCOMPARE(dialog.font().family(), QStringLiteral("微软雅黑"));
    QCOMPARE(dialog.font().pointSize(), 10);
    QVERIFY(!dialog.windowIcon().isNull());
    const Qt::WindowFlags flags = dialog.windowFlags();
    // The mask separates the window type from the hint bits, which are tested one by one.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));

    // The children are looked up by object name, so renaming one breaks these tests even if the
    // dialog looks the same.
    auto *grid = dialog.findChild<QGridLayout *>(QStringLiteral("gridLayout"));
    QVERIFY(grid);
    QCOMPARE(grid->spacing(), 6);
    QCOMPARE(grid->contentsMargins(), QMargins(6, 6, 6, 6));
    auto *text = dialog.findChild<QTextEdit *>(QStringLiteral("teLog"));
    QVERIFY(text);
    QCOMPARE(grid->itemAtPosition(0, 0)->widget(), text);
    QVERIFY(text->isReadOnly());
    QCOMPARE(text->lineWrapMode(), QTextEdit::NoWrap);
    QCOMPARE(text->font().family(), QStringLiteral("宋体"));
    QCOMPARE(text->font().pointSize(), 12);

    auto *row = dialog.findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout"));
    QVERIFY(row);
    QCOMPARE(grid->itemAtPosition(1, 0)->layout(), row);
    QCOMPARE(row->count(), 3);
    QVERIFY(row->itemAt(0)->spacerItem());
    auto *load = qobject_cast<QPushButton *>(row->itemAt(1)->widget());
    auto *close = qobject_cast<QPushButton *>(row->itemAt(2)->widget());
    QVERIFY(load && close);
    QCOMPARE(load->objectName(), QStringLiteral("btLoadLog"));
    QCOMPARE(load->text(), QStringLiteral("刷新日志"));
    QCOMPARE(close->objectName(), QStringLiteral("btClose"));
    QCOMPARE(close->text(), QStringLiteral("关闭"));
}

void TestWidgets::logDialogShowsBuffer()
{
    XLogBuffer *buffer = XLogBuffer::instance();
    // The samples contain what could be altered on display: quotes, a trailing space, an unquoted
    // warning and backslashes. The view must show them unchanged.
    const QStringList first = {QStringLiteral("2024-01-02 03:04:05 i \"一\" "),
                               QStringLiteral("2024-01-02 03:04:06 w second"),
                               QStringLiteral("2024-01-02 03:04:07 i \"C:\\dir\\a.txt\" ")};
    for (const QString &line : first)
        buffer->append(line);

    XLogDialog dialog;
    auto *text = dialog.findChild<QTextEdit *>(QStringLiteral("teLog"));
    auto *load = dialog.findChild<QPushButton *>(QStringLiteral("btLoadLog"));
    QVERIFY(text && load);
    QCOMPARE(text->toPlainText(), QString()); // filled when shown
    dialog.show();
    // Three lines give three text blocks, so no empty block may follow the last line.
    QCOMPARE(text->document()->blockCount(), first.size());
    QCOMPARE(text->toPlainText(), first.join(QLatin1Char('\n')));

    // A snapshot: later lines wait for a refresh; refreshing twice shows them once.
    const QString later = QStringLiteral("2024-01-02 03:04:08 i later");
    buffer->append(later);
    QCOMPARE(text->toPlainText(), first.join(QLatin1Char('\n')));
    QTest::mouseClick(load, Qt::LeftButton);
    QTest::mouseClick(load, Qt::LeftButton);
    QCOMPARE(text->toPlainText(), (first + QStringList{later}).join(QLatin1Char('\n')));

    auto *close = dialog.findChild<QPushButton *>(QStringLiteral("btClose"));
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

void TestWidgets::logDialogWithoutBuffer()
{
    // With an empty buffer the view is empty; without one a refresh leaves it alone.
    XLogDialog dialog;
    auto *text = dialog.findChild<QTextEdit *>(QStringLiteral("teLog"));
    dialog.show();
    QCOMPARE(text->toPlainText(), QString());
    // A marker that is not in the log: it survives only if the refresh leaves the view alone when
    // the buffer is gone.
    text->setPlainText(QStringLiteral("kept"));
    // cleanup() calls release() again after this test, so releasing twice has to remain possible.
    XLogBuffer::release();
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btLoadLog")), Qt::LeftButton);
    QCOMPARE(text->toPlainText(), QStringLiteral("kept"));
    dialog.close();
}

void TestWidgets::logDialogKeepsGeometry()
{
    const QSize size(640, 420);
    {
        auto *dialog = new XLogDialog;
        // Deletion on close requires a dialog created with new; this is also how the frame's log
        // windows behave.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        dialog->resize(size);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btClose")),
                          Qt::LeftButton);
        flushDeferredDeletes();
    }
    QVERIFY(!userSettings().value(QLatin1String(XLogDialog::GeometryKey)).toByteArray().isEmpty());
    XLogDialog reopened;
    // The size is compared before show(), so the constructor itself must restore the stored
    // geometry.
    QCOMPARE(reopened.size(), size);

    // Escape closes without a close event; the geometry is kept all the same.
    reopened.show();
    reopened.resize(600, 400);
    QTest::keyClick(&reopened, Qt::Key_Escape);
    QVERIFY(!reopened.isVisible());
    // Created while the previous dialog is hidden but still alive, so the geometry must be saved
    // on closing and not in the destructor.
    XLogDialog third;
    QCOMPARE(third.size(), QSize(600, 400));
}

// --- AboutMeDlg ---

void TestWidgets::aboutTexts()
{
    QWidget owner;
    AboutMeDlg dialog(&owner);
    QCOMPARE(dialog.objectName(), QStringLiteral("AboutMeDlg"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("关于 Orvessa文件分割"));
    QCOMPARE(dialog.size(), QSize(594, 448));
    QCOMPARE(dialog.font().family(), QStringLiteral("微软雅黑"));
    QCOMPARE(dialog.font().pointSize(), 10);
    QVERIFY(!dialog.windowIcon().isNull());
    const Qt::WindowFlags flags = dialog.windowFlags();
    // The window type is compared without its hints. Of the title bar buttons tested below, close
    // is the one that may be present.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    auto *icon = dialog.findChild<QLabel *>(QStringLiteral("lb1"));
    auto *product = dialog.findChild<QLabel *>(QStringLiteral("lb2"));
    auto *home = dialog.findChild<QLabel *>(QStringLiteral("lb5"));
    QVERIFY(icon && product && home);
    QCOMPARE(icon->text(), QString());
    QVERIFY(!icon->pixmap().isNull()); // setting the empty text keeps the picture
    QCOMPARE(icon->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(product->text(),
             QStringLiteral("<html><head/><body><p>Orvessa文件分割与合并工具集 v1.0（文件分割、"
                            "文本文件分割、Excel文件分割）</p></body></html>"));
    QVERIFY(product->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));

    QVERIFY(home->openExternalLinks());
    QCOMPARE(home->maximumHeight(), 32);
    QCOMPARE(home->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // A text document turns the label's HTML into the text a reader sees, which can then be
    // compared with the link target in the markup.
    QTextDocument homeText;
    homeText.setHtml(home->text());
    const QString shown = homeText.toPlainText();
    QVERIFY(shown.startsWith(QStringLiteral("主页： ")));
    // The prefix has four characters: two Chinese ones, the full-width colon and a space. The rest
    // must be the same address as in the href, so the shown and the opened page agree.
    const QString address = shown.mid(4);
    QVERIFY(address.startsWith(QStringLiteral("https://")));
    QVERIFY(home->text().contains(QStringLiteral("href=\"%1\"").arg(address)));
}

void TestWidgets::aboutPanelReadOnly()
{
    AboutMeDlg dialog;
    dialog.show();
    auto *panel = dialog.findChild<QTextEdit *>(QStringLiteral("teCopyright"));
    QVERIFY(panel);
    // Read-only and not disabled: the text can still be selected, for example to copy the contact
    // details.
    QVERIFY(panel->isEnabled());
    QVERIFY(panel->isReadOnly());
    QVERIFY(panel->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));

    const QStringList paragraphs = panel->toPlainText().split(QLatin1Char('\n'));
    // Empty paragraphs count as well. Those at 2, 6 and 10 separate the warning, the contact
    // details and the version history.
    QCOMPARE(paragraphs.size(), 11);
    QCOMPARE(paragraphs.at(0), QStringLiteral("操作前请做好数据备份。"));
    QCOMPARE(paragraphs.at(1), QStringLiteral("数据无价，请谨慎操作。"));
    QVERIFY(paragraphs.at(3).startsWith(QStringLiteral("邮箱：")));
    QVERIFY(paragraphs.at(4).startsWith(QStringLiteral("QQ群：")));
    QVERIFY(paragraphs.at(5).startsWith(QStringLiteral("QQ号：")));
    QCOMPARE(paragraphs.at(7), QStringLiteral("版本历史"));
    QCOMPARE(paragraphs.at(8), QStringLiteral("v1.0（2021-06-01）"));
    QCOMPARE(paragraphs.at(9), QStringLiteral("    1）发布1.0。"));
    for (int i : {2, 6, 10})
        QCOMPARE(paragraphs.at(i), QString());

    // The warning in bold red SimSun 12, the rest in SimSun 9.
    const QTextCharFormat warning = panel->document()->findBlockByNumber(0).begin().fragment().charFormat();
    QCOMPARE(warning.foreground().color(), QColor(0xff, 0, 0));
    QCOMPARE(warning.fontPointSize(), 12.0);
    // 600 is the weight Qt 6 calls DemiBold, as opposed to 700 for Bold.
    QCOMPARE(warning.fontWeight(), 600);
    QCOMPARE(warning.fontFamilies().toStringList().value(0), QStringLiteral("SimSun"));
    // Block 7 is the heading of the version history; its first fragment stands for the smaller
    // text.
    const QTextCharFormat note = panel->document()->findBlockByNumber(7).begin().fragment().charFormat();
    QCOMPARE(note.fontPointSize(), 9.0);

    const QString before = panel->toPlainText();
    panel->setFocus();
    QTest::keyClicks(panel, QStringLiteral("x"));
    QTest::keyClick(panel, Qt::Key_Backspace);
    QCOMPARE(panel->toPlainText(), before);
    dialog.close();
}

// The state column may cut a long message; its tooltip keeps all of it.
void TestWidgets::fileItemStateTooltip()
{
    FileTreeItem item;
    // 200 extra characters make the message far longer than a column usually shows.
    const QString message = QStringLiteral("无法打开要合并的文件。") + QString(200, QLatin1Char('x'));
    item.setState(int(FileTaskSign::ItemFinished), -1, message);
    QCOMPARE(item.toolTip(2), QStringLiteral("错误：") + message);
    // Clearing has to empty the tooltip too, or hovering would still show the old error.
    item.clearState();
    QCOMPARE(item.text(2), QString());
    QCOMPARE(item.toolTip(2), QString());
}

// The Menu key opens the row menu at the current row, wherever the pointer is.
void TestWidgets::listMenuKeyAtCurrentRow()
{
    XFileListWidget list(nullptr);
    list.resize(320, 240);
    fillList(list, QStringLiteral("abc"));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setCurrentItem(list.topLevelItem(2));
    const QRect row = list.visualItemRect(list.topLevelItem(2));
    // The popup reports its position in screen coordinates, so the row rectangle has to be mapped
    // from the viewport before the two are compared.
    const QRect rowOnScreen(list.viewport()->mapToGlobal(row.topLeft()), row.size());

    // This value remains if no popup appears, and the failure message then prints -1,-1.
    QPoint shownAt(-1, -1);
    QTimer::singleShot(0, &list, [&shownAt] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            shownAt = popup->pos();
            popup->close();
        }
    });
    // The event claims a position near the top left corner, away from the current row 2. A menu
    // that followed the event's position would open outside the row's rectangle.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1), list.mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&list, &event);
    QCoreApplication::processEvents();
    QVERIFY2(rowOnScreen.contains(shownAt), qPrintable(QStringLiteral("%1,%2").arg(shownAt.x()).arg(shownAt.y())));
}

// Qt's own texts in the language of the windows.
void TestWidgets::qtTranslationsChinese()
{
    // The catalogue is an optional part of a Qt installation, so its absence skips the test
    // instead of failing it.
    if (!installQtTranslations(qApp))
        QSKIP("Qt's Chinese catalogue (qt6-translations-l10n) is not installed");
    // translate() returns the English source text when it finds no translation, so a missing entry
    // shows up as "Cancel".
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("打开"));
}

// Creates the QApplication that widgets need and runs the slots. The moc output is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
