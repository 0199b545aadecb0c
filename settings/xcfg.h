#pragma once

#include "settings/xcfgtextjoin.h"
#include "settings/xcfgtextsplit.h"

#include <QString>

// Process-wide configuration root, read from and written to "./textsplit.cfg".
class XCfg
{
public:
    static XCfg *init(int renew = 0);
    static XCfg *instance();
    static bool release();

    int load(const QString &path);
    int save(const QString &path);

    QString form;
    XCfgTextSplit split;
    XCfgTextJoin join;

    // The real file is a few kilobytes; anything far larger is not ours and is
    // refused rather than read whole into memory at start-up.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

private:
    XCfg() = default;
    static XCfg *s_instance;
};
