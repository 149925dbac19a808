#include "widgets/cwjcompanycombobox.h"

#include "core/companyoutputformat.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxkeysahead.h"
#include "document/kvxcelleditortypes.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "widgets/kvxcompanydialog.h"
#include "widgets/kvxeditordialogscope.h"
#include "widgets/kvxnewnameoffer.h"
#include "widgets/kvxtypednameoffers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>

#include <functional>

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
    // A choice from the list replaces what was typed; the picker's own
    // choices by letters keep them.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this] {
        if (!m_choosingByLetters && !m_typed.isEmpty())
            forgetTyped();
    });
}

namespace {
// Sits in front of the picker's other event filters (a table's delegate
// takes Tab and Return there to end the edit): a name of its own offers
// itself as a new entry first.
class FirstKeys : public QObject
{
public:
    explicit FirstKeys(QObject *parent)
        : QObject(parent)
    {
    }
    std::function<bool(QKeyEvent *)> take;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        return event->type() == QEvent::KeyPress && take(static_cast<QKeyEvent *>(event));
    }
};
} // namespace

bool CWjCompanyComboBox::offersNew() const
{
    const QVariant id = count() > 0 ? itemData(0) : QVariant();
    return id.isValid() && id.toInt() == -1 && itemText(0) == tr("Neu...");
}

CWjCompanyComboBox::Target CWjCompanyComboBox::target() const
{
    if (m_kind == KVXCellEditorTypes::PersonPicker)
        return Persons;
    if (m_kind == KVXCellEditorTypes::PersonOrFirmPicker)
        return ByCategory;
    return Firms;
}

void CWjCompanyComboBox::takeKeysFirst()
{
    if (!m_firstKeys) {
        auto *filter = new FirstKeys(this);
        filter->take = [this](QKeyEvent *key) { return keyBeforeTheTable(key); };
        m_firstKeys = filter;
    }
    // Installed again, it is asked first.
    installEventFilter(m_firstKeys);
    // Before the unfolded list's own handling, which would search with
    // the letters and drop them.
    view()->installEventFilter(this);
}

bool CWjCompanyComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != view() || event->type() != QEvent::KeyPress)
        return QComboBox::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const QString text = key->text();
    const bool plain
        = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // A name typed into the unfolded list is the picker's typed name, as
    // typed into its field: the list folds, and the letter goes on there.
    // A space on its own stays the list's, as in the folded field.
    const bool typed = plain && !text.isEmpty() && text.at(0).isPrint()
        && (!text.at(0).isSpace() || !m_typed.isEmpty());
    const bool takenBack = plain && key->key() == Qt::Key_Backspace && !m_typed.isEmpty();
    if (isEditable() || (!typed && !takenBack))
        return QComboBox::eventFilter(watched, event);
    hidePopup();
    keyPressEvent(key);
    return true;
}

void CWjCompanyComboBox::showEvent(QShowEvent *event)
{
    QComboBox::showEvent(event);
    takeKeysFirst();
    // A picker cell editor opens with its list unfolded, but not where keys
    // opened it: the list would take the next ones for a search and drop
    // what it does not find. Alt+Down, F4 or a click unfold it there.
    if (g_openedByKeys || !m_opensOnShow)
        return;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(this, &press);
}

void CWjCompanyComboBox::focusInEvent(QFocusEvent *event)
{
    takeKeysFirst();
    QComboBox::focusInEvent(event);
    // Back from a menu or another window: the name still typed says again
    // what becomes of it.
    // Not while the word is being shown: a tip coming up may hand the
    // focus back here on some platforms, and a second tip then would take
    // the place of the one still being made.
    if (m_ownName && !m_typed.isEmpty() && !m_asking && !m_sayingNoMatch)
        sayNoMatch();
}

bool CWjCompanyComboBox::keyBeforeTheTable(QKeyEvent *event)
{
    if (m_asking) {
        event->accept();
        return true;
    }
    const bool plain
        = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const int key = event->key();
    // Escape drops the letters typed and what they chose; the edit goes
    // on, and a second Escape ends it as ever.
    if (plain && key == Qt::Key_Escape && !m_typed.isEmpty()) {
        event->accept();
        dropLetterChoice();
        forgetTyped();
        return true;
    }
    const bool leaving = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return
        || key == Qt::Key_Enter;
    if (!plain || !leaving || !m_ownName || m_typed.trimmed().isEmpty() || !offersNew()
        || !m_document)
        return false;
    // The name is meant: it is offered as a new entry, and the key goes on
    // once the entry is made.
    event->accept();
    askForEntry(target(), m_typed.trimmed(), event);
    return true;
}

void CWjCompanyComboBox::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const QString text = event->text();
    const bool plain = !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (isEditable()) {
        QComboBox::keyPressEvent(event);
        return;
    }
    // The arrows walk the entries and never open the dialog of "Neu...",
    // which only a deliberate choice opens.
    if (plain && !(modifiers & Qt::ShiftModifier)) {
        switch (event->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
        case Qt::Key_Home:
        case Qt::Key_End: {
            event->accept();
            const int key = event->key();
            const int step = key == Qt::Key_Down || key == Qt::Key_PageDown ? 1
                : key == Qt::Key_Up || key == Qt::Key_PageUp                ? -1
                : key == Qt::Key_Home                                       ? -count()
                                                                            : count();
            stepBy(step);
            return;
        }
        default:
            break;
        }
    }
    // A space inside a name is part of it ("Jan W"); only a space on its own
    // unfolds the list.
    const bool typed = plain && !text.isEmpty() && text.at(0).isPrint()
        && (!text.at(0).isSpace() || !m_typed.isEmpty());
    const bool takenBack = plain && event->key() == Qt::Key_Backspace && !m_typed.isEmpty();
    if (!typed && !takenBack) {
        QComboBox::keyPressEvent(event);
        return;
    }
    event->accept();
    if (m_typed.isEmpty()) {
        m_beforeTyped = currentIndex();
        m_choseByLetters = false;
    }
    if (takenBack)
        m_typed.chop(1);
    else
        m_typed += text;
    findTyped();
}

bool CWjCompanyComboBox::matches(int index, const QString &typed) const
{
    if (itemText(index).startsWith(typed, Qt::CaseInsensitive))
        return true;
    const QStringList names = itemData(index, NamesRole).toStringList();
    for (const QString &name : names) {
        if (name.startsWith(typed, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void CWjCompanyComboBox::findTyped()
{
    if (m_typed.isEmpty()) {
        forgetTyped();
        return;
    }
    // The shown text first, then the names within it: "Mü" finds the
    // person of "Müller Bau" when no entry begins with it.
    int found = -1;
    for (int pass = 0; pass < 2 && found < 0; ++pass) {
        for (int i = offersNew() ? 1 : 0; i < count() && found < 0; ++i) {
            const bool hit = pass == 0 ? itemText(i).startsWith(m_typed, Qt::CaseInsensitive)
                                       : matches(i, m_typed);
            if (hit)
                found = i;
        }
    }
    if (found >= 0) {
        QToolTip::hideText();
        m_ownName = false;
        if (found != currentIndex()) {
            setCurrentIndex(found);
            m_choosingByLetters = true;
            m_choseByLetters = true;
            emit activated(found);
            m_choosingByLetters = false;
        }
        update();
        return;
    }
    // A name the lists do not hold must not vanish: it stays in the field
    // to be typed on, and the user reads that nothing matches and how it
    // is made.
    // What earlier letters chose is taken back: the cell holds what it
    // held before them while the field shows the name.
    dropLetterChoice();
    m_ownName = true;
    if (currentIndex() != -1)
        setCurrentIndex(-1);
    update();
    sayNoMatch();
}

void CWjCompanyComboBox::sayNoMatch()
{
    const QString none = m_kind == KVXCellEditorTypes::PersonPicker
        ? tr("Keine Person beginnt mit „%1“.")
        : m_kind == KVXCellEditorTypes::PersonOrFirmPicker
        ? tr("Keine Person und keine Firma beginnt mit „%1“.")
        : tr("Keine Firma beginnt mit „%1“.");
    const QString how = offersNew() && m_document
        ? tr("Tab oder Return öffnet „Neu...“ mit diesem Namen; Escape verwirft ihn.")
        : tr("Wählen Sie einen Eintrag der Liste (Alt+↓).");
    const QScopedValueRollback<bool> saying(m_sayingNoMatch, true);
    QToolTip::showText(mapToGlobal(QPoint(0, height())),
                       none.arg(m_typed) + QLatin1Char('\n') + how, this);
}

void CWjCompanyComboBox::dropLetterChoice()
{
    const bool chosen = m_choseByLetters;
    m_choseByLetters = false;
    if (currentIndex() != m_beforeTyped)
        setCurrentIndex(m_beforeTyped);
    if (!chosen)
        return;
    if (m_beforeTyped > 0) {
        m_choosingByLetters = true;
        emit activated(m_beforeTyped);
        m_choosingByLetters = false;
    } else {
        emit choiceDropped();
    }
}

void CWjCompanyComboBox::forgetTyped()
{
    const bool shown = m_ownName;
    m_typed.clear();
    m_ownName = false;
    QToolTip::hideText();
    if (shown)
        update();
}

void CWjCompanyComboBox::stepBy(int step)
{
    const int first = offersNew() ? 1 : 0;
    if (count() <= first)
        return;
    const int from = currentIndex();
    int to = from < first ? (step > 0 ? first : count() - 1) : from + step;
    to = qBound(first, to, count() - 1);
    forgetTyped();
    if (to == from)
        return;
    setCurrentIndex(to);
    emit activated(to);
}

void CWjCompanyComboBox::paintEvent(QPaintEvent *event)
{
    if (!m_ownName) {
        QComboBox::paintEvent(event);
        return;
    }
    // The name typed, in the field as a text field would show it.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = m_typed;
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void CWjCompanyComboBox::focusOutEvent(QFocusEvent *event)
{
    // The hint belongs to the letters typed here; a name of its own stays
    // in the field while the picker's dialog has the focus.
    if (!m_asking && !KVXEditorDialogScope::isHeld(this) && !m_typed.isEmpty()) {
        QToolTip::hideText();
        if (!m_ownName)
            m_typed.clear();
    }
    QComboBox::focusOutEvent(event);
}

void CWjCompanyComboBox::slot_selectedCompanyChanged(int index)
{
    if (index != 0 || !offersNew()) {
        markDocumentModified();
        return;
    }
    askForEntry(Firms);
}

void CWjCompanyComboBox::slot_selectedPersonChanged(int index)
{
    if (index != 0 || !offersNew()) {
        markDocumentModified();
        return;
    }
    askForEntry(Persons);
}

void CWjCompanyComboBox::slot_selectedEntryChanged(int index)
{
    if (index != 0 || !offersNew()) {
        markDocumentModified();
        return;
    }
    askForEntry(ByCategory);
}

void CWjCompanyComboBox::askForEntry(Target target, const QString &name, QKeyEvent *goOn)
{
    if (m_asking || !m_document)
        return;
    m_asking = true;
    const int goOnKey = goOn ? goOn->key() : 0;
    // From here the keys belong to the dialog to come. It is started once
    // Qt's own code after the signal (or the key) has run to its end, with
    // the picker as context: a picker gone by then asks nothing.
    KVXKeysAhead::openLater(this, this,
                            [this, target, name, goOnKey] { createEntry(target, name, goOnKey); });
}

void CWjCompanyComboBox::createEntry(Target target, const QString &name, int goOnKey)
{
    if (!m_document) {
        m_asking = false;
        return;
    }
    const int mode = target == Firms ? KVXCompanyDialog::FirmOnly
        : target == Persons          ? KVXCompanyDialog::PersonOnly
                                     : KVXCompanyDialog::PersonOrFirm;
    // The dialog and the box of a failed store take the focus from the
    // cell; the picker stays open under them, and the entry is stored only
    // while the picker that asked for it is still there.
    const QPointer<CWjCompanyComboBox> picker = this;
    const std::optional<KVXNewNameOffer::Made> made
        = KVXEditorDialogScope::ask(this, [this, mode, name, picker] {
              return KVXNewNameOffer::ask(m_document, mode, name, this,
                                          [picker] { return !picker.isNull(); });
          });
    if (!made)
        return;
    m_asking = false;
    if (!m_document)
        return;
    if (made->outcome == KVXNewNameOffer::StoreFailed) {
        // Without a stored company the cell must not take a made-up id.
        setCurrentIndex(0);
        return;
    }
    if (made->outcome == KVXNewNameOffer::Stored) {
        const QString &c = made->company;
        const QString &n = made->name;
        const QString &t = made->type;
        const QString text = target == Firms && m_kind == 2
            ? companyOutputFormat1(c, n, t, Separator)
            : companyOutputFormat2(c, n, t, Separator);
        // A person made where persons and firms are offered stands first,
        // below "Neu...".
        const int at = target == ByCategory && made->person ? 1 : count();
        insertItem(at, text, made->id);
        setCurrentIndex(at);
        forgetTyped();
        // The new entry is the cell's value at once, as a picked one is.
        emit activated(currentIndex());
        if (goOnKey) {
            // The Tab or Return that offered the name goes on as it would
            // have for a picked entry.
            QKeyEvent key(QEvent::KeyPress, goOnKey,
                          goOnKey == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QCoreApplication::sendEvent(this, &key);
        }
        return;
    }
    if (made->outcome != KVXNewNameOffer::NotMade)
        return;
    if (!m_typed.isEmpty()) {
        // The name not made is no value of the cell: the field shows again
        // what the cell holds, as it would after Escape.
        forgetTyped();
        if (currentIndex() != m_beforeTyped)
            setCurrentIndex(m_beforeTyped);
        setFocus(Qt::OtherFocusReason);
        return;
    }
    setEditable(true);
    clearEditText();
    emit clear();
    setEditable(false);
    markDocumentModified();
}

bool CWjCompanyComboBox::offerTypedNameAfterEdit(const QModelIndex &cell)
{
    const QString name = typedName().trimmed();
    // A dialog asked for already takes the name.
    if (name.isEmpty() || m_asking || !m_document || !offersNew() || !cell.isValid())
        return false;
    forgetTyped();
    const Target asked = target();
    const int mode = asked == Firms ? KVXCompanyDialog::FirmOnly
        : asked == Persons          ? KVXCompanyDialog::PersonOnly
                                    : KVXCompanyDialog::PersonOrFirm;
    KVXTypedNameOffers::add(this, m_document, mode, name, cell);
    return true;
}
