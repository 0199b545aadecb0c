/*
 * Reads single fields of a JSON object, testing the type before converting, so a missing key takes
 * the same path as a wrong type and the text "5" is not read as a number.
 */
#include "settings/jsonfields.h"

#include <QJsonArray>
#include <QJsonValue>

#include <climits>
#include <cmath>

namespace jsonfields {

QString readString(const QJsonObject &obj, const QString &key)
{
    const QJsonValue v = obj.value(key);
    return v.isString() ? v.toString() : QString();
}

int readInt(const QJsonObject &obj, const QString &key)
{
    const QJsonValue v = obj.value(key);
    if (!v.isDouble())
        return 0;
    // 2.0 is a valid int; 2.5 and anything outside int are not.
    const double d = v.toDouble();
    // Tested before the cast, because converting a double outside int's range is undefined.
    if (!std::isfinite(d) || d != std::floor(d) || d < INT_MIN || d > INT_MAX)
        return 0;
    return static_cast<int>(d);
}

bool readBool(const QJsonObject &obj, const QString &key)
{
    const QJsonValue v = obj.value(key);
    return v.isBool() && v.toBool();
}

QStringList readStringList(const QJsonObject &obj, const QString &key)
{
    QStringList list;
    const QJsonValue v = obj.value(key);
    if (!v.isArray())
        return list;
    const QJsonArray array = v.toArray();
    list.reserve(array.size());
    // A non-string element becomes an empty string, which keeps the positions: ["a", 1, "b"] gives
    // "a", "", "b".
    for (const QJsonValue &element : array)
        list.append(element.isString() ? element.toString() : QString());
    return list;
}

} // namespace jsonfields
