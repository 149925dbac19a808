#include "widgets/cwjcompanycombobox.h"

#include "core/companyoutputformat.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxcelleditortypes.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "widgets/kvxcompanydialog.h"
#include "widgets/kvxeditordialogscope.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QToolTip>

namespace {
const QString Separator = QStringLiteral(" ");
bool g_openedByKeys = false;
} // namespace

CWjCompanyComboBox::OpenedByKeys::OpenedByKeys()
    : m_before(g_openedByKeys)
{
    g_openedByKeys = true;
}

CWjCompanyComboBox::OpenedByKeys::~OpenedByKeys()
{
    g_openedByKeys = m_before;
}

CWjCompanyComboBox::CWjCompanyComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

void CWjCompanyComboBox::showEvent(QShowEvent *event)
{
    QComboBox::showEvent(event);
    // A picker cell editor opens with its list unfolded, but not where keys
    // opened it: the list would take the next ones for a search and drop
    // what it does not find. Alt+Down, F4 or a click unfold it there.
    if (g_openedByKeys || !m_opensOnShow)
        return;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(this, &press);
}

void CWjCompanyComboBox::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const QString text = event->text();
    const bool plain = !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool going
        = m_lastTyped.isValid() && m_lastTyped.elapsed() <= QApplication::keyboardInputInterval();
    // A space inside a name is part of it ("Jan W"); only a space on its own
    // unfolds the list.
    const bool typed = plain && !text.isEmpty() && text.at(0).isPrint()
        && (!text.at(0).isSpace() || (going && !m_typed.isEmpty()));
    const bool takenBack
        = plain && event->key() == Qt::Key_Backspace && going && !m_typed.isEmpty();
    if ((!typed && !takenBack) || isEditable()) {
        QComboBox::keyPressEvent(event);
        return;
    }
    // Letters pick the first entry that starts with what was typed, as the
    // unfolded list finds one. Never "Neu...": a letter must not open the
    // dialog that only a deliberate choice opens.
    event->accept();
    if (!going)
        m_typed.clear();
    m_lastTyped.start();
    if (takenBack)
        m_typed.chop(1);
    else
        m_typed += text;
    if (m_typed.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    for (int i = 0; i < count(); ++i) {
        const QVariant id = itemData(i);
        if (id.isValid() && id.toInt() < 0)
            continue;
        if (itemText(i).startsWith(m_typed, Qt::CaseInsensitive)) {
            QToolTip::hideText();
            if (i != currentIndex()) {
                setCurrentIndex(i);
                emit activated(i);
            }
            return;
        }
    }
    // A name the lists do not hold must not vanish without a word: what was
    // typed stays to be typed on, and the user reads that nothing matches
    // and where a new one is made.
    const QString none = m_kind == KVXCellEditorTypes::PersonPicker
        ? tr("Keine Person beginnt mit „%1“.")
        : m_kind == KVXCellEditorTypes::PersonOrFirmPicker
        ? tr("Keine Person und keine Firma beginnt mit „%1“.")
        : tr("Keine Firma beginnt mit „%1“.");
    QToolTip::showText(mapToGlobal(QPoint(0, height())),
                       none.arg(m_typed) + QLatin1Char('\n')
                           + tr("Mit „Neu...“ oben in der Liste (Alt+↓) wird sie angelegt."),
                       this);
}

void CWjCompanyComboBox::focusOutEvent(QFocusEvent *event)
{
    // The hint belongs to the letters typed here.
    if (!m_typed.isEmpty())
        QToolTip::hideText();
    m_typed.clear();
    QComboBox::focusOutEvent(event);
}

void CWjCompanyComboBox::slot_selectedCompanyChanged(int index)
{
    if (index != 0) {
        markDocumentModified();
        return;
    }
    createEntry(Firms);
}

void CWjCompanyComboBox::slot_selectedPersonChanged(int index)
{
    if (index != 0) {
        markDocumentModified();
        return;
    }
    createEntry(Persons);
}

void CWjCompanyComboBox::slot_selectedEntryChanged(int index)
{
    if (index != 0) {
        markDocumentModified();
        return;
    }
    createEntry(ByCategory);
}

void CWjCompanyComboBox::createEntry(Target target)
{
    if (!m_document)
        return;
    // The dialog and the box of a failed store take the focus from the
    // cell; the picker stays open under them, and after each goes on only if
    // it is still there.
    const int mode = target == Firms ? KVXCompanyDialog::FirmOnly
        : target == Persons          ? KVXCompanyDialog::PersonOnly
                                     : KVXCompanyDialog::PersonOrFirm;
    struct Entered
    {
        int answer = QDialog::Rejected;
        QString company, name, type;
        int category = 0;
    };
    const std::optional<Entered> entered = KVXEditorDialogScope::ask(this, [this, mode] {
        // A child of the picker, so it goes with it; the pointer says whether it did.
        const QPointer<KVXCompanyDialog> dialog = new KVXCompanyDialog(mode, this);
        Entered what;
        what.answer = dialog->exec();
        if (dialog) {
            what.company = dialog->company();
            what.name = dialog->name();
            what.type = dialog->type();
            what.category = dialog->category();
            delete dialog;
        }
        return what;
    });
    if (!entered || !m_document)
        return;
    if (entered->answer == QDialog::Accepted) {
        const QString &c = entered->company;
        const QString &n = entered->name;
        const QString &t = entered->type;
        // The failed store's box may outlive the picker.
        const bool alive = KVXEditorDialogScope::show(this, [&] {
            if (target == Firms) {
                const QString text = m_kind == 2 ? companyOutputFormat1(c, n, t, Separator)
                                                 : companyOutputFormat2(c, n, t, Separator);
                addItem(text, -1);
                setCurrentIndex(count() - 1);
                storeFirm(count() - 1, c, n, t);
            } else if (target == Persons) {
                addItem(companyOutputFormat2(c, n, t, Separator), -1);
                setCurrentIndex(count() - 1);
                storePerson(count() - 1, c, n, t);
            } else if (entered->category == 1) {
                insertItem(1, companyOutputFormat2(c, n, t, Separator), -1);
                setCurrentIndex(1);
                storePerson(1, c, n, t);
            } else if (entered->category == 2) {
                addItem(companyOutputFormat2(c, n, t, Separator), -1);
                setCurrentIndex(count() - 1);
                storeFirm(count() - 1, c, n, t);
            }
        });
        if (!alive)
            return;
    } else {
        setEditable(true);
        clearEditText();
        emit clear();
        setEditable(false);
    }
    markDocumentModified();
}

bool CWjCompanyComboBox::storePerson(int entryIndex, const QString &company, const QString &name,
                                     const QString &type)
{
    KVXSqlTableModel *model = m_document->modelCompany1();
    const KVXResult<int> added = m_document->appendCompany1(type);
    if (!model || added.isError()) {
        dropEntry(entryIndex, added.error());
        return false;
    }
    const int row = added.value();
    // The id is handed out with the new row; after the store the list may be
    // sorted (by the project data dialog, say), and the row number then
    // names another company.
    const QVariant id = model->fieldData(row, QStringLiteral("id"));
    const bool stored = model->setFieldData(row, QStringLiteral("lastname"), name)
        && model->setFieldData(row, QStringLiteral("company"), company) && model->submitAll();
    if (!stored || !id.isValid() || id.isNull()) {
        if (!stored)
            model->revertRow(row);
        dropEntry(entryIndex);
        return false;
    }
    setItemData(entryIndex, id.toInt(), Qt::UserRole);
    return true;
}

bool CWjCompanyComboBox::storeFirm(int entryIndex, const QString &company, const QString &name,
                                   const QString &type)
{
    KVXSqlTableModel *model = m_document->modelCompany2();
    const KVXResult<int> added = m_document->appendCompany2();
    if (!model || added.isError()) {
        dropEntry(entryIndex, added.error());
        return false;
    }
    const int row = added.value();
    // Read before the store, as for a person.
    const QVariant id = model->fieldData(row, QStringLiteral("id"));
    const bool stored = model->setFieldData(row, QStringLiteral("lastname"), name)
        && model->setFieldData(row, QStringLiteral("company"), company)
        && model->setFieldData(row, QStringLiteral("type"), type) && model->submitAll();
    if (!stored || !id.isValid() || id.isNull()) {
        if (!stored)
            model->revertRow(row);
        dropEntry(entryIndex);
        return false;
    }
    setItemData(entryIndex, id.toInt(), Qt::UserRole);
    return true;
}

void CWjCompanyComboBox::dropEntry(int entryIndex, const KVXError &why)
{
    // Without a stored company the cell must not take a made-up id.
    removeItem(entryIndex);
    setCurrentIndex(0);
    QString text = tr("Der neue Eintrag konnte nicht gespeichert werden.");
    if (why.isError() && !why.fullText().isEmpty())
        text += QStringLiteral("\n\n") + why.fullText();
    // Over the picker, whose edit goes on under it.
    KVXMessage::critical(this, tr("Fehler"), text);
}
