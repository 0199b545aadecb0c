#include "app/arguments.h"
#include "ui/createform.h"
#include "settings/xcfg.h"
#include "tasks/filesizesignal.h"
#include "tasks/filetasksign.h"
#include "ui/qttranslations.h"
#include "ui/xlogbuffer.h"

#include <QApplication>
#include <QTextCodec>

static const char ConfigPath[] = "./textsplit.cfg";

int main(int argc, char *argv[])
{
    // Built-in texts are UTF-8 source literals; the locale codec still decides
    // the fall-back decoding of join inputs whose encoding is unknown.
    QTextCodec::setCodecForLocale(QTextCodec::codecForLocale());
    ignoreFileSizeSignal();

    XLogBuffer::init(0);
    qInstallMessageHandler(logMessageOutput);

    XCfg *cfg = XCfg::init(0);
    cfg->load(QString::fromLatin1(ConfigPath));

    QApplication app(argc, argv);
    installQtTranslations(&app);
    registerFileTaskSign();

    QMap<QString, QString> arguments;
    parseArguments(QCoreApplication::arguments(), arguments);
    createForm(startFormName(arguments, cfg->form));

    const int exitCode = app.exec();

    cfg->save(QString::fromLatin1(ConfigPath));
    XCfg::release();
    XLogBuffer::release();
    return exitCode;
}
