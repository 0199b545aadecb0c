#include "ui/encodingchoice.h"

#include "textio/textencoding.h"
#include "ui/windowstore.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>

namespace {
// A label, a combo box whose first entry stands for no name, the names, and
// the choice kept in the per-user store under `key`.
QComboBox *addNameChoice(QWidget *parent, QBoxLayout *row, const QString &key, const QString &label,
                         const QString &first, const QString &objectName)
{
    auto *caption = new QLabel(label, parent);
    auto *choice = new QComboBox(parent);
    choice->setObjectName(objectName);
    fillEncodingChoice(choice, first);
    caption->setBuddy(choice);
    row->addWidget(caption);
    row->addWidget(choice);

    const QString stored = windowStore().value(key).toString();
    const int index = choice->findData(stored);
    choice->setCurrentIndex(index >= 0 ? index : 0);
    QObject::connect(choice, &QComboBox::currentIndexChanged, choice, [choice, key] {
        windowStore().setValue(key, chosenEncoding(choice));
    });
    return choice;
}
}

QComboBox *addEncodingChoice(QWidget *parent, QBoxLayout *row, const QString &key)
{
    return addNameChoice(parent, row, key, QStringLiteral("编码："), detectedChoiceText(),
                         QStringLiteral("cbEncoding"));
}

QComboBox *addOutputEncodingChoice(QWidget *parent, QBoxLayout *row, const QString &key)
{
    QComboBox *choice = addNameChoice(parent, row, key, QStringLiteral("输出编码："), QStringLiteral("同源文件"),
                                      QStringLiteral("cbOutputEncoding"));
    choice->setToolTip(QStringLiteral("块文件改用所选编码写出时，不再与源文件的字节逐一相同。"));
    return choice;
}

QString chosenEncoding(const QComboBox *choice)
{
    return choice->currentData().toString();
}

void fillEncodingChoice(QComboBox *choice, const QString &first)
{
    // The item's data is the name the job gets: empty for the first entry.
    choice->addItem(first, QString());
    for (const QString &name : encodingChoices())
        choice->addItem(name, name);
}
