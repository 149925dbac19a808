#ifndef KVXTEXTEDITOR_H
#define KVXTEXTEDITOR_H

#include <functional>

#include <QColor>
#include <QDialog>

class QFont;
class QPlainTextEdit;
class QTextCharFormat;
class QTextDocument;

namespace Ui {
class KVXPlainTextEditorClass;
}

// The dialog in which the image editor's user types a text, edits a text
// object or composes an own symbol. It holds one plain text in one uniform
// format and announces every change at once, so the caller can copy the
// document while the dialog is open; the caller decides by the result code.
//
// Ownership: the caller creates it on the heap, runs exec() and deletes it; the
// document handed out by textDocumentChanged lives only during the emission.
class KVXTextEditor : public QDialog
{
    Q_OBJECT

public:
    enum Mode { ModeEnterText = 1, ModeEditText = 2, ModeCreateSymbol = 3 };

    KVXTextEditor(QColor color, int mode, QWidget *parent);
    ~KVXTextEditor() override;

    void setTextBold(bool bold);
    void setTextItalic(bool italic);
    void setTextUnderline(bool underline);
    void setTextColor(QColor color);
    void setTextFontFamily(QString family);
    void setTextSize(int size);
    void insertText(QString text);
    void setScaleFactor(double factor) { m_scaleFactor = factor; }
    QPlainTextEdit *textField() const;

    bool isModified() const { return m_modified; }
    int mode() const { return m_mode; }

signals:
    void textDocumentChanged(QTextDocument *document);
    void fontFamilyChanged(QString family);
    void fontSizeChanged(int size);
    void colorChanged(QColor *color);
    void textBold(bool bold);
    void textItalic(bool italic);
    void textUnderline(bool underline);

public slots:
    void slotTextBold(bool bold);
    void slotTextItalic(bool italic);
    void slotTextUnderline(bool underline);
    void slotTextFontFamily(QString family);
    void slotTextSize(QString size);
    void slotTextChanged();

private slots:
    void on_pushButtonTextColor_clicked();
    void on_pushButtonOk_clicked();
    void on_pushButtonCancel_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void mergeFormat(const QTextCharFormat &format);
    void applyFont(const QTextCharFormat &format, const std::function<void(QFont &)> &change);
    void applyBold(bool bold);
    void applyItalic(bool italic);
    void applyUnderline(bool underline);
    void applyFamily(const QString &family);
    void applyPointSize(double points);
    void applyColor(const QColor &color);
    void fontChanged(const QFont &font);
    void loadIcons();
    void filterSymbolFonts();
    bool discardConfirmed();

    Ui::KVXPlainTextEditorClass *ui;
    QColor m_textColor;
    bool m_modified = false;
    int m_mode;
    double m_scaleFactor = 1.0;
};

#endif // KVXTEXTEDITOR_H
