#ifndef KVXFILELINEEDIT_H
#define KVXFILELINEEDIT_H

#include <QLineEdit>
#include <QPointer>

class KVXDocument;
class QToolButton;

// The cell editor of a document column: shows the name of the copy attached
// to the row of the given document and attaches, opens and removes it. Attaching copies the chosen
// file into "<document>_files" beside the document under a running number
// from "counter.txt" there, so equally named files never collide. The field
// never touches the model; the delegate takes its text, also as soon as an
// attach or a removal changed it.
class KVXFileLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    // Without the document (or once it is gone) the buttons do nothing.
    KVXFileLineEdit(KVXDocument *document, QWidget *parent, bool openOnly);

    // -1 when the counter cannot be read (after a message); 0 where there
    // is none yet. Neither reads through a link nor waits at a FIFO, and the
    // write replaces what has the name instead of writing into it.
    int readCounter(const QString &path);
    bool writeCounter(const QString &path, int value);

    // "<folder of the document>/<base name>_files"; empty for an unsaved document.
    // A file of the program's own beside the document (its backups, working
    // copy, SQLite's side files, temporaries), which "Dokument auswählen"
    // does not offer.
    static bool isOwnFileBeside(const QString &document, const QString &path);
    static QString attachmentFolder(const KVXDocument *document);
    // The copy's path when name is a plain file name inside the document's
    // attachment folder, else empty: a cell text must never reach other files.
    static QString attachmentPath(const KVXDocument *document, const QString &name);
    // Deletes the copy at the document's next save unless a cell still
    // names it then.
    static void removeAtSave(KVXDocument *document, const QString &path);

    // The name as the field shows it: whole where it fits, else elided after
    // its start, so that the start and the copy's number and suffix stay in
    // sight (elided in the middle where even that is too wide).
    QString shownText() const;

    QToolButton *chooseButton() const { return m_chooseButton; }
    QToolButton *openButton() const { return m_openButton; }
    QToolButton *removeButton() const { return m_removeButton; }

signals:
    // A document was attached or removed: the cell takes the new name at
    // once, not only when the edit ends.
    void attachmentChanged();

public slots:
    void completer_clicked();
    void opener_clicked();
    void remover_clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QToolButton *makeButton(const QString &toolTip, const QString &icon);
    void showButtons(bool attached);
    // Where the text stands, between the frame and the buttons.
    QRect textArea() const;
    // The copy named by the field's text; empty after "not found".
    QString existingAttachment();

    QPointer<KVXDocument> m_document;
    QToolButton *m_chooseButton = nullptr;
    QToolButton *m_openButton = nullptr;
    QToolButton *m_removeButton = nullptr;
};

#endif // KVXFILELINEEDIT_H
