/*
 * Checks how command-line arguments and the saved form name decide which main window opens. Table
 * rows go through parseArguments() into a map; windowChoice() passes that map and a saved name to
 * startFormName(), and createForm() turns the answer into a window whose name and attributes are
 * compared. init() and cleanup() run around each row: the configuration is created first, and the
 * windows are deleted before it is released.
 */
#include "app/arguments.h"
#include "ui/createform.h"
#include "ui/mainform.h"
#include "settings/xcfg.h"

#include <QApplication>
#include <QtTest>

class TestApp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Redirects the QStandardPaths locations to test ones before the first row, so the user's own
    // files there stay out of play.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { XCfg::init(1); }
    void cleanup();

    void parse_data();
    void parse();
    void windowChoice_data();
    void windowChoice();
};

void TestApp::cleanup()
{
    // Deleting a window also deletes its own top-level children (menus), so
    // track them all before deleting any.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    // A widget that was deleted along with an earlier one reads as null here, and deleting null
    // does nothing.
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    XCfg::release();
}

using ArgMap = QMap<QString, QString>;

void TestApp::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("stored");
    QTest::addColumn<ArgMap>("expected");

    QTest::newRow("program path only") << QStringList{"/usr/bin/textsplit"} << 0 << ArgMap{};
    QTest::newRow("one pair") << QStringList{"/p", "frm=FileJoinForm"} << 1
                              << ArgMap{{"frm", "FileJoinForm"}};
    QTest::newRow("empty value kept") << QStringList{"/p", "frm="} << 1 << ArgMap{{"frm", ""}};
    QTest::newRow("two equals ignored") << QStringList{"/p", "frm=a=b"} << 0 << ArgMap{};
    QTest::newRow("no equals ignored") << QStringList{"/p", "frm"} << 0 << ArgMap{};
    QTest::newRow("later wins") << QStringList{"frm=TextJoinForm", "frm=TextSplitForm"} << 2
                                << ArgMap{{"frm", "TextSplitForm"}};
    QTest::newRow("other keys stored") << QStringList{"mode=x", "Frm=y"} << 2
                                       << ArgMap{{"mode", "x"}, {"Frm", "y"}};
    // The first list element is parsed like the others, so a program path with one equals sign
    // counts as a pair.
    QTest::newRow("program path with equals") << QStringList{"/opt/a=b/textsplit"} << 1
                                              << ArgMap{{"/opt/a", "b/textsplit"}};
}

void TestApp::parse()
{
    QFETCH(QStringList, arguments);
    ArgMap map;
    QTEST(parseArguments(arguments, map), "stored");
    QTEST(map, "expected");
}

void TestApp::windowChoice_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("savedForm");
    QTest::addColumn<QString>("window");

    const QStringList none{"/p"};
    QTest::newRow("saved join form") << none << "TextJoinForm" << "TextJoinForm";
    QTest::newRow("nothing saved") << none << "" << "TextSplitForm";
    // The name FileJoinForm opens the window called TextJoinForm.
    QTest::newRow("argument beats saved") << QStringList{"/p", "frm=FileJoinForm"} << "TextSplitForm" << "TextJoinForm";
    // A name that matches nothing gives the split window, not the saved one; an empty value, as in
    // the next row, counts as no argument.
    QTest::newRow("case matters") << QStringList{"/p", "frm=filejoinform"} << "TextJoinForm" << "TextSplitForm";
    QTest::newRow("empty value falls back") << QStringList{"/p", "frm="} << "TextJoinForm" << "TextJoinForm";
    QTest::newRow("three pieces fall back") << QStringList{"/p", "frm=a=b"} << "TextJoinForm" << "TextJoinForm";
    QTest::newRow("last argument wins") << QStringList{"/p", "frm=TextJoinForm", "frm=TextSplitForm"} << "" << "TextSplitForm";
    QTest::newRow("unknown name") << QStringList{"/p", "frm=Other"} << "" << "TextSplitForm";
    QTest::newRow("menu split name") << QStringList{"/p", "frm=FileSplitForm"} << "TextJoinForm" << "TextSplitForm";
    QTest::newRow("other key ignored") << QStringList{"/p", "mode=x"} << "TextJoinForm" << "TextJoinForm";
}

void TestApp::windowChoice()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, savedForm);
    QFETCH(QString, window);

    ArgMap map;
    parseArguments(arguments, map);
    MainForm *form = createForm(startFormName(map, savedForm));
    QVERIFY(form);
    QCOMPARE(form->objectName(), window);
    QCOMPARE(QString::fromLatin1(form->metaObject()->className()), window);
    QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(form->isVisible());
    // Without a parent the window is top-level, which is how cleanup() finds it.
    QVERIFY(!form->parent());
}

QTEST_MAIN(TestApp)
#include "tst_app.moc"
