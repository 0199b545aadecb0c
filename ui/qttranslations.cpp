/*
 * Puts Qt's own Chinese texts into the application through a translator that is a child of it,
 * since installing one does not hand over ownership.
 */
#include "ui/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool installQtTranslations(QCoreApplication *app)
{
    // The windows are Chinese whatever the system's locale.
    auto *translator = new QTranslator(app);
    const QLocale language(QLocale::Chinese, QLocale::China);
    if (!translator->load(language, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Otherwise the unused translator would stay with the application until it ends.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
