#pragma once

#include <QByteArray>
#include <QString>

// Everyday prose: the detector needs a few hundred characters of real language
// before it trusts a multi-byte guess.
extern const char *const kHans;
extern const char *const kHant;
extern const char *const kJapanese;
extern const char *const kKorean;
extern const char *const kRussian;
extern const char *const kEnglish;

// The text `times` over.
QString repeated(const char *text, int times);
// The text in the codec of that name, which must exist.
QByteArray encoded(const char *codecName, const QString &text);

// Rows of the encoding families: an input's bytes, the name the detector gives
// them, their text, and the bytes a writer of their codec gives back, without a
// mark. Adds the columns "bytes", "detected", "text" and "written".
void addEncodingFamilyRows();
