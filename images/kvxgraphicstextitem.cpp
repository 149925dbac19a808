/*
 * Keeps a text object's format and lets the user edit its text in a dialog on a double-click.
 * While the dialog is open its signals write straight into the format members, and the changed
 * document travels through the scene as the pending document. Accepting moves that document into
 * the item, and rejecting puts the saved format back. The slots must therefore stay cheap to undo:
 * they store values and do not touch the displayed text.
 */
#include "images/kvxgraphicstextitem.h"

#include "images/kvximageeditorgraphicsscene.h"
#include "images/kvxtexteditor.h"

#include <QPointer>
#include <QTextDocument>

KVXGraphicsTextItem::KVXGraphicsTextItem()
    : QGraphicsTextItem(nullptr)
{
}

void KVXGraphicsTextItem::slotTextFontFamily(QString family)
{
    m_fontFamily = family;
}

void KVXGraphicsTextItem::slotTextFontSize(int size)
{
    m_fontSize = size;
}

// The colour is copied, so the pointer need not outlive the call. A null pointer leaves the colour
// unchanged.
void KVXGraphicsTextItem::slotTextColor(QColor *color)
{
    if (color)
        m_textColor = *color;
}

void KVXGraphicsTextItem::slotTextBold(bool bold)
{
    m_textBold = bold;
}

void KVXGraphicsTextItem::slotTextItalic(bool italic)
{
    m_textItalic = italic;
}

void KVXGraphicsTextItem::slotTextUnderline(bool underline)
{
    m_textUnderline = underline;
}

void KVXGraphicsTextItem::slotTextDocumentChanged(QTextDocument *document)
{
    // The scene stores a clone, so the dialog's own document can go away with the dialog.
    if (m_editorScene)
        m_editorScene->setPendingTextDocument(document);
}

void KVXGraphicsTextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *)
{
    // Symbols have no text to edit, and the text is never edited in place.
    if (m_isSymbol)
        return;
    KVXTextEditor *dialog = new KVXTextEditor(m_textColor, KVXTextEditor::ModeEditText, nullptr);
    // Only the characters are handed over. The format comes from the members set on the dialog
    // below.
    if (document() && !document()->isEmpty())
        dialog->insertText(document()->toPlainText());

    const bool savedBold = m_textBold;
    const bool savedItalic = m_textItalic;
    const bool savedUnderline = m_textUnderline;
    const QColor savedColor = m_textColor;
    const QString savedFamily = m_fontFamily;
    const int savedSize = m_fontSize;

    dialog->setTextBold(m_textBold);
    dialog->setTextItalic(m_textItalic);
    dialog->setTextUnderline(m_textUnderline);
    dialog->setTextColor(m_textColor);
    dialog->setTextFontFamily(m_fontFamily);
    if (m_editorScene)
        dialog->setScaleFactor(m_editorScene->scaleFactor());
    dialog->setTextSize(m_fontSize);

    // Connected after the dialog has been given its starting format, so that setting it up does
    // not call back into these slots.
    connect(dialog, &KVXTextEditor::textDocumentChanged, this,
            &KVXGraphicsTextItem::slotTextDocumentChanged);
    connect(dialog, &KVXTextEditor::textBold, this, &KVXGraphicsTextItem::slotTextBold);
    connect(dialog, &KVXTextEditor::textItalic, this, &KVXGraphicsTextItem::slotTextItalic);
    connect(dialog, &KVXTextEditor::textUnderline, this, &KVXGraphicsTextItem::slotTextUnderline);
    connect(dialog, &KVXTextEditor::colorChanged, this, &KVXGraphicsTextItem::slotTextColor);
    connect(dialog, &KVXTextEditor::fontFamilyChanged, this,
            &KVXGraphicsTextItem::slotTextFontFamily);
    connect(dialog, &KVXTextEditor::fontSizeChanged, this, &KVXGraphicsTextItem::slotTextFontSize);

    // Removes any leftover document, so that a pending one found after exec() can only have been
    // set while this dialog ran.
    if (m_editorScene)
        m_editorScene->setPendingTextDocument(nullptr);
    if (dialog->exec() == QDialog::Accepted) {
        if (m_editorScene && m_editorScene->pendingTextDocument()) {
            QTextDocument *taken = m_editorScene->pendingTextDocument();
            m_editorScene->clearPendingTextDocument();
            // The text control deletes a document it made itself when it is
            // replaced; only one this item owns is left for us to delete.
            QPointer<QTextDocument> old = document();
            const bool ownedHere = old && old->parent() == this;
            setDocument(taken);
            // Besides tying the document's life to the item, this parent is the mark by which the
            // next edit recognises it as owned here.
            taken->setParent(this);
            if (old && ownedHere)
                old->deleteLater();
        }
    } else {
        m_textBold = savedBold;
        m_textItalic = savedItalic;
        m_textUnderline = savedUnderline;
        m_textColor = savedColor;
        m_fontFamily = savedFamily;
        m_fontSize = savedSize;
    }
    delete dialog;
}
