#ifndef KVXMAINWINDOWSTANDINS_H
#define KVXMAINWINDOWSTANDINS_H

// Placeholders for the widgets and dialogs the main window builds and wires
// but whose subsystems are not written yet: the report editor, the report
// list, the date search, the script print preview, the full-text search, the
// project data dialog and the mail dialog. Each offers
// the signals and slots the window connects, so the wiring is final and a
// placeholder is swapped for the real class without touching the window's
// logic. They keep no data of their own beyond what the window reads back.

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class KVXDocument;
class QLabel;
class QSettings;

// The report editor: navigation over the rows of the all-reports model, so the
// window's toolbar field and navigation actions work; the report operations
// only record that they were asked for.
class KVXEntryStandIn : public QWidget
{
    Q_OBJECT

public:
    explicit KVXEntryStandIn(QWidget *parent = nullptr);

    int currentRow() const { return m_row; }
    bool hasPrevious() const;
    bool hasNext() const;
    bool actionGotoNumber(const QString &number);
    bool actionGotoDate(const QDate &date);
    void actionGoto(int row, int tab);

    // What the window asked of the editor, in order ("submit", "new", ...).
    QStringList calls;

signals:
    void currentRowChanged(int row);
    void displayPhotos1(int row);
    void displayPhotos2(int row);
    void displayPhotos3(int row);
    void displayPhotos4(int row);
    void displayPhotos5(int row);
    void doOpenHelp(int section);

public slots:
    void slotDocumentOpened(KVXDocument *document);
    void slotDocumentClosed(KVXDocument *document);
    void slot_rehighlight();
    void actionAskForSubmit();
    void actionNew();
    void actionInsert();
    void actionCopy();
    void actionDelete();
    void actionAlterNumber();
    void actionToFirst();
    void actionToPrevious();
    void actionToNext();
    void actionToLast();

private:
    int rowCount() const;
    void moveTo(int row);

    KVXDocument *m_document = nullptr;
    int m_row = -1;
    QLabel *m_label;
};

// The script print preview dock.
class KVXPrintPreviewStandIn : public QWidget
{
    Q_OBJECT

public:
    explicit KVXPrintPreviewStandIn(QWidget *parent = nullptr);
};

// The mail dialog of one report.
class KVXMailDialogStandIn : public QDialog
{
    Q_OBJECT

public:
    // Opens nothing yet: counts the requests and answers as if cancelled.
    int exec();
    int execCount = 0;
    explicit KVXMailDialogStandIn(QWidget *parent = nullptr);

    int entryId() const { return m_entryId; }
    void setEntryId(int id) { m_entryId = id; }

public slots:
    void slotDocumentOpened(KVXDocument *document);
    void slotDocumentClosed(KVXDocument *document);

private:
    int m_entryId = -1;
};

#endif // KVXMAINWINDOWSTANDINS_H
