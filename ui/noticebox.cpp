/*
 * Shows a one-button information box, or hands its contents to the presenter that setPresenter has
 * put in the static slot both functions share.
 */
#include "ui/noticebox.h"

#include <QMessageBox>
#include <QPushButton>

namespace noticebox {

namespace {
Presenter &currentPresenter()
{
    static Presenter presenter;
    return presenter;
}
}

void inform(QWidget *parent, const QString &title, const QString &text, const QString &button)
{
    const Presenter &presenter = currentPresenter();
    if (presenter) {
        presenter(Notice{parent, title, text, button});
        return;
    }
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, parent);
    QPushButton *ok = box.addButton(button, QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    // Escape or closing the box counts as pressing its only button.
    box.setEscapeButton(ok);
    box.exec();
}

Presenter setPresenter(Presenter presenter)
{
    // Taken out before the new one goes in, so that the caller can put it back later.
    Presenter previous = std::move(currentPresenter());
    currentPresenter() = std::move(presenter);
    return previous;
}

}
