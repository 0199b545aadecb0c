#include "ui/windowstore.h"

#include <QMainWindow>

QSettings windowStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                     QStringLiteral("lorvenik"), QStringLiteral("filesplit"));
}

void restoreWindowLayout(QMainWindow *window, const QString &name)
{
    const QSettings store = windowStore();
    window->restoreGeometry(store.value(name + QLatin1String("/Geometry")).toByteArray());
    window->restoreState(store.value(name + QLatin1String("/State")).toByteArray(), 0);
}

void saveWindowLayout(QMainWindow *window, const QString &name)
{
    QSettings store = windowStore();
    store.setValue(name + QLatin1String("/Geometry"), window->saveGeometry());
    store.setValue(name + QLatin1String("/State"), window->saveState(0));
}
