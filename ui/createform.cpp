/*
 * Turns a form name into a join or split window by exact, case-sensitive comparison. An empty or
 * unknown name is no error: it gives a split window.
 */
#include "ui/createform.h"

#include "ui/textjoinform.h"
#include "ui/textsplitform.h"

bool isJoinFormName(const QString &name)
{
    return name == QLatin1String("FileJoinForm") || name == QLatin1String("TextJoinForm");
}

MainForm *createForm(const QString &name)
{
    MainForm *form = nullptr;
    if (isJoinFormName(name))
        form = new TextJoinForm();
    else
        form = new TextSplitForm(); // "FileSplitForm", "TextSplitForm" and anything else
    // A caller that keeps the returned pointer holds a dangling one after the close.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    return form;
}
