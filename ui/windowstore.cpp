/*
 * Keeps window layouts and single widget values in one per-user settings store. Each call opens
 * its own QSettings object on the same store, so no object is shared between callers. Loading
 * happens once, when a widget or window is handed over; for widgets, a signal connection then
 * writes later changes.
 */
#include "ui/windowstore.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMainWindow>
#include <QSpinBox>

QSettings windowStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                     QStringLiteral("lorvenik"), QStringLiteral("filesplit"));
}

void restoreWindowLayout(QMainWindow *window, const QString &name)
{
    const QSettings store = windowStore();
    window->restoreGeometry(store.value(name + QLatin1String("/Geometry")).toByteArray());
    // The 0 must equal the version given to saveState below: restoreState refuses a state saved
    // under another version.
    window->restoreState(store.value(name + QLatin1String("/State")).toByteArray(), 0);
}

void saveWindowLayout(QMainWindow *window, const QString &name)
{
    QSettings store = windowStore();
    store.setValue(name + QLatin1String("/Geometry"), window->saveGeometry());
    store.setValue(name + QLatin1String("/State"), window->saveState(0));
}

void keepInStore(QAbstractButton *checkBox, const QString &key)
{
    // Set before connecting, so loading does not write the value straight back.
    checkBox->setChecked(windowStore().value(key, checkBox->isChecked()).toBool());
    QObject::connect(checkBox, &QAbstractButton::toggled, checkBox,
                     [key](bool on) { windowStore().setValue(key, on); });
}

void keepInStore(QSpinBox *spinBox, const QString &key)
{
    // The spin box clamps a stored number to its range.
    spinBox->setValue(windowStore().value(key, spinBox->value()).toInt());
    QObject::connect(spinBox, &QSpinBox::valueChanged, spinBox,
                     [key](int value) { windowStore().setValue(key, value); });
}

void keepInStore(QLineEdit *lineEdit, const QString &key)
{
    lineEdit->setText(windowStore().value(key, lineEdit->text()).toString());
    QObject::connect(lineEdit, &QLineEdit::textChanged, lineEdit,
                     [key](const QString &text) { windowStore().setValue(key, text); });
}
