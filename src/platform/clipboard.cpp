/*
 * Thin access to the system clipboard that works only under a QGuiApplication; without one,
 * setters return false, ClipboardText returns an empty string and ClipboardHasText false.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {
QClipboard *clipboard()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}
} // namespace

bool ClipboardSetText(const QString &text)
{
    QClipboard *cb = clipboard();
    if (!cb)
        return false;
    cb->setText(text, QClipboard::Clipboard);
    return true;
}

bool ClipboardEmpty()
{
    QClipboard *cb = clipboard();
    if (!cb)
        return false;
    cb->clear(QClipboard::Clipboard);
    return true;
}

QString ClipboardText()
{
    QClipboard *cb = clipboard();
    return cb ? cb->text(QClipboard::Clipboard) : QString();
}

bool ClipboardHasText()
{
    QClipboard *cb = clipboard();
    const QMimeData *data = cb ? cb->mimeData(QClipboard::Clipboard) : nullptr;
    // An empty text counts as none, so paste stays disabled for it.
    return data && data->hasText() && !data->text().isEmpty();
}
