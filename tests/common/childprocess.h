#pragma once

#include <functional>

// Runs `body` in a forked child whose files may not grow beyond `maxFileBytes`
// (RLIMIT_FSIZE, with SIGXFSZ ignored so that the write fails with EFBIG instead
// of killing the child). Returns the child's exit status (body's result), or -1
// when the child could not be run or died.
int runWithFileSizeLimit(long maxFileBytes, const std::function<int()> &body);
