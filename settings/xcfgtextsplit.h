#pragma once

#include "settings/splitchoices.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Options of the split window. A copy carries everything but the two histories:
// a job never needs them, and the window's record keeps its own.
class XCfgTextSplit
{
public:
    XCfgTextSplit() = default;
    XCfgTextSplit(const XCfgTextSplit &other);
    XCfgTextSplit &operator=(const XCfgTextSplit &other);
    virtual ~XCfgTextSplit() = default;

    virtual int fromJson(const QJsonObject &obj);
    virtual int toJson(QJsonObject &obj);

    void normalizePaths();
    void addSepStrHis(const QString &text);
    void addSepRegexHis(const QString &text);

    QString File;
    QString Path;
    int SplitWay = SplitByPartNum; // a SplitWayChoice, kept as the file's number
    int PartNum = 1;
    QString PartSize;
    int PartLine = 1;
    QString SeparateString;
    QString SeparateRegex;
    bool PartExpandLineEnd = true;
    bool IgnoreEmptyLine = true;
    int SeparateStringPlace = SeparatorInUpperPart; // a SeparatorPlace
    bool PartHeadAddText = false;
    QString PartHeadText;
    bool PartTailAddText = false;
    QString PartTailText;
    QStringList SepStrHis;
    QStringList SepRegexHis;
};
