/*
 * Edits one plain text with a single font and colour for the whole document. A choice in the
 * controls goes through a slot, which applies it to the document and the widget, marks the text as
 * modified and emits the matching signal. The public setters let the caller preset the same
 * properties. OK merges one complete, scaled format into the whole text before it accepts, while
 * Cancel, Escape and closing the window share one question before changes are dropped.
 */
#include "images/kvxtexteditor.h"

#include "ui_kvxtexteditor.h"

#include "core/cwjsettings.h"
#include "core/kvxlanguage.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLocale>
#include <QPixmap>
#include <QTextCursor>
#include <QTextDocument>

namespace {
const QString ResourcePath = QStringLiteral(":/KVXMainWindow/Resources/");
}

KVXTextEditor::KVXTextEditor(QColor color, int mode, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::KVXPlainTextEditorClass)
    , m_textColor(color)
    , m_mode(mode)
{
    // setupUi() also connects the on_..._clicked slots by their names, so a button renamed in the
    // form loses its slot without a build error.
    ui->setupUi(this);
    if (m_mode == ModeEnterText)
        setWindowTitle(tr("Text eingeben"));
    else if (m_mode == ModeCreateSymbol)
        setWindowTitle(tr("Symbol erstellen"));

    loadIcons();
    connect(ui->pushButtonTextBold, &QPushButton::toggled, this, &KVXTextEditor::slotTextBold);
    connect(ui->pushButtonTextItalic, &QPushButton::toggled, this, &KVXTextEditor::slotTextItalic);
    connect(ui->pushButtonTextUnderline, &QPushButton::toggled, this,
            &KVXTextEditor::slotTextUnderline);
    if (color.isValid())
        applyColor(color);
    // Done before fontChanged() looks up the editor's family, so in symbol mode the look-up sees
    // the shortened list; a family missing from it leaves the box without a selection.
    if (m_mode == ModeCreateSymbol)
        filterSymbolFonts();
    connect(ui->comboBoxFont, &QComboBox::textActivated, this, &KVXTextEditor::slotTextFontFamily);

    const QList<int> sizes = QFontDatabase::standardSizes();
    for (int size : sizes)
        ui->comboBoxSize->addItem(QString::number(size));
    ui->comboBoxSize->setCurrentIndex(
        ui->comboBoxSize->findText(QString::number(QApplication::font().pointSize())));
    connect(ui->comboBoxSize, &QComboBox::textActivated, this, &KVXTextEditor::slotTextSize);
    connect(ui->textEdit, &QPlainTextEdit::textChanged, this, &KVXTextEditor::slotTextChanged);

    ui->textEdit->setFocus();
    fontChanged(ui->textEdit->font());
    // fontChanged() can toggle the style buttons, whose slots are connected by now and set the
    // flag, so the reset has to come last.
    m_modified = false;
}

KVXTextEditor::~KVXTextEditor()
{
    delete ui;
}

QPlainTextEdit *KVXTextEditor::textField() const
{
    return ui->textEdit;
}

void KVXTextEditor::loadIcons()
{
    const int language = KVXLanguage::storedLanguage(CWjSettings());
    // 111 is Spanish in the locale numbering, 54 the program's own Spanish code.
    const bool spanish = language == 111 || language == 54;
    const QString suffix = spanish ? QStringLiteral(".spanisch.png") : QStringLiteral(".png");
    const struct
    {
        QPushButton *button;
        const char *name;
    } icons[] = { { ui->pushButtonTextBold, "icon-texteditor-fett" },
                  { ui->pushButtonTextItalic, "icon-texteditor-kursiv" },
                  { ui->pushButtonTextUnderline, "icon-texteditor-unterstrichen" } };
    for (const auto &icon : icons) {
        QPixmap pixmap;
        if (pixmap.load(ResourcePath + QLatin1String(icon.name) + suffix))
            icon.button->setIcon(QIcon(pixmap));
        else
            icon.button->setIcon(QIcon());
    }
}

// Linux classes no font as a symbol font, so the list keeps the symbol
// families by name among all fonts.
void KVXTextEditor::filterSymbolFonts()
{
    QComboBox *list = ui->comboBoxFont;
    // The index moves on only past an entry that stays: removing entry 0 makes the old entry 1 the
    // new entry 0, which still has to be checked.
    for (int i = 0; i < list->count();) {
        const QString family = list->itemText(i);
        if (!family.contains(QLatin1String("Wingdings"))
            && !family.contains(QLatin1String("Webdings")))
            list->removeItem(i);
        else
            ++i;
    }
}

// The selection is made on a copy of the widget's cursor, so the user's own selection stays as it
// is. The second merge sets the format for typing, which matters while the document is empty and
// the first has no characters to change. Formatting existing text can emit textChanged and so
// reach the caller through slotTextChanged().
void KVXTextEditor::mergeFormat(const QTextCharFormat &format)
{
    QTextCursor cursor = ui->textEdit->textCursor();
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(format);
    ui->textEdit->mergeCurrentCharFormat(format);
}

// The whole text takes the format, and the widget's own font follows, so
// that text typed next has it too.
void KVXTextEditor::applyFont(const QTextCharFormat &format,
                              const std::function<void(QFont &)> &change)
{
    mergeFormat(format);
    QFont font = ui->textEdit->font();
    change(font);
    ui->textEdit->setFont(font);
}

void KVXTextEditor::applyBold(bool bold)
{
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    applyFont(format, [bold](QFont &font) { font.setBold(bold); });
}

void KVXTextEditor::applyItalic(bool italic)
{
    QTextCharFormat format;
    format.setFontItalic(italic);
    applyFont(format, [italic](QFont &font) { font.setItalic(italic); });
}

void KVXTextEditor::applyUnderline(bool underline)
{
    QTextCharFormat format;
    format.setFontUnderline(underline);
    applyFont(format, [underline](QFont &font) { font.setUnderline(underline); });
}

void KVXTextEditor::applyFamily(const QString &family)
{
    QTextCharFormat format;
    format.setFontFamily(family);
    applyFont(format, [&family](QFont &font) { font.setFamily(family); });
}

void KVXTextEditor::applyPointSize(double points)
{
    QTextCharFormat format;
    format.setFontPointSize(points);
    applyFont(format, [points](QFont &font) { font.setPointSizeF(points); });
}

// A QFont has no colour, so the palette carries it for the widget, and OK reads it back from
// there. m_textColor is left to the callers.
void KVXTextEditor::applyColor(const QColor &color)
{
    QTextCharFormat format;
    format.setForeground(QBrush(color, Qt::SolidPattern));
    mergeFormat(format);
    QPalette palette = ui->textEdit->palette();
    palette.setColor(QPalette::Text, color);
    ui->textEdit->setPalette(palette);
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    ui->pushButtonTextColor->setIcon(QIcon(pixmap));
}

// Shows the font in the controls. QFontInfo gives the family really used, which can differ from
// the one asked for. A size missing from the list, or the -1 of a font measured in pixels, leaves
// the size box without a selection.
void KVXTextEditor::fontChanged(const QFont &font)
{
    const QFontInfo info(font);
    ui->comboBoxFont->setCurrentIndex(ui->comboBoxFont->findText(info.family()));
    ui->comboBoxSize->setCurrentIndex(
        ui->comboBoxSize->findText(QString::number(font.pointSize())));
    ui->pushButtonTextBold->setChecked(font.bold());
    ui->pushButtonTextItalic->setChecked(font.italic());
    ui->pushButtonTextUnderline->setChecked(font.underline());
}

// setChecked() runs slotTextBold() only when the state changes; the direct call also covers a
// button that already has the wanted state. Italic and underline work alike.
void KVXTextEditor::setTextBold(bool bold)
{
    ui->pushButtonTextBold->setChecked(bold);
    applyBold(bold);
}

void KVXTextEditor::setTextItalic(bool italic)
{
    ui->pushButtonTextItalic->setChecked(italic);
    applyItalic(italic);
}

void KVXTextEditor::setTextUnderline(bool underline)
{
    ui->pushButtonTextUnderline->setChecked(underline);
    applyUnderline(underline);
}

void KVXTextEditor::setTextColor(QColor color)
{
    if (!color.isValid())
        return;
    m_textColor = color;
    applyColor(color);
}

// Choosing by index does not emit textActivated, so this sends no fontFamilyChanged. A family
// missing from the list is still applied.
void KVXTextEditor::setTextFontFamily(QString family)
{
    ui->comboBoxFont->setCurrentIndex(ui->comboBoxFont->findText(family, Qt::MatchExactly));
    applyFamily(family);
}

void KVXTextEditor::setTextSize(int size)
{
    ui->comboBoxSize->setCurrentIndex(
        ui->comboBoxSize->findText(QString::number(size), Qt::MatchExactly));
    // A size below 1 clears the selection in the box but leaves the size of the text alone.
    if (size < 1)
        return;
    applyPointSize(size);
}

void KVXTextEditor::insertText(QString text)
{
    ui->textEdit->insertPlainText(text);
}

void KVXTextEditor::slotTextBold(bool bold)
{
    applyBold(bold);
    m_modified = true;
    emit textBold(bold);
}

void KVXTextEditor::slotTextItalic(bool italic)
{
    applyItalic(italic);
    m_modified = true;
    emit textItalic(italic);
}

void KVXTextEditor::slotTextUnderline(bool underline)
{
    applyUnderline(underline);
    m_modified = true;
    emit textUnderline(underline);
}

void KVXTextEditor::slotTextFontFamily(QString family)
{
    applyFamily(family);
    m_modified = true;
    emit fontFamilyChanged(family);
}

void KVXTextEditor::slotTextSize(QString size)
{
    bool isNumber = false;
    const double points = size.toDouble(&isNumber);
    // Text such as "abc", "0" or "-5" ends here without a change or a signal.
    if (!isNumber || points <= 0)
        return;
    applyPointSize(points);
    m_modified = true;
    emit fontSizeChanged(size.toInt());
}

void KVXTextEditor::slotTextChanged()
{
    m_modified = true;
    emit textDocumentChanged(ui->textEdit->document());
}

void KVXTextEditor::on_pushButtonTextColor_clicked()
{
    QColor color = QColorDialog::getColor(m_textColor, this, tr("Textfarbe wählen"));
    if (!color.isValid())
        return;
    applyColor(color);
    m_textColor = color;
    // The receiver gets a pointer to a local variable and may use it only during the emission.
    emit colorChanged(&color);
    m_modified = true;
}

// The document-wide selection ends behind the last character, so charFormat() yields that
// character's format, which the merge spreads over the whole text.
void KVXTextEditor::on_pushButtonOk_clicked()
{
    QTextCursor cursor = ui->textEdit->textCursor();
    cursor.select(QTextCursor::Document);
    QTextCharFormat format = cursor.charFormat();
    // Properties the last character only inherits are written out, so that
    // the merge makes the whole text take them.
    format.setFontWeight(format.fontWeight());
    format.setFontItalic(format.fontItalic());
    format.setFontUnderline(format.fontUnderline());
    if (format.fontFamily().isEmpty())
        format.setFontFamily(ui->textEdit->font().family());
    double points = format.fontPointSize();
    // A size that is unset reads as 0 and is raised to 3 before scaling: with a factor of 2, 0
    // becomes 6 and 12 becomes 24.
    if (points < 3.0)
        points = 3.0;
    format.setFontPointSize(points * m_scaleFactor);
    format.setForeground(QBrush(ui->textEdit->palette().color(QPalette::Text), Qt::SolidPattern));
    mergeFormat(format);
    // An empty text counts as cancelled, so OK never accepts the dialog without text.
    if (ui->textEdit->document()->isEmpty())
        reject();
    else
        accept();
}

bool KVXTextEditor::discardConfirmed()
{
    // Only an edited text object that has changed is worth a question; in the other modes the text
    // goes without one. No is the preset answer.
    if (m_mode != ModeEditText || !m_modified)
        return true;
    return KVXMessage::question(this, tr("Änderungen verwerfen"),
                                tr("Möchten Sie die Änderungen tatsächlich verwerfen?"),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

void KVXTextEditor::on_pushButtonCancel_clicked()
{
    if (discardConfirmed())
        reject();
}

void KVXTextEditor::keyPressEvent(QKeyEvent *event)
{
    // Escape asks before an edited text goes, as "Abbrechen" does.
    if (event->matches(QKeySequence::Cancel)) {
        // The base class would reject at once on Escape, so the event stops here.
        event->accept();
        on_pushButtonCancel_clicked();
        return;
    }
    QDialog::keyPressEvent(event);
}

void KVXTextEditor::closeEvent(QCloseEvent *event)
{
    if (!discardConfirmed()) {
        event->ignore();
        return;
    }
    reject();
    QDialog::closeEvent(event);
}
