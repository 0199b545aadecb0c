/*
 * Runs the command-line tool in a temporary folder and checks the names it gives to the parts of a
 * split and the output of a join. A test writes its input files, calls tool(), and compares the
 * result with what is expected and with what lies on disk. The split tests run the same arguments
 * twice, as a dry run and then for real, because both must list the same paths. The _data
 * functions run before init() has made the row's folder, so they hold bare names, which the tests
 * place under it.
 */
#include "split/splitpaths.h"
#include "tasks/filenamefit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>
#include <QtTest>

namespace {
struct ToolRun
{
    int status = -1;
    QStringList listed; // the first column of every line printed
    QString err;
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // The marker text equals no content a test expects, so a missing part cannot pass for an empty
    // one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot read>");
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A chapter heading of n characters: CJK ideographs, or emoji of every kind
// (a pair, a skin tone, a family joined by ZWJ, a flag) mixed with them.
QString heading(int n, bool emoji)
{
    static const QStringList pieces{ QStringLiteral("😀"), QStringLiteral("👍🏽"), QStringLiteral("👨‍👩‍👧‍👦"),
                                     QStringLiteral("🇨🇳"), QStringLiteral("章") };
    QString text = QStringLiteral("第1章");
    // Whole pieces are added until n UTF-16 units are reached, so an emoji heading can run over:
    // heading(120, true) has 113 units after five rounds, then 115, 119 and 130. The plain one
    // takes successive ideographs, staying within U+4E00 to U+9C1F.
    for (int i = 0; text.size() < n; ++i)
        text += emoji ? pieces.at(i % pieces.size()) : QString(QChar(0x4E00 + i % 20000));
    return text;
}
}

class TestNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void dotFiles_data();
    void dotFiles();
    void namesFit_data();
    void namesFit();
    void titlesOwnPart_data();
    void titlesOwnPart();
    void joinTemporaryNames_data();
    void joinTemporaryNames();
    void hiddenCharacters_data();
    void hiddenCharacters();

private:
    ToolRun tool(const QStringList &arguments) const;
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // init() replaces it before each data row, which deletes the previous folder with its files,
    // so the entryList checks see only their own row's output.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestNames::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Runs the tool and waits up to 60 seconds for it. On a timeout or a failed start the result keeps
// its defaults, with status -1; a process still running is killed when QProcess is destroyed.
ToolRun TestNames::tool(const QStringList &arguments) const
{
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    process.start(QStringLiteral(TEXTSPLIT_CLI), arguments);
    ToolRun run;
    if (!process.waitForFinished(60000))
        return run;
    run.status = process.exitCode();
    const QByteArray out = process.readAllStandardOutput();
    // Splitting the bytes before decoding cannot cut a character, since no multibyte UTF-8
    // sequence contains a line feed or tab byte. A final line feed leaves an empty piece, which is
    // skipped.
    for (const QByteArray &line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        // Five fields mark a dry run's line, whose path comes second; otherwise the path is the
        // first field. This relies on tabs inside a path being escaped, which hiddenCharacters
        // checks.
        const QList<QByteArray> fields = line.split('\t');
        // A dry run's lines start with the part's number.
        run.listed << QString::fromUtf8(fields.size() == 5 ? fields.at(1) : fields.at(0));
    }
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A name whose only dot leads it has no extension, however its path is
// written; the split, its dry run and the listing name the parts alike.
void TestNames::dotFiles_data()
{
    QTest::addColumn<QString>("folder"); // under the test folder, holding the input
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("spelling"); // the input as given, from the test folder
    QTest::addColumn<QString>("first");    // part 1's name

    QTest::newRow(".bashrc") << "" << ".bashrc" << ".bashrc" << ".bashrc.01";
    QTest::newRow("./.bashrc") << "" << ".bashrc" << "./.bashrc" << ".bashrc.01";
    QTest::newRow("dir/.bashrc") << "dir" << ".bashrc" << "dir/.bashrc" << ".bashrc.01";
    QTest::newRow("dir//.bashrc") << "dir" << ".bashrc" << "dir//.bashrc" << ".bashrc.01";
    QTest::newRow("dir/./.bashrc") << "dir" << ".bashrc" << "dir/./.bashrc" << ".bashrc.01";
    // The folder's path is not known yet; dotFiles() replaces this marker with the full input
    // path.
    QTest::newRow("absolute") << "dir" << ".bashrc" << "<absolute>" << ".bashrc.01";
    QTest::newRow("dotted folder") << "vol.2" << ".profile" << "vol.2/.profile" << ".profile.01";
    // The last dot of the whole path belongs to the folder here, so the extension must be sought
    // in the file name alone.
    QTest::newRow("dotted folder, no dot") << "vol.2" << "notes" << "vol.2/notes" << "notes.01";
    QTest::newRow("./README") << "" << "README" << "./README" << "README.01";
    QTest::newRow("dot-file with extension") << "" << ".config.txt" << "./.config.txt" << ".config.01.txt";
    // Just the last extension counts, so the number goes before .gz and not before .tar.
    QTest::newRow("archive.tar.gz") << "dir" << "archive.tar.gz" << "dir/archive.tar.gz" << "archive.tar.01.gz";
}

void TestNames::dotFiles()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, spelling);
    QFETCH(QString, first);
    QVERIFY(QDir(m_dir->path()).mkpath(folder.isEmpty() ? QStringLiteral(".") : folder));
    const QString input = path(folder.isEmpty() ? name : folder + QLatin1Char('/') + name);
    QVERIFY(writeAll(input, "one\ntwo\n"));
    if (spelling == QLatin1String("<absolute>"))
        spelling = input;
    const QString second = QString(first).replace(QStringLiteral(".01"), QStringLiteral(".02"));
    const QStringList expected{ path(QStringLiteral("out/") + first), path(QStringLiteral("out/") + second) };

    const ToolRun preview = tool({ "split", "--dry-run", "--lines", "1", spelling, path("out") });
    QCOMPARE(preview.status, 0);
    QCOMPARE(preview.listed, expected);
    const ToolRun split = tool({ "split", "--lines", "1", spelling, path("out") });
    QCOMPARE(split.status, 0);
    QCOMPARE(split.listed, expected);
    // QDir::Hidden is needed because Unix treats names with a leading dot as hidden, and
    // entryList() would leave .bashrc.01 out.
    QCOMPARE(QDir(path("out")).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList({ first, second }));
    QCOMPARE(readAll(expected.at(0)) + readAll(expected.at(1)), QByteArray("one\ntwo\n"));
    QCOMPARE(partFileName(spelling, 1), first);
    QCOMPARE(PartPaths(path("out"), spelling).path(2), expected.at(1));
}

// Every part is written under a name of at most 255 bytes: the chapter's
// title is shortened where a character ends, the number stays.
void TestNames::namesFit_data()
{
    QTest::addColumn<QString>("inputName");
    QTest::addColumn<QString>("title");
    // With an 80-character title, a name of more than 255 bytes once cut at 80 characters.
    const QString novel = QStringLiteral("长篇小说全集.txt");
    // An ideograph takes 3 bytes in UTF-8. The heading has 79 of them and a digit, 238 bytes; with
    // 18 for the input's stem, 5 for .002. and 4 for .txt the full name would need 265.
    QTest::newRow("80 Chinese characters") << novel << heading(80, false);
    QTest::newRow("120 Chinese characters") << novel << heading(120, false);
    QTest::newRow("300 Chinese characters") << novel << heading(300, false);
    QTest::newRow("mixed emoji") << QString(30, QChar(0x5C0F)) + QStringLiteral(".txt") << heading(120, true);
    QTest::newRow("long input name") << QString(60, QChar(0x5C0F)) + QStringLiteral(".txt") << heading(80, false);
    // The input's name has 254 bytes, so .001 alone would take it to 258: here dropping the title
    // is not enough.
    QTest::newRow("input name near the limit") << QString(250, QLatin1Char('n')) + QStringLiteral(".txt")
                                               << heading(10, false);
}

void TestNames::namesFit()
{
    QFETCH(QString, inputName);
    QFETCH(QString, title);
    const QString second = QStringLiteral("第2章 ") + title.mid(3);
    // The preface fills part 1 and each heading opens a part of its own, because --place lower
    // puts the match in the part below the cut.
    const QByteArray text = (QStringLiteral("前言\n") + title + QStringLiteral("\n正文一\n") + second
                             + QStringLiteral("\n正文二\n"))
                                .toUtf8();
    QVERIFY(writeAll(path(inputName), text));
    for (const bool dryRun : { true, false }) {
        QStringList arguments{ "split", "--regex", "第[0-9]+章", "--place", "lower", "--name-from-match",
                               path(inputName), path("out") };
        if (dryRun)
            arguments.insert(1, QStringLiteral("--dry-run"));
        const ToolRun run = tool(arguments);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(run.listed.size(), 3);
        for (int i = 0; i < run.listed.size(); ++i) {
            const QString name = QFileInfo(run.listed.at(i)).fileName();
            QVERIFY2(fileNameBytes(name) <= MaxFileNameBytes, qPrintable(name));
            QVERIFY2(name.contains(QStringLiteral(".00%1").arg(i + 1)), qPrintable(name));
            // The title is a start of the heading, ending where a character ends.
            const QString base = name.endsWith(QLatin1String(".txt")) ? name.chopped(4) : name;
            // Looks for the number with a dot after it, as in .002., five characters, so the title
            // starts at at + 5. A result of -1 means that the name has no title, which is
            // accepted; part 1 is passed over because its text is the preface.
            const qsizetype at = base.indexOf(QStringLiteral(".00%1.").arg(i + 1));
            if (i > 0 && at >= 0) {
                const QString line = i == 1 ? title : second;
                const QString shown = base.mid(at + 5);
                QVERIFY2(line.startsWith(shown), qPrintable(name));
                // shown is a prefix of line, so its length is the position of the cut there. The
                // finder works on graphemes: a cut between a thumb and its skin tone, or inside a
                // family, is no boundary.
                QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
                finder.setPosition(shown.size());
                QVERIFY2(finder.isAtBoundary(), qPrintable(name));
            }
        }
        if (!dryRun) {
            // Joined in listed order the parts must give back the input byte for byte, so no
            // heading is lost or written twice.
            QByteArray joined;
            for (const QString &part : run.listed)
                joined += readAll(part);
            QCOMPARE(joined, text);
        }
    }
}

// A part that holds no match takes no title from the next part's match.
void TestNames::titlesOwnPart_data()
{
    QTest::addColumn<QStringList>("way");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    const QStringList lower{ "--regex", "第[0-9]+章", "--place", "lower" };
    // The match stands at offset 0, so part 1 is empty but still written, as in.001.txt without a
    // title.
    QTest::newRow("empty first part") << lower << QStringLiteral("第1章 起\n甲\n第2章 承\n乙\n")
                                      << QStringList{ "in.001.txt", "in.002.第1章 起.txt", "in.003.第2章 承.txt" };
    QTest::newRow("blank first part") << lower << QStringLiteral("\n \n第1章 起\n甲\n")
                                      << QStringList{ "in.001.txt", "in.002.第1章 起.txt" };
    // The cut falls inside a line: part 1 ends after 序, and its title must stop there and not run
    // on into the heading.
    QTest::newRow("first part ends in the title's line") << lower << QStringLiteral("序第1章 起\n甲\n")
                                                         << QStringList{ "in.001.序.txt", "in.002.第1章 起.txt" };
    QTest::newRow("preface kept") << lower << QStringLiteral("前言\n第1章 起\n")
                                  << QStringList{ "in.001.前言.txt", "in.002.第1章 起.txt" };
    QTest::newRow("separator, empty first part")
        << QStringList{ "--separator", "##", "--place", "lower" } << QStringLiteral("## 甲\n## 乙\n")
        << QStringList{ "in.001.txt", "in.002.## 甲.txt", "in.003.## 乙.txt" };
    // Both separators are removed, leaving a, nothing and b; the middle part is empty and gets no
    // title, though b follows.
    QTest::newRow("dropped, empty part between")
        << QStringList{ "--separator", "--\n", "--place", "drop" } << QStringLiteral("a\n--\n--\nb\n")
        << QStringList{ "in.001.a.txt", "in.002.txt", "in.003.b.txt" };
}

void TestNames::titlesOwnPart()
{
    QFETCH(QStringList, way);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QVERIFY(writeAll(path("in.txt"), text.toUtf8()));
    QStringList expected;
    for (const QString &name : names)
        expected << path(QStringLiteral("out/") + name);
    const ToolRun preview = tool(QStringList{ "split", "--dry-run", "--name-from-match" } + way
                                 + QStringList{ path("in.txt"), path("out") });
    QCOMPARE(preview.listed, expected);
    const ToolRun split = tool(QStringList{ "split", "--name-from-match" } + way
                               + QStringList{ path("in.txt"), path("out") });
    QCOMPARE(split.status, 0);
    QCOMPARE(split.listed, expected);
    QCOMPARE(QDir(path("out")).entryList(QDir::Files, QDir::Name), names);
}

// The join writes beside its output under a temporary name that fits too,
// whether the output is new or replaces a file.
void TestNames::joinTemporaryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existing");
    for (const bool existing : { false, true }) {
        const char *what = existing ? "replacing" : "new";
        // 251 + 4 bytes fill the limit of 255, so a temporary name made by adding a suffix to this
        // one would be too long.
        QTest::addRow("255 ASCII bytes, %s", what) << QString(251, QLatin1Char('j')) + ".txt" << existing;
        QTest::addRow("252 bytes of Chinese, %s", what) << QString(84, QChar(0x5408)) << existing;
        QTest::addRow("short, %s", what) << QStringLiteral("all.txt") << existing;
    }
}

void TestNames::joinTemporaryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, existing);
    QVERIFY(fileNameBytes(name) <= MaxFileNameBytes);
    QVERIFY(writeAll(path("a.txt"), "first\n"));
    QVERIFY(writeAll(path("b.txt"), "second\n"));
    if (existing) {
        QVERIFY(writeAll(path(name), "old"));
        // Mode 0640 differs from the 0644 a new file gets under the common umask 022, so the check
        // at the end can tell kept permissions from default ones.
        QVERIFY(QFile::setPermissions(path(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    }
    const ToolRun run = tool({ "join", "-o", path(name), path("a.txt"), path("b.txt") });
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(readAll(path(name)), QByteArray("first\nsecond\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files, QDir::Name).size(), 3); // nothing left behind
    // A replaced file keeps its permissions.
    const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                        | QFile::WriteOther | QFile::ExeOther;
    // permissions() also reports the current user's rights as separate ReadUser and WriteUser
    // flags, which the mask removes before the comparison.
    if (existing)
        QCOMPARE(QFile::permissions(path(name)) & modeBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

// Control and bidirectional-formatting characters of an input's name or a
// chapter's title never reach a part's name; in the listing, which a script
// reads line by line and tab by tab, those of the folder are escaped.
void TestNames::hiddenCharacters_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("way");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");   // of part 1
    QTest::addColumn<QString>("listed"); // its path in the listing

    const QStringList lines{ "--lines", "9" };
    // With --chapters a heading at the very start makes part 1 itself, unlike the --regex rows of
    // titlesOwnPart, where an empty part comes first.
    const QStringList chapters{ "--chapters", "--name-from-match" };
    const QString out = QStringLiteral("out");
    QTest::newRow("line feed in the input's name") << "a\nb.txt" << "x\n" << lines << out << "a_b.01.txt"
                                                   << "out/a_b.01.txt";
    QTest::newRow("tab in the input's name") << "a\tb.txt" << "x\n" << lines << out << "a_b.01.txt"
                                             << "out/a_b.01.txt";
    QTest::newRow("U+202E in the input's name") << QStringLiteral("photo\u202Egpj.txt") << "x\n" << lines << out
                                                << "photo_gpj.01.txt" << "out/photo_gpj.01.txt";
    QTest::newRow("C1 and line separator in the input's name") << QStringLiteral("a\u0085b\u2028c.txt") << "x\n"
                                                               << lines << out << "a_b_c.01.txt" << "out/a_b_c.01.txt";
    QTest::newRow("U+202E in a title") << "in.txt" << QStringLiteral("第1章 \u202Eabc\n甲\n") << chapters << out
                                       << QStringLiteral("in.001.第1章 _abc.txt")
                                       << QStringLiteral("out/in.001.第1章 _abc.txt");
    // Each hidden character becomes an underscore of its own and runs are not merged: U+2069 and
    // U+200F side by side give the two before b.
    QTest::newRow("isolates and marks in a title") << "in.txt" << QStringLiteral("第1章 \u2066a\u2069\u200Fb\u061Cc\n甲\n")
                                                   << chapters << out << QStringLiteral("in.001.第1章 _a__b_c.txt")
                                                   << QStringLiteral("out/in.001.第1章 _a__b_c.txt");
    QTest::newRow("tab in the folder") << "in.txt" << "x\n" << lines << "o\tut" << "in.01.txt" << "o\\tut/in.01.txt";
    QTest::newRow("line feed and U+202E in the folder") << "in.txt" << "x\n" << lines
                                                        << QStringLiteral("o\nu\u202Et") << "in.01.txt"
                                                        << "o\\nu\\u202Et/in.01.txt";
    // A backslash is doubled in the listing, so that a folder named with a backslash and a t does
    // not read like one with a tab.
    QTest::newRow("backslash in the folder") << "in.txt" << "x\n" << lines << "o\\ut" << "in.01.txt"
                                             << "o\\\\ut/in.01.txt";
}

void TestNames::hiddenCharacters()
{
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(QStringList, way);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, listed);
    QVERIFY(writeAll(path(input), text.toUtf8()));
    for (const bool dryRun : { true, false }) {
        QStringList arguments = QStringList{ "split" } + way + QStringList{ input, folder };
        if (dryRun)
            arguments.insert(1, QStringLiteral("--dry-run"));
        const ToolRun run = tool(arguments);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        // An unescaped line feed would give two entries here, and an unescaped tab would spoil the
        // path taken from the line.
        QCOMPARE(run.listed, QStringList{ listed });
    }
    QCOMPARE(QDir(path(folder)).entryList(QDir::Files), QStringList{ name });
}

QTEST_GUILESS_MAIN(TestNames)
#include "tst_names.moc"
