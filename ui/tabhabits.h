#pragma once

class QTextEdit;

// Tab and Shift+Tab move the focus on from `edit`, as from every other field
// of a form; Ctrl+Tab types a tab into it instead.
void letTabLeave(QTextEdit *edit);
