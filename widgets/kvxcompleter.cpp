/*
 * Keeps two parallel lists, the stored texts and their one-line popup forms, so that a field can
 * match against the second and insert the first. The constructor loads them and hooks up the
 * field; fieldKeyPress() then decides from a key whether the popup opens, follows or hides.
 * Finished text arrives through appendEntry(), which saves at once, while Delete in the popup only
 * marks the list modified until a later save. An index must mean the same entry in both lists.
 */
#include "widgets/kvxcompleter.h"

#include "core/completerstore.h"
#include "core/cwjsettings.h"
#include "core/kvxchangedflag.h"
#include "widgets/kvxcompleterendofword.h"
#include "widgets/kvxcompleterlineedit.h"
#include "widgets/kvxcompletertextedit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QStringListModel>

KVXCompleter::KVXCompleter(int regIdx, const QString &table, const int &tableNumber,
                           const QString &field, const int &columnNumber, QWidget *widget)
    : QCompleter(widget)
    , m_regIdx(regIdx)
    , m_table(table)
    , m_field(field.isEmpty() ? QStringLiteral("simple") : field)
    , m_tableNumber(tableNumber)
    , m_columnNumber(columnNumber)
{
    writeDefaultCompleterValues(true);
    load();

    m_model = new QStringListModel(m_displayTexts, this);
    setModel(m_model);
    setCaseSensitivity(Qt::CaseInsensitive);
    setCompletionMode(QCompleter::PopupCompletion);

    if (auto *lineEdit = qobject_cast<KVXCompleterLineEdit *>(widget)) {
        // Only the line edit is connected here; a text edit connects its updateCompleter signal to
        // appendEntry() in its own setCompleter().
        connect(lineEdit, &QLineEdit::editingFinished, this, &KVXCompleter::updateFromWidget);
        lineEdit->setCompleterEnabled(m_enabled);
    } else if (auto *textEdit = qobject_cast<KVXCompleterTextEdit *>(widget)) {
        textEdit->setCompleterEnabled(m_enabled);
    }

    popup()->installEventFilter(this);
}

KVXCompleter::~KVXCompleter()
{
    save(true);
}

QString KVXCompleter::displayText(const QString &fullText)
{
    QString text = fullText;
    // The two-character break goes first: taken singly, its halves would give two separators. In
    // this order "Beton\r\nC25" becomes "Beton | C25".
    text.replace(QLatin1String("\r\n"), QLatin1String(" | "));
    text.replace(QLatin1Char('\n'), QLatin1String(" | "));
    text.replace(QLatin1Char('\r'), QLatin1String(" | "));
    text.replace(QChar::ParagraphSeparator, QLatin1String(" | "));
    text.replace(QChar::LineSeparator, QLatin1String(" | "));
    text = text.simplified();
    if (text.size() > 59)
        text = text.left(60);
    return text;
}

void KVXCompleter::load()
{
    m_fullTexts.clear();
    m_displayTexts.clear();

    CWjSettings settings;
    const CompleterList list = readCompleterList(settings, m_table, m_field);
    m_hasStoredTable = list.tableId != -1;
    m_enabled = list.enabled;
    // Without a stored page the list keeps the one it was made for.
    if (list.regIdx >= 0)
        m_regIdx = list.regIdx;
    m_hasStoredColumn = list.columnId != -1;
    m_fullTexts = list.values;
    for (const QString &text : qAsConst(m_fullTexts))
        m_displayTexts << displayText(text);
}

void KVXCompleter::save(bool onlyIfModified)
{
    if (onlyIfModified && !m_modified)
        return;
    CWjSettings settings;
    CompleterList list;
    list.table = m_table;
    list.field = m_field;
    list.enabled = m_enabled;
    list.regIdx = m_regIdx;
    list.tableId = m_tableNumber;
    list.columnId = m_columnNumber;
    list.values = m_fullTexts;
    writeCompleterList(settings, list,
                       CompleterPart::Enabled | CompleterPart::RegIdx | CompleterPart::Ids
                           | CompleterPart::Values);
    completerTextsChanged()->mark();
}

void KVXCompleter::reload()
{
    // load() refreshes only the string lists, so the existing model has to be given the new
    // display texts before the popup can show them.
    load();
    if (m_model)
        m_model->setStringList(m_displayTexts);
    tellWidgetEnabled();
}

void KVXCompleter::tellWidgetEnabled()
{
    QObject *target = widget() ? static_cast<QObject *>(widget()) : parent();
    if (auto *lineEdit = qobject_cast<KVXCompleterLineEdit *>(target))
        lineEdit->setCompleterEnabled(m_enabled);
    else if (auto *textEdit = qobject_cast<KVXCompleterTextEdit *>(target))
        textEdit->setCompleterEnabled(m_enabled);
}

void KVXCompleter::updateStoredTableId()
{
    CWjSettings settings;
    CompleterList list = readCompleterList(settings, m_table, m_field);
    // With 4 stored and 7 current, 7 is written; a stored -1 means there is no record, and none is
    // created here.
    if (list.tableId != -1 && list.tableId != m_tableNumber) {
        list.tableId = m_tableNumber;
        // The column's number goes with it as it is stored.
        writeCompleterList(settings, list, CompleterPart::Ids);
    }
}

void KVXCompleter::setEnabled(bool on)
{
    m_enabled = on;
    if (popup())
        popup()->setEnabled(on);
}

QString KVXCompleter::fullText(const QString &displayText) const
{
    const int index = m_displayTexts.indexOf(displayText);
    if (index >= 0 && index < m_fullTexts.size())
        return m_fullTexts.at(index);
    return displayText;
}

bool KVXCompleter::popupHasFocus() const
{
    QAbstractItemView *list = popup();
    // Showing the pop-up may move the active window while it is being
    // created, before it counts as visible.
    return m_popupOpening || (list && (list->isVisible() || QApplication::activeWindow() == list));
}

void KVXCompleter::openPopup(const QRect &rect)
{
    // The previous value is put back rather than false, so that a nested call cannot end the outer
    // one's opening phase early.
    const bool wasOpening = m_popupOpening;
    m_popupOpening = true;
    complete(rect);
    m_popupOpening = wasOpening;
}

void KVXCompleter::fieldKeyPress(QKeyEvent *event, const std::function<void(QKeyEvent *)> &fieldKey,
                                 const std::function<QString()> &fieldText,
                                 const std::function<QRect()> &popupRect)
{
    if (popup()->isVisible()) {
        switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The popup takes these itself.
            event->ignore();
            return;
        default:
            break;
        }
    }

    // Ctrl+E is kept from the field and passes over the modifier and end-of-word tests below, so
    // it also works on an empty field.
    const bool shortcut = (event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_E;
    if (!shortcut)
        fieldKey(event);

    // Escape dismisses the popup; it never brings it up.
    if (event->matches(QKeySequence::Cancel)) {
        popup()->hide();
        return;
    }
    // A key with Ctrl or Shift that types nothing (a cursor move, a
    // selection) leaves the popup as it is: the text it matches is the same.
    const bool controlOrShift = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    const bool otherModifier = event->modifiers() != Qt::NoModifier && !controlOrShift;
    if (!shortcut && controlOrShift && event->text().isEmpty())
        return;

    // No suggestion starts with a text that long; matching one on every key
    // would only cost time.
    const int longestPrefix = 1000;
    const QString prefix = fieldText();
    // A plain Left key has no text and hides the popup. Typing "Beton" lets the popup follow, and
    // a comma after it hides it through the end-of-word test.
    if (!shortcut
        && (otherModifier || event->text().isEmpty() || prefix.isEmpty()
            || isCompleterEndOfWord(event->text()))) {
        popup()->hide();
        return;
    }
    // The count and the current completion still belong to the prefix set by an earlier key. When
    // "Beto" has left only "Beton", typing the "n" makes the text equal to it, and the popup hides
    // as it has nothing more to offer.
    if (prefix.size() >= longestPrefix
        || (completionCount() == 1 && currentCompletion() == prefix)) {
        popup()->hide();
        return;
    }
    // An empty prefix passes even if it equals the old one, so that Ctrl+E on an empty field still
    // highlights the first row.
    if (prefix != completionPrefix() || prefix.isEmpty()) {
        setCompletionPrefix(prefix);
        popup()->setCurrentIndex(completionModel()->index(0, 0));
    }
    openPopup(popupRect());
}

void KVXCompleter::updateFromWidget()
{
    if (popupHasFocus())
        return;
    if (auto *lineEdit = qobject_cast<QLineEdit *>(parent()))
        appendEntry(lineEdit->text());
}

void KVXCompleter::appendEntry(const QString &text)
{
    // Trimming comes before the duplicate test, so "Beton " adds nothing beside "Beton", whereas
    // "beton" differs in case and becomes an entry of its own.
    const QString trimmed = text.trimmed();
    if (m_fullTexts.contains(trimmed, Qt::CaseSensitive))
        return;
    if (trimmed.simplified().isEmpty())
        return;
    m_modified = true;
    m_fullTexts << trimmed;
    m_displayTexts << displayText(trimmed);
    // QCompleter deletes a previous model that it is the parent of, so m_model must point to the
    // new one and no other pointer to the old may be kept.
    m_model = new QStringListModel(m_displayTexts, this);
    setModel(m_model);
    save(false);
}

bool KVXCompleter::eventFilter(QObject *watched, QEvent *event)
{
    if (m_leavesCellByTab && event->type() == QEvent::KeyPress && watched == popup()
        && popup()->isVisible() && widget()) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Qt's popup would complete and keep the Tab from the cell, so
            // that the next cell's value lands in this one's text.
            const QModelIndex chosen = popup()->currentIndex();
            // Hidden before the Tab is sent: while the list is visible, fieldKeyPress() would
            // ignore that key.
            popup()->hide();
            // The field inserts the suggestion while handling this signal, so its text is in place
            // before the Tab below can end the edit.
            if (chosen.isValid())
                emit activated(chosen.data(completionRole()).toString());
            // Sent, not handed on: the cell's delegate watches the field
            // for the keys that end its edit.
            QKeyEvent leave(QEvent::KeyPress, key->key(), key->modifiers(), key->text(),
                            key->isAutoRepeat(), key->count());
            QCoreApplication::sendEvent(widget(), &leave);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && watched != this
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        if (auto *view = qobject_cast<QAbstractItemView *>(watched)) {
            const QModelIndex current = view->currentIndex();
            if (current.isValid()) {
                const int position = current.row();
                // The popup holds only the matching entries, so its row 0 may be entry 7 of the
                // list; the entry is therefore found by its text, not its row.
                const int index = m_displayTexts.indexOf(current.data().toString());
                if (index >= 0) {
                    m_displayTexts.removeAt(index);
                    if (index < m_fullTexts.size())
                        m_fullTexts.removeAt(index);
                    m_model->removeRows(index, 1);
                }
                const int rows = view->model() ? view->model()->rowCount() : 0;
                // The highlight stays on the same row or moves to the new last one: after row 4 of
                // five is deleted, four rows remain and row 3 is taken.
                if (rows > 0)
                    view->setCurrentIndex(view->model()->index(qMin(position, rows - 1), 0));
            }
            m_modified = true;
            return true;
        }
    }
    return QCompleter::eventFilter(watched, event);
}
