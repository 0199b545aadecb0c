#pragma once

#include "settings/xcfgtextsplit.h"
#include "tasks/outcome.h"

namespace cli {

// What the engine would refuse or never finish, caught before anything is
// written: the way's value, the separator's place, INPUT and OUTDIR, whether
// they came from options or a configuration file.
Outcome checkSplitSettings(const XCfgTextSplit &settings);

} // namespace cli
