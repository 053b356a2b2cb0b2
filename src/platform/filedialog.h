#pragma once

// Every file dialog goes through RunFileDialog, so tests can answer it through the hook.

#include <QString>
#include <functional>
#include <optional>

class QWidget;

struct FileDialogRequest
{
    enum Kind { Open, Save };
    Kind kind = Open;
    QString title;         // empty: the dialog's own
    QString directory;     // initial folder; empty: the dialog's default
    QString fileName;      // initial file name
    QString filter;        // Qt filter text, e.g. "Boltoファイル(*.blsh)"
    QString defaultSuffix; // appended to a name typed without one; empty: none
    bool executablesOnly = false;
    bool mustExist = true; // Open only: false accepts the name of a file that is not there
    // A line about the file the user points at (a lesson's title), shown below the list; empty
    // for none. Set, the dialog is the program's own rather than the desktop's, which has no
    // room for it.
    std::function<QString(const QString &path)> describe;
};

// The chosen full path, or nothing when the user cancels.
std::optional<QString> RunFileDialog(QWidget *parent, const FileDialogRequest &request);

using FileDialogHook = std::function<std::optional<QString>(const FileDialogRequest &)>;
void SetFileDialogHook(FileDialogHook hook);
