/*
 * Forks so that the file size limit binds only the child, then turns the child's exit status into
 * the return value.
 */
#include "childprocess.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int runWithFileSizeLimit(long maxFileBytes, const std::function<int()> &body)
{
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(maxFileBytes);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(125);
        // _exit skips the exit handlers and stdio buffers inherited from the parent; only the low
        // eight bits of the result arrive.
        _exit(body());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
