#pragma once

#include <functional>

// Runs `body` in a forked child whose files may not grow beyond `maxFileBytes`
// (RLIMIT_FSIZE). SIGXFSZ keeps its default, which kills the child at the first
// write past the limit, unless `body` ignores it as the program does at start-up
// (ignoreFileSizeSignal). Returns the child's exit status (body's result), or -1
// when the child could not be run or died.
int runWithFileSizeLimit(long maxFileBytes, const std::function<int()> &body);
