#pragma once

#include <QSettings>
#include <QString>

class QAbstractButton;
class QLineEdit;
class QMainWindow;
class QSpinBox;

// The per-user store that keeps window geometry and layout between runs.
QSettings windowStore();

// Geometry under "<name>/Geometry" and the main-window state (version 0) under
// "<name>/State". Missing values restore nothing.
void restoreWindowLayout(QMainWindow *window, const QString &name);
void saveWindowLayout(QMainWindow *window, const QString &name);

// An option the configuration file does not hold: the widget takes its value
// from the store under `key` (else keeps its own) and stores every change.
void keepInStore(QAbstractButton *checkBox, const QString &key);
void keepInStore(QSpinBox *spinBox, const QString &key);
void keepInStore(QLineEdit *lineEdit, const QString &key);
