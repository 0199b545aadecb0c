#include "ui/encodingchoice.h"

#include "textio/textencoding.h"
#include "ui/windowstore.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>

QComboBox *addEncodingChoice(QWidget *parent, QBoxLayout *row, const QString &key)
{
    auto *label = new QLabel(QStringLiteral("编码："), parent);
    auto *choice = new QComboBox(parent);
    choice->setObjectName(QStringLiteral("cbEncoding"));
    // The item's data is the name the job gets: empty for automatic.
    choice->addItem(QStringLiteral("自动检测"), QString());
    for (const QString &name : encodingChoices())
        choice->addItem(name, name);
    label->setBuddy(choice);
    row->addWidget(label);
    row->addWidget(choice);

    const QString stored = windowStore().value(key).toString();
    const int index = choice->findData(stored);
    choice->setCurrentIndex(index >= 0 ? index : 0);
    QObject::connect(choice, &QComboBox::currentIndexChanged, choice, [choice, key] {
        windowStore().setValue(key, chosenEncoding(choice));
    });
    return choice;
}

QString chosenEncoding(const QComboBox *choice)
{
    return choice->currentData().toString();
}
