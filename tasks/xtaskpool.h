#pragma once

#include <QThreadPool>

// A window's own pool; each window sets it to one thread.
class XTaskPool : public QThreadPool
{
    Q_OBJECT
public:
    explicit XTaskPool(QObject *parent = nullptr) : QThreadPool(parent) {}
};
