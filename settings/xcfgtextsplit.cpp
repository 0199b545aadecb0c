/*
 * Moves the split options between their fields and a JSON object, and defines what a copy of them
 * carries. Loading replaces every field, the two histories included, while copying passes over the
 * histories. Numbers go in and out as they stand: nothing here tests whether they name a valid
 * choice. The histories otherwise grow only through the two add methods, which share one rule
 * against empty and repeated entries.
 */
#include "settings/xcfgtextsplit.h"

#include "settings/jsonfields.h"

#include <QDir>
#include <QJsonArray>

using namespace jsonfields;

// The histories are default-built before the assignment runs and it does not touch them, so a new
// copy starts with both empty.
XCfgTextSplit::XCfgTextSplit(const XCfgTextSplit &other)
{
    *this = other;
}

XCfgTextSplit &XCfgTextSplit::operator=(const XCfgTextSplit &other)
{
    // Fields are copied by hand: one added to the class must be added here too, as well as in
    // fromJson() and toJson(), or it is silently lost.
    File = other.File;
    Path = other.Path;
    SplitWay = other.SplitWay;
    PartNum = other.PartNum;
    PartSize = other.PartSize;
    PartLine = other.PartLine;
    SeparateString = other.SeparateString;
    SeparateRegex = other.SeparateRegex;
    PartExpandLineEnd = other.PartExpandLineEnd;
    IgnoreEmptyLine = other.IgnoreEmptyLine;
    SeparateStringPlace = other.SeparateStringPlace;
    PartHeadAddText = other.PartHeadAddText;
    PartHeadText = other.PartHeadText;
    PartTailAddText = other.PartTailAddText;
    PartTailText = other.PartTailText;
    // SepStrHis and SepRegexHis stay as they were.
    return *this;
}

int XCfgTextSplit::fromJson(const QJsonObject &obj)
{
    File = readString(obj, QStringLiteral("File"));
    Path = readString(obj, QStringLiteral("Path"));
    // An absent key gives 0, not the member's default of 1, and isSplitWay(0) is false, so no way
    // is selected.
    SplitWay = readInt(obj, QStringLiteral("SplitWay"));
    PartNum = readInt(obj, QStringLiteral("PartNum"));
    // Kept as text: a JSON number under this key reads as empty.
    PartSize = readString(obj, QStringLiteral("PartSize"));
    PartLine = readInt(obj, QStringLiteral("PartLine"));
    SeparateString = readString(obj, QStringLiteral("SeparateString"));
    SeparateRegex = readString(obj, QStringLiteral("SeparateRegex"));
    // Absent gives false, although a newly made object starts with true here and in
    // IgnoreEmptyLine.
    PartExpandLineEnd = readBool(obj, QStringLiteral("PartExpandLineEnd"));
    IgnoreEmptyLine = readBool(obj, QStringLiteral("IgnoreEmptyLine"));
    // Here the 0 of an absent or fractional value is itself a choice, SeparatorInUpperPart, the
    // same as the default.
    SeparateStringPlace = readInt(obj, QStringLiteral("SeparateStringPlace"));
    PartHeadAddText = readBool(obj, QStringLiteral("PartHeadAddText"));
    PartHeadText = readString(obj, QStringLiteral("PartHeadText"));
    PartTailAddText = readBool(obj, QStringLiteral("PartTailAddText"));
    PartTailText = readString(obj, QStringLiteral("PartTailText"));
    // Loaded lists are taken whole: empty or repeated entries are dropped only by addUnique(), not
    // here.
    SepStrHis = readStringList(obj, QStringLiteral("SepStrHis"));
    SepRegexHis = readStringList(obj, QStringLiteral("SepRegexHis"));
    normalizePaths();
    return 0;
}

int XCfgTextSplit::toJson(QJsonObject &obj)
{
    normalizePaths();
    obj.insert(QStringLiteral("File"), File);
    obj.insert(QStringLiteral("Path"), Path);
    obj.insert(QStringLiteral("SplitWay"), SplitWay);
    obj.insert(QStringLiteral("PartNum"), PartNum);
    obj.insert(QStringLiteral("PartSize"), PartSize);
    obj.insert(QStringLiteral("PartLine"), PartLine);
    obj.insert(QStringLiteral("SeparateString"), SeparateString);
    obj.insert(QStringLiteral("SeparateRegex"), SeparateRegex);
    obj.insert(QStringLiteral("PartExpandLineEnd"), PartExpandLineEnd);
    obj.insert(QStringLiteral("IgnoreEmptyLine"), IgnoreEmptyLine);
    obj.insert(QStringLiteral("SeparateStringPlace"), SeparateStringPlace);
    obj.insert(QStringLiteral("PartHeadAddText"), PartHeadAddText);
    obj.insert(QStringLiteral("PartHeadText"), PartHeadText);
    obj.insert(QStringLiteral("PartTailAddText"), PartTailAddText);
    obj.insert(QStringLiteral("PartTailText"), PartTailText);
    // An array keeps its order, so the entries come back in the sequence they were added.
    obj.insert(QStringLiteral("SepStrHis"), QJsonArray::fromStringList(SepStrHis));
    obj.insert(QStringLiteral("SepRegexHis"), QJsonArray::fromStringList(SepRegexHis));
    return 0;
}

void XCfgTextSplit::normalizePaths()
{
    File = QDir::toNativeSeparators(File);
    Path = QDir::toNativeSeparators(Path);
}

// New text goes to the end, and a repeat does not move the earlier entry: adding "a" to "a", "b"
// changes nothing, while "A" is appended because case counts. The length has no limit here.
static void addUnique(QStringList &list, const QString &text)
{
    if (!text.isEmpty() && !list.contains(text, Qt::CaseSensitive))
        list.append(text);
}

void XCfgTextSplit::addSepStrHis(const QString &text)
{
    addUnique(SepStrHis, text);
}

void XCfgTextSplit::addSepRegexHis(const QString &text)
{
    addUnique(SepRegexHis, text);
}
