#ifndef KVXPRINTPREVIEWWIDGET_H
#define KVXPRINTPREVIEWWIDGET_H

#include <QStringList>
#include <QWidget>

namespace Ui {
class KVXPrintPreviewWidgetClass;
}

class KVXPrintPreviewA4PageWidget;

// Pages through the picture files of a preview print run. The files belong to
// whoever hands them over: they are neither copied nor deleted here.
class KVXPrintPreviewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit KVXPrintPreviewWidget(QWidget *parent = nullptr);
    ~KVXPrintPreviewWidget() override;

    // Starts over at the first page of files.
    void setPageFiles(const QStringList &files);
    // Shows the page from its top left corner, whatever was scrolled before.
    void showPage(int index);
    // The first page whose drawn text holds the text, -1 for none.
    int firstPageWithText(const QString &text, Qt::CaseSensitivity sensitivity) const;
    // The text a page file draws, its pieces in drawing order.
    static QStringList pageTexts(const QString &file);

    int currentPage() const { return m_current; }
    QString pageFile(int index) const { return m_files.value(index); }
    KVXPrintPreviewA4PageWidget *pageWidget() const { return m_pageWidget; }

private slots:
    void on_pushButtonPrev_clicked();
    void on_pushButtonNext_clicked();

private:
    Ui::KVXPrintPreviewWidgetClass *ui;
    QStringList m_files;
    int m_current = -1;
    KVXPrintPreviewA4PageWidget *m_pageWidget;
};

#endif // KVXPRINTPREVIEWWIDGET_H
