#include "settings/xcfg.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>

XCfg *XCfg::s_instance = nullptr;

XCfg *XCfg::init(int renew)
{
    if (renew > 0)
        release();
    if (!s_instance)
        s_instance = new XCfg;
    return s_instance;
}

XCfg *XCfg::instance()
{
    return s_instance;
}

bool XCfg::release()
{
    if (!s_instance)
        return false;
    delete s_instance;
    s_instance = nullptr;
    return true;
}

int XCfg::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    if (file.size() > MaxFileSize)
        return -1;
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize)
        return -1;

    // Qt's parser rejects trailing garbage, invalid UTF-8 escapes and nesting
    // deeper than it can handle, so a damaged file simply reads as "not valid".
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull())
        return -1;

    const QJsonObject root = doc.isObject() ? doc.object() : QJsonObject();
    const QJsonValue formValue = root.value(QStringLiteral("form"));
    form = formValue.isString() ? formValue.toString() : QString();
    split.fromJson(root.value(QStringLiteral("textsplit")).toObject());
    join.fromJson(root.value(QStringLiteral("textjoin")).toObject());
    return 0;
}

int XCfg::save(const QString &path)
{
    QJsonObject root;
    root.insert(QStringLiteral("form"), form);
    QJsonObject splitObj;
    split.toJson(splitObj);
    root.insert(QStringLiteral("textsplit"), splitObj);
    QJsonObject joinObj;
    join.toJson(joinObj);
    root.insert(QStringLiteral("textjoin"), joinObj);

    // QJsonObject keeps its keys sorted and Indented uses four spaces per level,
    // which is exactly the file's layout.
    QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (bytes.endsWith('\n'))
        bytes.chop(1); // the file ends at its closing brace

    // Written beside the old file and renamed over it, so a crash or a full disk
    // never leaves a half-written configuration behind.
    // Unbuffered: QFile's buffered flush lets a short write (full disk, file-size
    // limit) pass as success, while an unbuffered write reports how much went out.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return -1;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return -1;
    }
    return file.commit() ? 0 : -1;
}
