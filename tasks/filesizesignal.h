#pragma once

// A write beyond the process's file-size limit (ulimit -f) raises SIGXFSZ, whose
// default ends the process without a word. Ignored, the write fails with EFBIG
// and the job reports it like any other write failure. Called once at start-up.
void ignoreFileSizeSignal();
