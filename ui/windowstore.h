#pragma once

#include <QSettings>
#include <QString>

class QMainWindow;

// The per-user store that keeps window geometry and layout between runs.
QSettings windowStore();

// Geometry under "<name>/Geometry" and the main-window state (version 0) under
// "<name>/State". Missing values restore nothing.
void restoreWindowLayout(QMainWindow *window, const QString &name);
void saveWindowLayout(QMainWindow *window, const QString &name);
