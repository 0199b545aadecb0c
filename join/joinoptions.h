#pragma once

// Options of a join that the configuration file does not hold: the join window
// keeps them in the per-user store, the command line takes them as switches.
// All off, the join writes exactly what it writes without them.
struct JoinOptions
{
    // A line feed after an input whose text does not end with a line end, so
    // that its last line and the next input's first are not glued together.
    bool ensureNewline = false;
    // Lines left out at the start of every input after the first one joined
    // (one CSV header in the output); 0: off.
    int skipLines = 0;
    // The joined text goes to standard output, as it is written; the output's
    // name only names it. A failed join cannot take back what went out.
    bool standardOutput = false;
    // With a manifest whose parts are the input's own bytes: the split's
    // input given back, its mark and its bytes, instead of UTF-8 text, and
    // checked against the SHA-256 the manifest records.
    bool restore = false;
};
