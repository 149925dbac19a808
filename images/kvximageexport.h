#ifndef KVXIMAGEEXPORT_H
#define KVXIMAGEEXPORT_H

#include <QString>

enum KVXPhotoCategory : int;

// The pieces of the photo export that need no dialog: generated file names
// and the remembered export folder. The pictures themselves are written by
// KVXDocument::saveImageToFile.
namespace KVXImageExport {

enum ExportFormat { Png = 1, Jpg = 2, Tif = 3, Bmp = 4 };

// ".png", ".jpg", ".tif", ".bmp"; any other number gives ".png".
QString extension(int format);
// The save dialog's filter text of a format ("Portable Network Graphics (*.png)").
QString filterText(int format);
// All four filters, joined for the save dialog.
QString filterList();
// The format whose filter text this is; 0 for none.
int formatOfFilter(const QString &filter);

// <document base name>_Bericht_<number>_<category word of the section
// catalogue>_<id, 4 digits>, with every
// character that could leave the chosen folder or that file systems refuse
// (separators, control characters, :*?"<>|) replaced by "_".
QString fileName(const QString &documentPath, const QString &reportNumber,
                 KVXPhotoCategory category, int photoId);
QString safeFileName(const QString &name);

// The remembered folder ("fileDialogPaths/imageExportPath"), else fallback,
// else "currentDirectory", else the home folder; in native separators.
QString exportDirectory(const QString &fallback);
void setExportDirectory(const QString &folder);

// True when path names an entry directly inside folder.
bool isDirectlyInside(const QString &path, const QString &folder);

} // namespace KVXImageExport

#endif // KVXIMAGEEXPORT_H
