#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <functional>

// The platform's file dialogs, behind one hook so that tests can answer them
// without a modal dialog.
namespace filedialogs {

struct Request
{
    enum Kind { OpenFile, OpenFiles, SaveFile, Directory };
    Kind kind = OpenFile;
    QWidget *parent = nullptr;
    QString caption;
    QString dir;
    QString filter;
    QFileDialog::Options options;
};

// Returns the chosen paths; an empty list means cancelled.
using Hook = std::function<QStringList(const Request &request)>;

QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QStringList openFileNames(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QString saveFileName(QWidget *parent, const QString &caption, const QString &dir);
QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir,
                          QFileDialog::Options options);

// Installs `hook` (an empty one restores the platform dialogs); returns the previous one.
Hook setHook(Hook hook);

}
