/*
 * Sends file questions to an installed hook, or to QFileDialog's static functions when there is
 * none. The hook is one value for the whole process, read anew at each question, so setHook takes
 * effect from the next one.
 */
#include "ui/filedialogs.h"

namespace filedialogs {

namespace {
Hook &currentHook()
{
    // Built empty on first use, so it does not depend on the order in which other static objects
    // are set up.
    static Hook hook;
    return hook;
}

QString first(const QStringList &paths)
{
    return paths.isEmpty() ? QString() : paths.first();
}

QStringList ask(const Request &request)
{
    // Calling an empty std::function throws, so callers test currentHook() before they come here.
    return currentHook()(request);
}
}

QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (currentHook())
        return first(ask({Request::OpenFile, parent, caption, dir, filter, {}}));
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList openFileNames(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (currentHook())
        return ask({Request::OpenFiles, parent, caption, dir, filter, {}});
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &dir)
{
    if (currentHook())
        return first(ask({Request::SaveFile, parent, caption, dir, QString(), {}}));
    return QFileDialog::getSaveFileName(parent, caption, dir);
}

QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir,
                          QFileDialog::Options options)
{
    if (currentHook())
        return first(ask({Request::Directory, parent, caption, dir, QString(), options}));
    return QFileDialog::getExistingDirectory(parent, caption, dir, options);
}

Hook setHook(Hook hook)
{
    // Moving leaves the stored hook in an unspecified state until the next line assigns it.
    // Passing the returned value to setHook again undoes the swap.
    Hook previous = std::move(currentHook());
    currentHook() = std::move(hook);
    return previous;
}

}
