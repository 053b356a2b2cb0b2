/*
 * Runs every file dialog the program opens from one request. When a hook has been set with
 * SetFileDialogHook, it answers in place of any dialog. Otherwise a Qt file dialog is built: a
 * proxy that lists only folders and executables, and a label under the list that describes the
 * file pointed at. Either of these forces Qt's own widget dialog instead of the desktop's. The
 * result is the first selected path, or nothing on cancel.
 */
#include "platform/filedialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QSortFilterProxyModel>

namespace {
// A function-local static, built on first use; it stays empty until a hook is set.
FileDialogHook &hook()
{
    static FileDialogHook h;
    return h;
}

// Linux programs carry no extension: the browser dialog lists executable files instead.
class ExecutableFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const QModelIndex index = sourceModel()->index(row, 0, parent);
        // The file system model gives each row's full path under Qt::UserRole + 1.
        const QFileInfo info(index.data(Qt::UserRole + 1).toString());
        // A row whose path cannot be read stays listed rather than hidden.
        if (info.filePath().isEmpty())
            return true;
        return info.isDir() || info.isExecutable();
    }
};
// The describe line below the file list, following the file the user points at.
void addDescription(QFileDialog &dialog, const std::function<QString(const QString &)> &describe)
{
    // Only the widget dialog lays itself out in a grid, so DontUseNativeDialog must be set before
    // this call; with any other layout no label is added.
    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    if (!grid)
        return;
    auto *label = new QLabel(&dialog);
    label->setObjectName(QStringLiteral("fileDescription"));
    label->setTextFormat(Qt::PlainText);
    // The label goes on a new row that spans every column.
    grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    // The label is the connection's context, so the connection ends with it; describe is called
    // only for files, and a folder clears the line.
    QObject::connect(&dialog, &QFileDialog::currentChanged, label,
                     [label, describe](const QString &path) {
                         const QFileInfo info(path);
                         label->setText(info.isFile() ? describe(path) : QString());
                     });
}
} // namespace

void SetFileDialogHook(FileDialogHook h)
{
    // Setting an empty function brings back the real dialogs.
    hook() = std::move(h);
}

std::optional<QString> RunFileDialog(QWidget *parent, const FileDialogRequest &request)
{
    // The hook's answer is returned as is, and no dialog is built.
    if (hook())
        return hook()(request);

    QFileDialog dialog(parent, request.title, request.directory, request.filter);
    dialog.setAcceptMode(request.kind == FileDialogRequest::Save ? QFileDialog::AcceptSave
                                                                 : QFileDialog::AcceptOpen);
    // Save and Open without mustExist both take AnyFile, so a name not on disk is accepted.
    dialog.setFileMode(request.kind == FileDialogRequest::Save || !request.mustExist
                           ? QFileDialog::AnyFile
                           : QFileDialog::ExistingFile);
    // The desktop dialog can take neither a proxy model nor extra widgets.
    dialog.setOption(QFileDialog::DontUseNativeDialog,
                     request.executablesOnly || bool(request.describe));
    if (request.executablesOnly)
        dialog.setProxyModel(new ExecutableFilter(&dialog));
    if (request.describe)
        addDescription(dialog, request.describe);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // Accepted with nothing selected counts the same as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
