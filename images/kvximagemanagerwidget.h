#ifndef KVXIMAGEMANAGERWIDGET_H
#define KVXIMAGEMANAGERWIDGET_H

// photoModel() hands out the guarded model, which needs the whole class.
#include "document/kvxsqltablemodel.h"

#include <QDateTime>
#include <QDialog>
#include <QGraphicsScene>
#include <QList>
#include <QModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QStringList>

class KVXDocument;
enum KVXPhotoCategory : int;
class QLabel;
class QSortFilterProxyModel;

namespace Ui {
class KVXImageManagerWidgetClass;
}

// The photos of one photo category of the current daily report, with a
// preview of the selected one. Every change is submitted to the document's
// working copy at once; the document's save writes the file.
//
// The dialog follows the current report also while it is hidden, so the
// owner only opens it. Table rows are mapped through the sort proxy wherever
// the model is addressed, so a gap or a duplicate in "pos" never makes an
// operation act on another photo than the one the user sees selected.
class KVXImageManagerWidget : public QDialog
{
    Q_OBJECT

public:
    KVXImageManagerWidget(KVXPhotoCategory category, QWidget *parent);
    ~KVXImageManagerWidget() override;

    void setSelectedRow(int row);

    KVXPhotoCategory category() const { return m_category; }
    int reportId() const { return m_reportId; }
    KVXSqlTableModel *photoModel() const { return m_model; }
    int shownImageId() const { return m_shownImageId; }
    int editorImageId() const { return m_editorImageId; }
    bool hintShown() const;
    const QList<int> &columnWidths() const { return m_columnWidths; }

    // The capture date a camera wrote into a picture file (EXIF
    // DateTimeOriginal); invalid when the file has none.
    static QDateTime captureDateTime(const QString &path);
    // Widths scaled so that the first m of them fill free pixels, each rounded
    // half up; the rest unchanged. Unchanged as a whole when they sum to 0.
    static QList<int> scaledWidths(const QList<int> &widths, int m, int free);
    // The export name of a photo row of the bound report.
    QString exportFileName(const QString &documentPath, int row) const;

public slots:
    void slot_entryWidget_currentRowChanged(int row);
    void slotDocumentOpened(KVXDocument *document);
    void slotDocumentClosed(KVXDocument *document);
    void rowChanged(const QModelIndex &current, const QModelIndex &previous);
    void slotScroll2Row(int row, int column);
    void slotReselectRows(int first, int count);
    void actionRevert();
    void actionSave();
    void reject() override;
    void update_header();
    void on_pushButtonEinstellungen_clicked();
    void on_pushButtonSketchSize_clicked();
    void on_pushButtonStartPhotoEditor_clicked();
    void on_pushButtonOk_clicked();
    void on_tableViewImages_clicked(const QModelIndex &index);
    void on_toolButtonAddFolder_clicked();
    void on_toolButtonRemoveImages_clicked();
    void on_toolButtonRemoveAll_clicked();
    void on_toolButtonAddImages_clicked();
    void on_pushButtonExportImages_clicked();
    void saveResizedSizes(int logicalIndex, int oldSize, int newSize);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool isBound() const;
    bool submitModel();
    // Model rows of the table's selection, distinct and ascending.
    QList<int> selectedModelRows() const;
    int currentModelRow() const;
    void scrollToCurrentCentre();
    // Adds picture files in the given order; returns the number of rows added.
    int addFiles(const QStringList &paths);
    void afterAdding(int added);
    bool removeModelRow(int row);
    void renumberPositions();
    void showPicture(int imageId, bool clearFirst);
    void fitPicture();
    void placeHint();
    QString checkExportFileName(const QString &path, const QString &selectedFilter);
    void exportOne(int row);
    void exportSeveral(const QList<int> &rows);

    void clearPreview();
    void captureSizes();
    void applySizes();
    void saveSizes();
    void restoreSizes();
    void fitColumnsToWidth();

    QLabel *hintLabel = nullptr;
    Ui::KVXImageManagerWidgetClass *ui;
    KVXDocument *m_document = nullptr;
    // The document deletes its models when it saves or closes.
    QPointer<KVXSqlTableModel> m_model;
    QSortFilterProxyModel *m_proxyModel = nullptr;
    KVXPhotoCategory m_category;
    int m_reportId = 0;
    QGraphicsScene m_scene;
    QList<int> m_createdImageIds;
    QList<int> m_rowHeights;
    QList<int> m_columnWidths;
    int m_shownImageId = 0;
    QPixmap m_pixmap;
    int m_editorImageId = -1;
    int m_selectedRow = -1;
};

#endif // KVXIMAGEMANAGERWIDGET_H
