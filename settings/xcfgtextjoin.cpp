/*
 * Copies the join options between their fields and a JSON object, using the same key for a field
 * in both directions. Loading overwrites every field, so an absent key resets its field to empty
 * or false instead of keeping the earlier value. Both directions pass through normalizePaths(), so
 * the path has native separators in memory after a load and in the object after a save.
 */
#include "settings/xcfgtextjoin.h"

#include "settings/jsonfields.h"

#include <QDir>

using namespace jsonfields;

int XCfgTextJoin::fromJson(const QJsonObject &obj)
{
    EntireFile = readString(obj, QStringLiteral("EntireFile"));
    PartHeadAddText = readBool(obj, QStringLiteral("PartHeadAddText"));
    PartHeadText = readString(obj, QStringLiteral("PartHeadText"));
    PartTailAddText = readBool(obj, QStringLiteral("PartTailAddText"));
    PartTailText = readString(obj, QStringLiteral("PartTailText"));
    FileHeadAddText = readBool(obj, QStringLiteral("FileHeadAddText"));
    FileHeadText = readString(obj, QStringLiteral("FileHeadText"));
    FileTailAddText = readBool(obj, QStringLiteral("FileTailAddText"));
    FileTailText = readString(obj, QStringLiteral("FileTailText"));
    normalizePaths();
    return 0;
}

int XCfgTextJoin::toJson(QJsonObject &obj)
{
    // Changes this object too, which is why toJson() is not const.
    normalizePaths();
    obj.insert(QStringLiteral("EntireFile"), EntireFile);
    obj.insert(QStringLiteral("PartHeadAddText"), PartHeadAddText);
    obj.insert(QStringLiteral("PartHeadText"), PartHeadText);
    obj.insert(QStringLiteral("PartTailAddText"), PartTailAddText);
    obj.insert(QStringLiteral("PartTailText"), PartTailText);
    obj.insert(QStringLiteral("FileHeadAddText"), FileHeadAddText);
    obj.insert(QStringLiteral("FileHeadText"), FileHeadText);
    obj.insert(QStringLiteral("FileTailAddText"), FileTailAddText);
    obj.insert(QStringLiteral("FileTailText"), FileTailText);
    return 0;
}

void XCfgTextJoin::normalizePaths()
{
    // On Windows "a/b" becomes "a\b"; where the separator is "/" nothing changes.
    EntireFile = QDir::toNativeSeparators(EntireFile);
}
