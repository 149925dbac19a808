#ifndef CWJPROJECTLOGOPANEL_H
#define CWJPROJECTLOGOPANEL_H

#include <QImage>
#include <QPointer>
#include <QWidget>

class KVXDocument;

class QPushButton;
class QRadioButton;
class QScrollArea;

// One of the two project logos of the page header: shows it, lets the user
// pick another picture, remove it and choose its alignment. Nothing reaches
// the document before save_logo, which writes into the document given.
class CWjProjectLogoPanel : public QWidget
{
    Q_OBJECT

public:
    CWjProjectLogoPanel(KVXDocument *document, int logoIndex, QWidget *parent);

    int current_align() const;
    void show_logo();
    bool read_1_image();
    bool read_2_image();
    bool read_image(int imageId, int alignment);
    bool save_logo();

    QImage picture;
    int image_id = 0;
    int align = 0;
    int old_image_id = 0;
    int logo_index;

public slots:
    void append_clicked();
    void delete_clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The stored logo named by two columns of the project row.
    bool read_stored(const QString &idColumn, const QString &alignColumn);
    bool delete_old_image(int imageId);
    int append_new_image(const QImage &image);
    bool update_kvx(int imageId, int alignment);

    QPointer<KVXDocument> m_document;
    QScrollArea *m_scrollArea;
    QPushButton *m_appendButton;
    QPushButton *m_deleteButton;
    QRadioButton *m_leftButton;
    QRadioButton *m_centreButton;
    QRadioButton *m_rightButton;
};

#endif // CWJPROJECTLOGOPANEL_H
