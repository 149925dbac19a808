/*
 * Carries values between one row of a table model and the widgets mapped to its columns; m_widgets
 * and m_properties are parallel maps keyed by column. Towards the widgets, setCurrentRow, revert
 * and the model's dataChanged go through populate to setValue. Towards the model, submit, a loss
 * of focus and a picked value go through commit, which writes only what sameValue finds different.
 * m_heads holds the columns that show just the start of a long text, which commit leaves out.
 * Mapping by field name needs a model first, and replacing a model drops its mappings.
 */
#include "editor/kvxdatawidgetmapper.h"

#include "document/kvxallentrytablemodel.h"
#include "document/kvxsqltablemodel.h"
#include "widgets/kvxcompletertextedit.h"
#include "widgets/kvxdateedit.h"
#include "widgets/kvxtimeedit.h"

#include <QDate>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMetaProperty>
#include <QTime>

namespace {
// Set on a field while it shows only the start of its value, so that the
// next value it is given, by this mapper or the next document's, ends it.
const char *const HeadProperty = "kvxShowsTextHead";
} // namespace

KVXDataWidgetMapper::KVXDataWidgetMapper(QObject *parent)
    : QObject(parent)
{
}

KVXDataWidgetMapper::~KVXDataWidgetMapper()
{
    // releaseHead removes from m_heads only, so the walk over m_widgets stays valid.
    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it)
        releaseHead(it.value(), it.key());
}

void KVXDataWidgetMapper::setModel(KVXSqlTableModel *model)
{
    if (m_model) {
        disconnect(m_model, &QAbstractItemModel::dataChanged, this,
                   &KVXDataWidgetMapper::slot_model_dataChanged);
        // The mappings are column numbers of the old model and mean nothing in another. Nothing is
        // filled here; the fields get values at the next setCurrentRow or revert.
        clearMapping();
    }
    m_model = model;
    if (m_model)
        connect(m_model, &QAbstractItemModel::dataChanged, this,
                &KVXDataWidgetMapper::slot_model_dataChanged);
}

bool KVXDataWidgetMapper::addMapping(QWidget *widget, int section, const QByteArray &propertyName)
{
    if (!widget || section < 0)
        return false;
    // Each column has one widget: mapping a column again replaces the entry. One widget may serve
    // several columns, which is why the connections below are unique; otherwise one pick would
    // commit several times.
    m_widgets.insert(section, widget);
    m_properties.insert(section, propertyName);
    widget->installEventFilter(this);
    if (auto *date = qobject_cast<KVXDateEdit *>(widget))
        connect(date, &KVXDateEdit::valuePicked, this,
                &KVXDataWidgetMapper::slot_widget_valuePicked, Qt::UniqueConnection);
    if (auto *time = qobject_cast<KVXTimeEdit *>(widget))
        connect(time, &KVXTimeEdit::valuePicked, this,
                &KVXDataWidgetMapper::slot_widget_valuePicked, Qt::UniqueConnection);
    if (auto *text = qobject_cast<KVXCompleterTextEdit *>(widget))
        connect(text, &KVXCompleterTextEdit::textShortened, this,
                &KVXDataWidgetMapper::slot_widget_textShortened, Qt::UniqueConnection);
    return true;
}

bool KVXDataWidgetMapper::addMapping(QWidget *widget, const QString &fieldName,
                                     const QByteArray &propertyName)
{
    if (!m_model)
        return false;
    return addMapping(widget, m_model->fieldIndex(fieldName), propertyName);
}

void KVXDataWidgetMapper::clearMapping()
{
    // Must run before the maps are cleared, as they are the only way to the widgets. It also
    // empties m_heads, whose columns all come from m_widgets.
    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it)
        releaseHead(it.value(), it.key());
    for (const QPointer<QWidget> &widget : qAsConst(m_widgets)) {
        if (widget) {
            widget->removeEventFilter(this);
            disconnect(widget, nullptr, this, nullptr);
        }
    }
    m_widgets.clear();
    m_properties.clear();
}

bool KVXDataWidgetMapper::isValidRow(int row)
{
    return m_model && row >= 0 && row < m_model->rowCount(QModelIndex(), true);
}

// More than a getter: a row the model no longer has is forgotten for good. With row 4 current and
// the model shrunk to 3 rows it gives -1, and stays there when rows are added again. No signal
// tells of this.
int KVXDataWidgetMapper::currentRow()
{
    if (!isValidRow(m_currentRow))
        m_currentRow = -1;
    return m_currentRow;
}

// Fields are refilled without being committed, so a caller that wants to keep typed values has to
// submit first. The signal follows the filling, so receivers find the new values in the widgets;
// it is not sent for an invalid row, which empties the fields instead.
bool KVXDataWidgetMapper::setCurrentRow(int row)
{
    // Comes before the check of the row, which depends on the model's row count.
    if (m_model)
        m_model->fetchAll();
    if (!isValidRow(row)) {
        m_currentRow = -1;
        clearWidgets();
        return false;
    }
    m_currentRow = row;
    populate(row, -1, -1);
    emit currentRowChanged(row);
    return true;
}

bool KVXDataWidgetMapper::revert()
{
    const int row = currentRow();
    if (row < 0) {
        clearWidgets();
        return false;
    }
    populate(row, -1, -1);
    return true;
}

bool KVXDataWidgetMapper::submit()
{
    const int row = currentRow();
    if (row < 0) {
        clearWidgets();
        return false;
    }
    commit(row);
    return true;
}

bool KVXDataWidgetMapper::toLast()
{
    const int count = m_model ? m_model->rowCount(QModelIndex(), true) : 0;
    // An empty model gives -1 here, which setCurrentRow treats as no row.
    return setCurrentRow(count - 1);
}

bool KVXDataWidgetMapper::toNext()
{
    const int count = m_model ? m_model->rowCount(QModelIndex(), true) : 0;
    const int row = currentRow();
    // Wraps around: with 5 rows, row 4 leads to 0, and so does having no row. In an empty model
    // row 0 is refused by setCurrentRow.
    return setCurrentRow(row < 0 || row >= count - 1 ? 0 : row + 1);
}

bool KVXDataWidgetMapper::toPrevious()
{
    const int count = m_model ? m_model->rowCount(QModelIndex(), true) : 0;
    const int row = currentRow();
    // The reverse wrap: with 5 rows, both row 0 and no row lead to row 4.
    return setCurrentRow(row <= 0 ? count - 1 : row - 1);
}

bool KVXDataWidgetMapper::populate(int row, int firstColumn, int lastColumn)
{
    if (!isValidRow(row))
        return false;
    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it) {
        const int column = it.key();
        QWidget *widget = it.value();
        // A bound of -1 leaves that side open, so -1, -1 fills every mapped column. Widgets
        // destroyed meanwhile are null here.
        if (!widget || (firstColumn != -1 && column < firstColumn)
            || (lastColumn != -1 && column > lastColumn))
            continue;
        setValue(widget, row, column);
    }
    return true;
}

namespace {
// Null stands for another kind of model as well as for an ordinary column, so callers need one
// test to choose between a plain and a bounded read.
KVXAllEntryTableModel *longColumnModel(KVXSqlTableModel *model, int column)
{
    auto *all = qobject_cast<KVXAllEntryTableModel *>(model);
    return all && all->isLongColumn(column) ? all : nullptr;
}
} // namespace

void KVXDataWidgetMapper::setValue(QWidget *widget, int row, int column)
{
    const QModelIndex index = m_model->index(row, column);
    const QByteArray &name = m_properties.value(column);
    KVXAllEntryTableModel *all = longColumnModel(m_model, column);
    if (!all) {
        widget->setProperty(name.constData(), m_model->data(index, Qt::EditRole));
        return;
    }
    int limit = WholeTextLimit;
    // A line cuts a longer text itself, and the cut text would be stored.
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        limit = qMin(limit, line->maxLength());
    // For a line with a maximum length of 100, both limits become 100: a text of 150 characters is
    // not whole, so its first 100 are shown and held back from commits. For a field without such a
    // maximum they are 200000 and 100000.
    const KVXAllEntryTableModel::Bounded bounded
        = all->boundedData(index, limit, qMin(limit, int(TextHeadLength)));
    if (!bounded.whole) {
        holdHead(widget, column, bounded.value, bounded.length);
        return;
    }
    releaseHead(widget, column);
    widget->setProperty(name.constData(), bounded.value);
}

void KVXDataWidgetMapper::holdHead(QWidget *widget, int column, const QVariant &head, qint64 length)
{
    // Marked twice: m_heads makes this mapper's commit skip the column, while the property stays
    // with the widget, where another mapper can find it.
    m_heads.insert(column);
    widget->setProperty(HeadProperty, true);
    if (auto *text = qobject_cast<KVXCompleterTextEdit *>(widget)) {
        text->showTextHead(head.toString(), length);
        return;
    }
    widget->setProperty(m_properties.value(column).constData(), head);
    widget->setProperty("readOnly", true);
    widget->setToolTip(tr("Dieser Text ist sehr lang (%1 Zeichen). Angezeigt wird nur sein "
                          "Anfang; gespeichert bleibt er vollständig.")
                           .arg(QLocale().toString(length)));
}

void KVXDataWidgetMapper::releaseHead(QWidget *widget, int column)
{
    // Done before the guard, so that the column is dropped even if its widget is gone.
    m_heads.remove(column);
    // Only a marked widget is changed; a field that is read-only for another reason keeps its
    // state and tooltip.
    if (!widget || !widget->property(HeadProperty).toBool())
        return;
    // An invalid QVariant removes a dynamic property.
    widget->setProperty(HeadProperty, QVariant());
    if (auto *text = qobject_cast<KVXCompleterTextEdit *>(widget)) {
        text->showWholeText();
        return;
    }
    widget->setProperty("readOnly", false);
    widget->setToolTip(QString());
}

void KVXDataWidgetMapper::clearWidgets()
{
    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it) {
        QWidget *widget = it.value();
        releaseHead(widget, it.key());
        if (!widget)
            continue;
        const QByteArray &name = m_properties.value(it.key());
        // Reading a date field's property would turn its empty text into
        // today's date and warn about the format: the type is all we need.
        const int type = widget->metaObject()
                             ->property(widget->metaObject()->indexOfProperty(name.constData()))
                             .userType();
        widget->setProperty(name.constData(), QVariant(type, nullptr));
    }
}

// The widget value's type picks the comparison, as the stored side may be text or NULL.
bool KVXDataWidgetMapper::sameValue(const QVariant &widgetValue, const QVariant &modelValue)
{
    const int type = widgetValue.userType();
    if (type == QMetaType::QTime) {
        const QTime shown = widgetValue.toTime();
        QTime stored = modelValue.toTime();
        if (!stored.isValid() && !modelValue.toString().isEmpty()) {
            for (const char *format : { "hh:mm:ss", "hh:mm", "hh:mm:ss.zzz" }) {
                stored = QTime::fromString(modelValue.toString(), QLatin1String(format));
                if (stored.isValid())
                    break;
            }
        }
        // An empty time field reads as the empty-time marker: the same as a
        // time never entered.
        const bool shownEmpty = !shown.isValid() || shown == KVXTimeEdit::emptyTime();
        const bool storedEmpty = !stored.isValid() || stored == KVXTimeEdit::emptyTime();
        if (shownEmpty || storedEmpty)
            return shownEmpty && storedEmpty;
        // Seconds are ignored: a field showing 08:30 equals a stored "08:30:45", so a commit does
        // not cut the stored time.
        return shown.hour() == stored.hour() && shown.minute() == stored.minute();
    }
    if (type == QMetaType::QDate) {
        QDate stored = modelValue.toDate();
        // The first ten characters are the date part of an ISO text: "2024-03-05T10:00:00" gives
        // 2024-03-05.
        if (!stored.isValid())
            stored = QDate::fromString(modelValue.toString().left(10), Qt::ISODate);
        return widgetValue.toDate() == stored;
    }
    if (type == QMetaType::Bool)
        return widgetValue.toBool() == modelValue.toBool();
    // NULL reads as an empty text here, so an untouched empty field does not overwrite it.
    if (type == QMetaType::QString)
        return widgetValue.toString() == modelValue.toString();
    return widgetValue == modelValue;
}

bool KVXDataWidgetMapper::commit(int row)
{
    if (!isValidRow(row))
        return false;
    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it) {
        QWidget *widget = it.value();
        if (!widget)
            continue;
        const int column = it.key();
        // The start of a long text shown stands for no value.
        if (m_heads.contains(column))
            continue;
        QVariant value = widget->property(m_properties.value(column).constData());
        const QModelIndex index = m_model->index(row, column);
        if (KVXAllEntryTableModel *all = longColumnModel(m_model, column)) {
            // A stored text longer than the field's is another one, known
            // without reading it whole.
            const KVXAllEntryTableModel::Bounded stored
                = all->boundedData(index, value.toString().size(), 0);
            if (stored.whole && sameValue(value, stored.value))
                continue;
        } else if (sameValue(value, m_model->data(index, Qt::EditRole))) {
            continue;
        }
        // Required text columns keep "" rather than NULL.
        if (value.userType() == QMetaType::QString && value.toString().isNull())
            value = QStringLiteral("");
        m_model->setData(index, value, Qt::EditRole);
    }
    return true;
}

bool KVXDataWidgetMapper::eventFilter(QObject *watched, QEvent *event)
{
    // A popup, such as a context menu, takes the focus only for a while and the user is still
    // editing, so that loss does not commit.
    if (event->type() == QEvent::FocusOut && m_policy == AutoSubmit
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        for (const QPointer<QWidget> &widget : qAsConst(m_widgets)) {
            if (widget && widget == watched) {
                // Commits all mapped fields, not just the one left. Without a current row, commit
                // refuses -1.
                commit(currentRow());
                break;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void KVXDataWidgetMapper::slot_model_dataChanged(const QModelIndex &topLeft,
                                                 const QModelIndex &bottomRight)
{
    const int row = currentRow();
    if (row < 0 || row < topLeft.row() || row > bottomRight.row())
        return;
    // Limited to the changed columns, so that typed values in other fields are not overwritten. A
    // commit's own setData can lead here too.
    populate(row, topLeft.column(), bottomRight.column());
}

void KVXDataWidgetMapper::slot_widget_textShortened()
{
    // Committed at the next loss of focus, with whatever is typed by then.
    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it) {
        // Clears both marks directly, because releaseHead would also call showWholeText on the
        // field. The loop goes on after a match, since a widget can be mapped to several columns.
        if (it.value() == sender()) {
            m_heads.remove(it.key());
            it.value()->setProperty(HeadProperty, QVariant());
        }
    }
}

void KVXDataWidgetMapper::slot_widget_valuePicked()
{
    // Under ManualSubmit a picked value waits for submit, like a typed one.
    if (m_policy != AutoSubmit)
        return;
    const int row = currentRow();
    if (row >= 0)
        commit(row);
}
