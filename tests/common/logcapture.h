#pragma once

#include <QStringList>

// Collects the program's log lines from any thread while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
};
