#ifndef KVXPHOTOALBUMDIALOG_H
#define KVXPHOTOALBUMDIALOG_H

#include <QDialog>

class KVXDocument;
class QComboBox;
class QUrl;

// Picks the layout in which the photos of the open document are shown as an
// HTML album on this PC; the layout's script builds and opens the album.
class KVXPhotoAlbumDialog : public QDialog
{
    Q_OBJECT

public:
    KVXPhotoAlbumDialog(QWidget *parent, KVXDocument *document);

    QComboBox *layoutBox() const { return m_layout; }

    // The page for the browser, moved out of the temporary folder that goes
    // when the program ends: the page and every picture of that folder it
    // names go into a hand-over folder, the page naming the copies. Any
    // other address comes back unchanged.
    static QUrl handOver(const QUrl &url);

public slots:
    void ok_clicked();
    void scriptErrorOccured(const QString &file, int linenumber, const QString &message);

private:
    KVXDocument *m_document = nullptr;
    QComboBox *m_layout = nullptr;
};

#endif // KVXPHOTOALBUMDIALOG_H
