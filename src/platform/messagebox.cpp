/*
 * Shows a modal Qt message box for Windows-style MB_ flags and answers with an ID code. When a
 * hook has been set through SetMessageBoxHook, it gets the text and the flags instead of a box
 * being shown, after the default icon has been added.
 */
#include "platform/messagebox.h"

#include "resources/texts.h"

#include <QApplication>
#include <QMessageBox>

namespace {
MessageBoxHook &hook()
{
    // A function-local static is built on first use, so it does not depend on the order of static
    // initialisation.
    static MessageBoxHook h;
    return h;
}
} // namespace

void SetMessageBoxHook(MessageBoxHook h)
{
    hook() = std::move(h);
}

int AfxMessageBox(const QString &text, unsigned type)
{
    // Without an icon of its own a message carries the exclamation mark.
    if ((type & MB_ICONMASK) == 0)
        type |= MB_ICONEXCLAMATION;
    if (hook())
        return hook()(text, type);

    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(qs(Str::AppName));
    box.setText(text);
    switch (type & MB_ICONMASK) {
    case MB_ICONSTOP:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::Warning);
        break;
    }
    // The default button is Yes for yes/no/cancel and No for yes/no. Closing the first box in any
    // other way counts as cancel.
    if ((type & MB_TYPEMASK) == MB_YESNOCANCEL) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        switch (box.exec()) {
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return IDCANCEL;
        }
    }
    if ((type & MB_TYPEMASK) == MB_YESNO) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IDOK;
}
