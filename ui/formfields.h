#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QString>
#include <QTextEdit>

#include <functional>
#include <vector>

// A window's widgets bound to the fields of its settings record, so that one
// list serves both loading the record into the window and saving it back.
// Fields are loaded and saved in the order they were bound.
template <typename Record>
class FormFields
{
public:
    FormFields &bind(QLineEdit *edit, QString Record::*field)
    {
        return add([=](const Record &r) { edit->setText(r.*field); }, [=](Record &r) { r.*field = edit->text(); });
    }
    FormFields &bind(QTextEdit *edit, QString Record::*field)
    {
        return add([=](const Record &r) { edit->setPlainText(r.*field); },
                   [=](Record &r) { r.*field = edit->toPlainText(); });
    }
    FormFields &bind(QAbstractButton *box, bool Record::*field)
    {
        return add([=](const Record &r) { box->setChecked(r.*field); },
                   [=](Record &r) { r.*field = box->isChecked(); });
    }
    FormFields &bind(QSpinBox *box, int Record::*field)
    {
        return add([=](const Record &r) { box->setValue(r.*field); }, [=](Record &r) { r.*field = box->value(); });
    }
    // The text typed or chosen in an editable combo box.
    FormFields &bind(QComboBox *box, QString Record::*field)
    {
        return add([=](const Record &r) { box->setCurrentText(r.*field); },
                   [=](Record &r) { r.*field = box->currentText(); });
    }
    // A text added around the output, with the box that turns it on.
    FormFields &bindAddedText(QAbstractButton *box, bool Record::*on, QTextEdit *edit, QString Record::*text)
    {
        return bind(box, on).bind(edit, text);
    }

    void load(const Record &record) const
    {
        for (const Field &field : m_fields)
            field.load(record);
    }
    void save(Record &record) const
    {
        for (const Field &field : m_fields)
            field.save(record);
    }

private:
    struct Field
    {
        std::function<void(const Record &)> load;
        std::function<void(Record &)> save;
    };

    FormFields &add(std::function<void(const Record &)> load, std::function<void(Record &)> save)
    {
        m_fields.push_back(Field{std::move(load), std::move(save)});
        return *this;
    }

    std::vector<Field> m_fields;
};
