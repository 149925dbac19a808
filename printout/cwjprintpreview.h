#ifndef CWJPRINTPREVIEW_H
#define CWJPRINTPREVIEW_H

#include <QDialog>
#include <QPixmap>
#include <QStringList>

class QLabel;
class QPushButton;
class QScrollArea;

// "Druck-Ansicht": the page images of a preview job, one at a time, scaled to
// the window's width. The dialog owns the image files from construction on
// and deletes them when it goes, however it was closed.
class CWjPrintPreview : public QDialog
{
    Q_OBJECT

public:
    CWjPrintPreview(QWidget *parent, const QStringList &files);
    ~CWjPrintPreview() override;

    int currentPage() const { return current_page; }
    QString pageLabelText() const;
    // The page shown, as scaled for the window; null before the first show.
    QPixmap shownPage() const;

public slots:
    void next();
    void previous();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void show_page(int index);

    QStringList files;
    QScrollArea *m_scrollArea;
    QLabel *m_pageLabel;
    QPushButton *m_previousButton;
    QPushButton *m_nextButton;
    QPushButton *m_okButton;
    int current_page = 0;
};

#endif // CWJPRINTPREVIEW_H
