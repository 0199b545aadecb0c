#pragma once

#include <QString>

class MainForm;

// Window factory: "FileJoinForm" and "TextJoinForm" give a join window, every
// other name a split window. The window is shown and deletes itself on close.
MainForm *createForm(const QString &name);

// True when `name` selects the join window.
bool isJoinFormName(const QString &name);
