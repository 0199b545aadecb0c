#pragma once

#include <QString>

#include <functional>

class QWidget;

// The windows' input checks answer with an information box: one title, one text,
// one button. Tests replace the modal box with a presenter of their own.
namespace noticebox {

struct Notice
{
    QWidget *parent = nullptr;
    QString title;
    QString text;
    QString button;
};

using Presenter = std::function<void(const Notice &notice)>;

// Shows the box modally (or hands it to the presenter) and returns when answered.
void inform(QWidget *parent, const QString &title, const QString &text, const QString &button);

// Installs `presenter` (an empty one restores the real box); returns the previous one.
Presenter setPresenter(Presenter presenter);

}
