#pragma once

#include "tasks/outcome.h"

#include <QString>
#include <QStringList>

// The folder the parts go to: made, with its missing parents, before the
// first part, and removed again if the split ends before creating one.
class OutputFolder
{
public:
    // A failure with the system's reason when it cannot be made.
    Outcome make(const QString &dir);
    // Removes what make() created, deepest first; a folder someone else has
    // put a file into meanwhile stays.
    void removeMade();

private:
    QStringList m_made; // deepest first
};
