#pragma once

#include <QString>

class QBoxLayout;
class QComboBox;
class QWidget;

// The "编码：" choice of a window: "自动检测" (the default) and the encoding
// names, most common first. The choice is kept in the per-user store under
// `key`, not in ./textsplit.cfg, whose keys are fixed.
QComboBox *addEncodingChoice(QWidget *parent, QBoxLayout *row, const QString &key);

// The "输出编码：" choice of the split window: "同源文件" (the default, the
// input's own encoding, byte for byte) and the same names, kept alike.
QComboBox *addOutputEncodingChoice(QWidget *parent, QBoxLayout *row, const QString &key);

// The chosen name; empty for the first entry ("自动检测", "同源文件").
QString chosenEncoding(const QComboBox *choice);

// The entries of those boxes: `first`, whose data is the empty name, then
// every name with itself as its data.
void fillEncodingChoice(QComboBox *choice, const QString &first);

// The first entry of a choice whose empty name means "found from the bytes".
inline QString detectedChoiceText()
{
    return QStringLiteral("自动检测");
}
