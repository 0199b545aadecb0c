/*
 * Holds the join options as public fields, which fromJson() replaces as a whole and toJson()
 * writes out.
 */
#pragma once

#include <QJsonObject>
#include <QString>

// Options of the join window; copies carry every field.
class XCfgTextJoin
{
public:
    virtual ~XCfgTextJoin() = default;

    // Returns 0 whatever the object holds; an unusable value gives an empty or false field.
    virtual int fromJson(const QJsonObject &obj);
    virtual int toJson(QJsonObject &obj);

    void normalizePaths();

    QString EntireFile;
    bool PartHeadAddText = false;
    QString PartHeadText;
    bool PartTailAddText = false;
    QString PartTailText;
    bool FileHeadAddText = false;
    QString FileHeadText;
    bool FileTailAddText = false;
    QString FileTailText;
};
