#include "formtest.h"

#include "settings/splitchoices.h"
#include "settings/xcfg.h"
#include "split/splitpaths.h"
#include "tasks/filetasksign.h"
#include "tasks/xtask.h"
#include "ui/partlistmodel.h"
#include "ui/textsplitform.h"
#include "ui/xpartlistview.h"

#include <QAbstractItemView>
#include <QBrush>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

namespace {

XCfgTextSplit &record()
{
    return XCfg::instance()->split;
}

QString cell(const QAbstractItemModel *model, int row, int column, int role = Qt::DisplayRole)
{
    return model->data(model->index(row, column), role).toString();
}

// The record of a part written whole.
FileTaskSign partRecord(const QString &path, qint64 bytes)
{
    FileTaskSign info;
    info.kind = FileTaskSign::ItemFinished;
    info.target = path;
    info.figures.bytes = bytes;
    return info;
}

// The rows' sizes, which the tests give as the part numbers.
QString sizesOf(const QAbstractItemModel *model)
{
    QStringList sizes;
    for (int row = 0; row < model->rowCount(); ++row)
        sizes << cell(model, row, 1);
    return sizes.join(QLatin1Char(' '));
}

// A list of `count` parts of in.txt in /out, each part's size its number.
void fillParts(XPartListView &list, int count)
{
    list.startParts(QStringLiteral("/out"), QStringLiteral("/in/in.txt"));
    const PartPaths paths(QStringLiteral("/out"), QStringLiteral("/in/in.txt"));
    for (int n = 1; n <= count; ++n)
        list.addPart(partRecord(paths.path(n), n));
    list.showParts();
}

} // namespace

class TestPartList : public formtest::WindowTest
{
    Q_OBJECT

private Q_SLOTS:
    void rowsOfRecords_data();
    void rowsOfRecords();
    void partsBecomeRowsTogether();
    void followsNewRows();
    void menuMoves_data();
    void menuMoves();
    void menuDeletesSelectedRuns();
    void menuOnlyOverRow();
    void doubleClickSelectsRow();
    void windowKeepsUpWithManyParts_data();
    void windowKeepsUpWithManyParts();
};

// Each kind of record shows as the item rows showed it: the native path, the
// size, the state in its colour and the whole state as a tooltip.
void TestPartList::rowsOfRecords_data()
{
    QTest::addColumn<QString>("target"); // under the output folder /out
    QTest::addColumn<int>("code");
    QTest::addColumn<qint64>("chars"); // -1: a part written
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("stateTip");
    QTest::addColumn<QColor>("colour");
    const QString done = QStringLiteral("完成");
    QTest::newRow("named by the rule") << "in.01.txt" << 0 << qint64(-1) << done << done << QColor(Qt::black);
    QTest::newRow("with a title") << "in.001.第1章 甲.txt" << 0 << qint64(-1) << done << done
                                  << QColor(Qt::black);
    QTest::newRow("failed") << "in.01.txt" << -1 << qint64(-1) << "错误：磁盘已满"
                            << "错误：磁盘已满" << QColor(Qt::red);
    // A part that a failure cut short, whose file went: never 完成.
    QTest::newRow("removed") << "in.01.txt" << int(XTask::RemovedCode) << qint64(-1)
                             << "错误：磁盘已满（未完成的块文件已删除）" << "错误：磁盘已满（未完成的块文件已删除）"
                             << QColor(Qt::red);
    QTest::newRow("preview") << "in.01.txt" << 0 << qint64(7) << "预览" << "7 字符，首行：第1章 甲…"
                             << QColor(Qt::darkGray);
}

void TestPartList::rowsOfRecords()
{
    QFETCH(QString, target);
    QFETCH(int, code);
    QFETCH(qint64, chars);
    QFETCH(QString, state);
    QFETCH(QString, stateTip);
    QFETCH(QColor, colour);

    PartListModel model;
    model.setNaming(QStringLiteral("/out"), QStringLiteral("/in/in.txt"));
    FileTaskSign info = partRecord(QStringLiteral("/out/") + target, 42);
    info.code = code;
    info.message = code < 0 ? QStringLiteral("磁盘已满") : QString();
    if (chars >= 0) {
        info.figures.chars = chars;
        info.figures.firstLine = QStringLiteral("第1章 甲");
        info.figures.longerLine = true;
    }
    model.addPart(info);
    QCOMPARE(model.rowCount(), 0);
    model.publish();
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.path(0), QStringLiteral("/out/") + target);
    QCOMPARE(cell(&model, 0, 0), QDir::toNativeSeparators(QStringLiteral("/out/") + target));
    QCOMPARE(cell(&model, 0, 0, Qt::ToolTipRole), cell(&model, 0, 0));
    QCOMPARE(cell(&model, 0, 1), QStringLiteral("42"));
    QCOMPARE(cell(&model, 0, 2), state);
    QCOMPARE(cell(&model, 0, 2, Qt::ToolTipRole), stateTip);
    QCOMPARE(model.data(model.index(0, 2), Qt::ForegroundRole).value<QBrush>().color(), colour);
}

// Parts received within one refresh interval are inserted together, and all
// of them are there when the list is asked to show them.
void TestPartList::partsBecomeRowsTogether()
{
    XPartListView list;
    QSignalSpy inserted(list.model(), &QAbstractItemModel::rowsInserted);
    list.startParts(QStringLiteral("/out"), QStringLiteral("/in/in.txt"));
    const PartPaths paths(QStringLiteral("/out"), QStringLiteral("/in/in.txt"));
    for (int n = 1; n <= 1000; ++n)
        list.addPart(partRecord(paths.path(n), n));
    QCOMPARE(list.model()->rowCount(), 0);
    QTRY_COMPARE(list.model()->rowCount(), 1000);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(cell(list.model(), 999, 0), QDir::toNativeSeparators(paths.path(1000)));
}

// The newest row is scrolled to while the end of the list is in view, not
// after the user has scrolled up.
void TestPartList::followsNewRows()
{
    XPartListView list;
    list.resize(320, 120);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    fillParts(list, 50);
    const auto shown = [&list](int row) {
        return list.viewport()->rect().intersects(list.visualRect(list.model()->index(row, 0)));
    };
    QVERIFY(shown(49));

    list.scrollToTop();
    list.addPart(partRecord(QStringLiteral("/out/in.51.txt"), 51));
    list.showParts();
    QCOMPARE(list.model()->rowCount(), 51);
    QVERIFY(!shown(50));
    QCOMPARE(list.verticalScrollBar()->value(), 0);

    list.scrollToBottom();
    list.addPart(partRecord(QStringLiteral("/out/in.52.txt"), 52));
    list.showParts();
    QVERIFY(shown(51));
}

void TestPartList::menuMoves_data()
{
    QTest::addColumn<int>("current"); // -1: none
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("sizes");
    QTest::newRow("top") << 2 << "置顶" << "3 1 2 4";
    QTest::newRow("up") << 2 << "上移" << "1 3 2 4";
    QTest::newRow("down") << 1 << "下移" << "1 3 2 4";
    QTest::newRow("bottom") << 1 << "置底" << "1 3 4 2";
    QTest::newRow("top of the first") << 0 << "置顶" << "1 2 3 4";
    QTest::newRow("down of the last") << 3 << "下移" << "1 2 3 4";
    QTest::newRow("no current row") << -1 << "上移" << "1 2 3 4";
}

// The moves take the current row, which stays current and alone selected.
void TestPartList::menuMoves()
{
    QFETCH(int, current);
    QFETCH(QString, entry);
    QFETCH(QString, sizes);
    XPartListView list;
    fillParts(list, 4);
    if (current >= 0)
        list.setCurrentIndex(list.model()->index(current, 0));
    QAction *action = nullptr;
    for (QAction *a : list.rowMenu()->actions()) {
        if (a->text() == entry)
            action = a;
    }
    QVERIFY(action);
    const QString moved = current >= 0 ? cell(list.model(), current, 1) : QString();
    action->trigger();
    QCOMPARE(sizesOf(list.model()), sizes);
    if (current >= 0) {
        QCOMPARE(cell(list.model(), list.currentIndex().row(), 1), moved);
        QCOMPARE(list.selectionModel()->selectedRows().size(), 1);
    }
}

void TestPartList::menuDeletesSelectedRuns()
{
    XPartListView list;
    fillParts(list, 8);
    for (int row : {0, 1, 4, 6, 7})
        list.selectionModel()->select(list.model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.rowMenu()->actions().at(0)->trigger();
    QCOMPARE(sizesOf(list.model()), QStringLiteral("3 4 6"));
    QCOMPARE(cell(list.model(), 2, 0), QDir::toNativeSeparators(QStringLiteral("/out/in.06.txt")));

    list.rowMenu()->actions().at(1)->trigger();
    QCOMPARE(list.model()->rowCount(), 0);
}

// A right click opens the menu over a row only; the menu has the list's entries.
void TestPartList::menuOnlyOverRow()
{
    XPartListView list;
    list.resize(320, 240);
    fillParts(list, 3);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QStringList texts;
    for (const QAction *action : list.rowMenu()->actions())
        texts << action->text();
    QCOMPARE(texts, QStringList({"删除选择项", "清空", "", "置顶", "上移", "下移", "置底"}));
    const QRect last = list.visualRect(list.model()->index(2, 0));
    QVERIFY(list.offersRowMenuAt(last.center()));
    QVERIFY(!list.offersRowMenuAt(QPoint(last.center().x(), last.bottom() + 20)));
}

// A double-click makes the row current and selected, and edits nothing.
void TestPartList::doubleClickSelectsRow()
{
    XPartListView list;
    list.resize(320, 240);
    fillParts(list, 3);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy doubleClicked(&list, &QAbstractItemView::doubleClicked);
    const QPoint at = list.visualRect(list.model()->index(1, 0)).center();
    // A double-click starts with a click: the view takes the row it presses.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(doubleClicked.size(), 1);
    QCOMPARE(list.currentIndex().row(), 1);
    QCOMPARE(list.selectionModel()->selectedRows().size(), 1);
    QVERIFY(!(list.model()->flags(list.currentIndex()) & Qt::ItemIsEditable));
    QCOMPARE(sizesOf(list.model()), QStringLiteral("1 2 3"));
}

void TestPartList::windowKeepsUpWithManyParts_data()
{
    QTest::addColumn<int>("stopAt"); // rows at which Stop is clicked; 0: never
    QTest::newRow("to the end") << 0;
    QTest::newRow("stop at 100,000 rows") << 100000;
}

// A preview of 300,000 one-line parts sends as many records and writes nothing.
// A timer goes on firing while the rows arrive, a Stop clicked from it ends
// the job at once, and otherwise the list ends up holding every part.
void TestPartList::windowKeepsUpWithManyParts()
{
    QFETCH(int, stopAt);
    constexpr int Parts = 300000;
    const QString input = m_dir.filePath("many.txt");
    QByteArray text;
    for (int i = 1; i <= Parts; ++i)
        text += "line " + QByteArray::number(i) + '\n';
    QVERIFY(formtest::writeFile(input, text));
    record().File = input;
    record().Path = m_dir.filePath("parts");
    record().SplitWay = SplitByPartLine;
    record().PartLine = 1;

    TextSplitForm form;
    auto *list = form.findChild<QAbstractItemView *>("twFiles");
    auto *start = form.findChild<QPushButton *>("btStartSplit");
    auto *preview = form.findChild<QPushButton *>("btPreviewSplit");
    auto *stop = form.findChild<QPushButton *>("btStopSplit");
    QVERIFY(list && preview && stop);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    int ticksWhileArriving = 0;
    int rowsAtStop = -1;
    QTimer ticker;
    ticker.setInterval(1);
    connect(&ticker, &QTimer::timeout, &form, [&] {
        const int rows = list->model()->rowCount();
        if (!stop->isEnabled() || rows == 0)
            return;
        ++ticksWhileArriving;
        if (stopAt > 0 && rows >= stopAt) {
            stop->click();
            rowsAtStop = list->model()->rowCount();
        }
    });
    ticker.start();
    preview->click();
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 300000);
    ticker.stop();
    QVERIFY2(ticksWhileArriving > 0, "the timer never fired while rows were arriving");

    const int rows = list->model()->rowCount();
    if (stopAt == 0) {
        QCOMPARE(rows, Parts);
        QVERIFY(cell(list->model(), Parts - 1, 2, Qt::ToolTipRole)
                    .endsWith(QStringLiteral(" 字符，首行：line %1").arg(Parts)));
        QVERIFY(cell(list->model(), Parts - 1, 0).endsWith(QStringLiteral("many.%1.txt").arg(Parts)));
        return;
    }
    // Stopped: the job is gone at once, and what it had sent later is dropped.
    QVERIFY(rowsAtStop >= stopAt);
    QVERIFY(rowsAtStop < Parts);
    QVERIFY(!form.tasks().task());
    QCOMPARE(form.tasks().pool()->activeThreadCount(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(list->model()->rowCount(), rowsAtStop);
    QVERIFY(cell(list->model(), rowsAtStop - 1, 0).endsWith(QStringLiteral("many.%1.txt").arg(rowsAtStop)));
}

int main(int argc, char **argv)
{
    return formtest::run<TestPartList>(argc, argv);
}

#include "tst_partlist.moc"
