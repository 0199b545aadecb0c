// The configuration loader on any file: no crash, and what it accepts saves to
// a file that loads back to the same settings (the second save is the same bytes).
#include "fuzzcommon.h"

#include "settings/xcfg.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::initOnce();
    const QString dir = fuzz::scratchDir();
    const QString in = QDir(dir).filePath(QStringLiteral("in.cfg"));
    const QString first = QDir(dir).filePath(QStringLiteral("first.cfg"));
    const QString second = QDir(dir).filePath(QStringLiteral("second.cfg"));
    FUZZ_CHECK(fuzz::writeFile(in, fuzz::Input(data, size).rest()), "write the input");

    XCfg *cfg = XCfg::init(1);
    if (cfg->load(in) == 0) {
        FUZZ_CHECK(cfg->save(first) == 0, "save what was loaded");
        cfg = XCfg::init(1);
        FUZZ_CHECK(cfg->load(first) == 0, "load what was saved");
        FUZZ_CHECK(cfg->save(second) == 0, "save again");
        FUZZ_CHECK(fuzz::readFile(first) == fuzz::readFile(second), "saved settings load back the same");
    }
    XCfg::release();
    return 0;
}
