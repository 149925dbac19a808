#ifndef WJFILEDIALOGS_H
#define WJFILEDIALOGS_H

#include "core/kvxfiledialog.h"

#include <QDir>
#include <QFileDialog>
#include <QString>
#include <QStringList>

// File and folder dialogs that reopen where the user last was. Each purpose
// remembers one folder in the settings group "fileDialogPaths"; purpose 0
// (and any unknown one) starts in "currentDirectory" or the home folder and
// remembers nothing. The dialogs open through KVXFileDialog, so tests supply
// the chosen path.
enum FileDialogPurpose {
    FileDialogNoPurpose = 0,
    FileDialogDBOpen = 1,
    FileDialogDBSave = 2,
    FileDialogDocumentAdd = 3,
    FileDialogImportExport = 4,
    FileDialogImageAdd = 5,
    FileDialogImageAddDirectory = 6,
    FileDialogMasterDataExport = 7
};

QString getExistingDirectory(QWidget *parent, const QString &caption, QFileDialog::Options options,
                             int purpose);
// Starts at subPath inside the remembered folder (an absolute subPath is used
// as it is) unless subPath is null.
QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &subPath,
                             QFileDialog::Options options, int purpose);
// fileName likewise: null starts in the folder, relative is proposed inside
// it, absolute is used unchanged.
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &fileName,
                        const QString &filter, QString *selectedFilter,
                        QFileDialog::Options options, int purpose);
// The same, with the files the rule names left out of the dialog's list.
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &fileName,
                        const QString &filter, QFileDialog::Options options, int purpose,
                        const KVXFileDialog::HideRule &hides);
// Only the first chosen file is remembered.
QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &fileName,
                             const QString &filter, QString *selectedFilter,
                             QFileDialog::Options options, int purpose);
// A name typed without a suffix gets defaultSuffix (when given), so a file
// always matches the filter it was saved under.
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &fileName,
                        const QString &filter, QString *selectedFilter,
                        QFileDialog::Options options, int purpose,
                        const QString &defaultSuffix = QString());

QDir fileDialogStartDirectory(int purpose);
// Stores the folder of a choice (for purpose 6 the chosen folder itself);
// nothing for an empty path or a purpose without a key.
void rememberFileDialogPath(const QString &path, int purpose);

#endif // WJFILEDIALOGS_H
