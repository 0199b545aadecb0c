#pragma once

class QCoreApplication;

// Loads Qt's own translations for the windows' language (Chinese), so that file
// dialogs, standard buttons and the text boxes' menus speak it too. Without the
// catalogue (not installed) Qt's texts stay English; false then.
bool installQtTranslations(QCoreApplication *app);
