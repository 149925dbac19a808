/*
 * Converts a report number between its text and two spin boxes, one for the digits, one for the
 * index letter. Both box pointers start null, so a derived constructor has to run takeSpinBoxes
 * before any setter or getter.
 */
#include "editor/kvxentrynumberprompt.h"

#include "core/kvxnumberinput.h"
#include "document/kvxdocument.h"
#include "editor/kvxentrynumberwidth.h"

#include <QSpinBox>

KVXEntryNumberPrompt::KVXEntryNumberPrompt(KVXDocument *document, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , m_document(document)
{
}

void KVXEntryNumberPrompt::takeSpinBoxes(QSpinBox *number, QSpinBox *letter)
{
    m_number = number;
    m_letter = letter;
    m_number->setRange(1, KVXEntryNumberWidth::maximum(KVXEntryNumberWidth::current(m_document)));
    m_letter->setRange(0, 26);
    // The form's height has room for one line of the prompt, which wraps.
    resize(width(), qMax(height(), heightForWidth(width())));
}

void KVXEntryNumberPrompt::setNumber(const QString &numberText)
{
    if (!KVXEntryNumberWidth::hasDocument(m_document))
        return;
    // At width 3, "012a" loses its letter and shows 12, which number() pads back to "012".
    m_number->setValue(
        KVXEntryNumberWidth::numberValue(numberText, KVXEntryNumberWidth::current(m_document)));
}

QString KVXEntryNumberPrompt::number() const
{
    return KVXEntryNumberWidth::padded(m_number->value(), KVXEntryNumberWidth::current(m_document));
}

void KVXEntryNumberPrompt::setLetter(char code)
{
    // 'c' is 99 and gives 3; a capital 'A' gives -31, which the box clamps to 0, no letter.
    m_letter->setValue(KVXEntryNumberWidth::letterValue(code));
}

char KVXEntryNumberPrompt::letter() const
{
    return KVXEntryNumberWidth::letterCode(m_letter->value());
}

void KVXEntryNumberPrompt::on_pushButtonCancel_clicked()
{
    reject();
}

void KVXEntryNumberPrompt::on_pushButtonOK_clicked()
{
    if (!KVXNumberInput::confirmFields(this))
        return;
    accept();
}
