/*
 * Wraps the file dialogs so that each purpose reopens in the folder it last used. A wrapper asks
 * startPath for the initial path, shows the dialog, passes the choice to rememberFileDialogPath
 * and returns it unchanged. Reading and storing share purposeKey and the settings group, so both
 * sides agree on where a purpose's folder is kept.
 */
#include "core/wjfiledialogs.h"

#include "core/cwjsettings.h"
#include "core/kvxfiledialog.h"

#include <QFileInfo>

namespace {

const QString GroupName = QStringLiteral("fileDialogPaths");

QString purposeKey(int purpose)
{
    switch (purpose) {
    case FileDialogDBOpen:
        return QStringLiteral("DBOpenPath");
    case FileDialogDBSave:
        return QStringLiteral("DBSavePath");
    case FileDialogDocumentAdd:
        return QStringLiteral("documentAddPath");
    case FileDialogImportExport:
        return QStringLiteral("importExportPath");
    case FileDialogImageAdd:
        return QStringLiteral("imageAddPath");
    case FileDialogImageAddDirectory:
        return QStringLiteral("imageAddDirectoryPath");
    case FileDialogMasterDataExport:
        return QStringLiteral("masterDataExportPath");
    default:
        // Empty means that no folder is kept for this purpose: reading then uses the fallback, and
        // remembering does nothing.
        return QString();
    }
}

QString startPath(int purpose, const QString &name)
{
    const QDir dir = fileDialogStartDirectory(purpose);
    // A null name starts in the folder itself; a relative one is joined to the folder, and an
    // absolute one replaces it.
    return name.isNull() ? dir.absolutePath() : dir.absoluteFilePath(name);
}

} // namespace

QDir fileDialogStartDirectory(int purpose)
{
    CWjSettings settings;
    // Read before the group is entered, because this key lies outside it. The home directory
    // serves when the key is missing.
    const QString currentKey = QStringLiteral("currentDirectory");
    const QString fallback
        = settings.contains(currentKey) ? settings.value(currentKey).toString() : QDir::homePath();
    QString folder = fallback;
    const QString key = purposeKey(purpose);
    if (!key.isEmpty()) {
        settings.beginGroup(GroupName);
        // The purpose's own folder wins; the fallback counts only until one has been stored. For
        // FileDialogImageAdd the full key is "fileDialogPaths/imageAddPath".
        folder = settings.value(key, fallback).toString();
        settings.endGroup();
    }
    return QDir(QDir::toNativeSeparators(folder));
}

void rememberFileDialogPath(const QString &path, int purpose)
{
    const QString key = purposeKey(purpose);
    // An empty path is the usual result of a cancelled dialog; the folder remembered earlier then
    // stays.
    if (path.isEmpty() || key.isEmpty())
        return;
    const QFileInfo info(path);
    // For FileDialogImageAddDirectory the path is itself the folder to keep: "/data/photos" is
    // stored as it is, where absolutePath() would give "/data". The other purposes store the
    // folder that contains the path.
    const QString folder
        = purpose == FileDialogImageAddDirectory ? info.absoluteFilePath() : info.absolutePath();
    CWjSettings settings;
    settings.beginGroup(GroupName);
    settings.setValue(key, folder);
    settings.endGroup();
}

QString getExistingDirectory(QWidget *parent, const QString &caption, QFileDialog::Options options,
                             int purpose)
{
    const QString chosen = KVXFileDialog::getExistingDirectory(
        parent, caption, startPath(purpose, QString()), options);
    rememberFileDialogPath(chosen, purpose);
    return chosen;
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &subPath,
                             QFileDialog::Options options, int purpose)
{
    // subPath is resolved against the remembered folder, so the dialog can start below it.
    const QString chosen = KVXFileDialog::getExistingDirectory(
        parent, caption, startPath(purpose, subPath), options);
    rememberFileDialogPath(chosen, purpose);
    return chosen;
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &fileName,
                        const QString &filter, QString *selectedFilter,
                        QFileDialog::Options options, int purpose)
{
    const QString chosen = KVXFileDialog::getOpenFileName(
        parent, caption, startPath(purpose, fileName), filter, selectedFilter, options);
    rememberFileDialogPath(chosen, purpose);
    return chosen;
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &fileName,
                        const QString &filter, QFileDialog::Options options, int purpose,
                        const KVXFileDialog::HideRule &hides)
{
    // The hide rule is handed on to the dialog; this overload reports no selected filter.
    const QString chosen = KVXFileDialog::getOpenFileName(
        parent, caption, startPath(purpose, fileName), filter, options, hides);
    rememberFileDialogPath(chosen, purpose);
    return chosen;
}

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &fileName,
                             const QString &filter, QString *selectedFilter,
                             QFileDialog::Options options, int purpose)
{
    const QStringList chosen = KVXFileDialog::getOpenFileNames(
        parent, caption, startPath(purpose, fileName), filter, selectedFilter, options);
    // first() must not be called on an empty list. One file is enough, as only its folder is
    // stored.
    if (!chosen.isEmpty())
        rememberFileDialogPath(chosen.first(), purpose);
    return chosen;
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &fileName,
                        const QString &filter, QString *selectedFilter,
                        QFileDialog::Options options, int purpose, const QString &defaultSuffix)
{
    const QString start = startPath(purpose, fileName);
    // The dialog overload with a default suffix takes no selectedFilter, so that pointer is used
    // only when defaultSuffix is empty.
    const QString chosen = defaultSuffix.isEmpty()
        ? KVXFileDialog::getSaveFileName(parent, caption, start, filter, selectedFilter, options)
        : KVXFileDialog::getSaveFileName(parent, caption, start, filter, defaultSuffix, options);
    rememberFileDialogPath(chosen, purpose);
    return chosen;
}
