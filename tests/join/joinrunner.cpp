// joinrunner <file size limit> <output> <input>...
// Joins under RLIMIT_FSIZE with SIGXFSZ ignored, so that a write past the limit
// fails with an error instead of killing the process, and prints the records.
#include "joinrecords.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fputs("usage: joinrunner <limit> <output> <input>...\n", stderr);
        return 2;
    }
    std::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = args.at(1).toULongLong();
    const rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) {
        std::perror("setrlimit");
        return 2;
    }

    TextJoinTask task;
    task.settings.EntireFile = args.at(2);
    addInputs(task, args.mid(3));
    const QStringList records = runJoin(task);
    std::fputs(records.join(QLatin1Char('\n')).toUtf8().constData(), stdout);
    return 0;
}
