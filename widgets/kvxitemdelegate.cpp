// What every cell of a typed column shares: its editor family, the model
// behind a proxy, the drawing of the cell and the text it shows. Creating and
// filling the editors, reading their values back, the equipment rows' linked
// times and the keys and focus of an open editor stand in the files beside.
#include "widgets/kvxitemdelegate.h"

#include "core/kvxduration.h"
#include "core/kvxquantitytext.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QLocale>
#include <QPainter>

KVXItemDelegate::KVXItemDelegate(int registerIndex, QObject *parent)
    : KVXItemDelegateBase(registerIndex, parent)
{
}

KVXItemDelegate::Family KVXItemDelegate::family(int type)
{
    switch (type) {
    case PersonPicker:
    case FirmPickerFormat1:
    case FirmPickerFormat2:
    case PersonOrFirmPicker:
        return CompanyFamily;
    case CheckBox:
        return CheckBoxFamily;
    case PersonTypeLine:
    case ProcessLine:
    case NoteLine:
    case ConditionsLine:
    case WorkflowLine:
    case DeliveryNumberLine:
    case DeliveryIndexLine:
    case DeliveryCommentLine:
    case SpareLine:
    case PhotoCommentLine:
    case LocationLine:
    case KksLine:
    case UnitLine:
    case EquipmentLine:
        return LineFamily;
    case MeasureText:
    case MaterialText:
    case DescriptionText:
    case TelephoneNoticeText:
    case ConcernText:
        return TextFamily;
    case Date:
    case DateOrEmpty:
        return DateFamily;
    case Time:
    case TimeOrEmpty:
    case TimeRecordingTime:
    case EquipmentEntryTime:
    case EquipmentExitTime:
        return TimeFamily;
    case PersonCount:
        return CountFamily;
    case NoEditor:
        return NoEditorFamily;
    case DocumentFile:
    case DocumentFileReadOnly:
        return DocumentFamily;
    case ReadOnlyLine:
        return ReadOnlyLineFamily;
    case Decimal:
    case DecimalReadOnly:
    case Hours:
        return DecimalFamily;
    case BreakMinutes:
        return MinutesFamily;
    case OperatingTime:
    case Downtime:
        return DurationFamily;
    default:
        return type >= ObstructionText && type <= WorkforceCommentText ? TextFamily : NoFamily;
    }
}

KVXSqlTableModel *KVXItemDelegate::sqlModel(const QAbstractItemModel *model)
{
    auto *sql = qobject_cast<KVXSqlTableModel *>(const_cast<QAbstractItemModel *>(model));
    if (sql)
        return sql;
    if (auto *proxy = qobject_cast<const QAbstractProxyModel *>(model))
        return qobject_cast<KVXSqlTableModel *>(proxy->sourceModel());
    return nullptr;
}

QString KVXItemDelegate::collapseSpaces(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral(" ");
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') && result.endsWith(QLatin1Char(' ')))
            continue;
        result.append(c);
    }
    return result;
}

bool KVXItemDelegate::cellType(const QModelIndex &index, int *type) const
{
    if (!index.isValid() || !sqlModel(index.model()) || !columnTypes().contains(index.column()))
        return false;
    *type = columnType(index.column());
    return true;
}
void KVXItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    int type = 0;
    if (!cellType(index, &type) || family(type) != TextFamily) {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    QRect rect(option.rect.topLeft(),
               QSize(option.rect.width(), qMin(4 * option.rect.height(), 100)));
    if (QWidget *parent = editor->parentWidget()) {
        if (rect.right() > parent->width() - 1)
            rect.setWidth(parent->width() - rect.x());
        if (rect.bottom() > parent->height() - 1)
            rect.setHeight(parent->height() - rect.y());
    }
    editor->setGeometry(rect);
}
QSize KVXItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QStyledItemDelegate::sizeHint(option, index);
}

bool KVXItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                  const QStyleOptionViewItem &option, const QModelIndex &index)
{
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QString KVXItemDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    if (!value.isValid())
        return QString();
    if (value.type() == QVariant::Double)
        return QLocale().toString(value.toDouble(), 'f', 2);
    return QStyledItemDelegate::displayText(value, locale);
}

QString KVXItemDelegate::shownText(const QModelIndex &index) const
{
    int type = 0;
    if (cellType(index, &type) && type == Decimal) {
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model());
        const QModelIndex source = proxy ? proxy->mapToSource(index) : index;
        return kvxQuantityText(sqlModel(index.model())->storedValue(source.row(), source.column()));
    }
    const QVariant value = index.data(Qt::DisplayRole);
    if (!value.isValid() || value.isNull())
        return QString();
    return displayText(value, QLocale());
}

void KVXItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    int type = 0;
    if (!cellType(index, &type) || type != Decimal)
        return;
    option->text = shownText(index);
    if (option->text.isEmpty())
        option->features &= ~QStyleOptionViewItem::HasDisplay;
    else
        option->features |= QStyleOptionViewItem::HasDisplay;
}

void KVXItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    int type = 0;
    const bool typed = cellType(index, &type);
    QStyleOptionViewItem opt(option);
    opt.displayAlignment
        = type == BreakMinutes ? (Qt::AlignTop | Qt::AlignRight) : (Qt::AlignTop | Qt::AlignLeft);

    if (typed && type == Time) {
        const QTime time = index.data(Qt::EditRole).toTime();
        if (time.hour() == 0 && time.minute() == 0) {
            painter->fillRect(option.rect, option.palette.base());
            return;
        }
    }
    if (typed && (type == OperatingTime || type == Downtime)) {
        const int minutes = index.data(Qt::EditRole).toInt();
        QString text;
        if (minutes != 0)
            text = kvxDurationText(minutes);
        else if (isEditable())
            text = QStringLiteral("hh:mm");
        painter->save();
        if (!isEditable())
            painter->fillRect(option.rect, option.palette.midlight());
        QStyleOptionViewItem item(opt);
        initStyleOption(&item, index);
        item.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        QPalette::ColorGroup group = QPalette::Disabled;
        if (option.state & QStyle::State_Enabled)
            group = (option.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
        QPalette::ColorRole role = QPalette::Text;
        if (minutes == 0)
            role = QPalette::Light;
        else if (option.state & QStyle::State_Selected)
            role = QPalette::HighlightedText;
        painter->setPen(option.palette.color(group, role));
        painter->drawText(option.rect, Qt::AlignCenter, text);
        painter->restore();
        return;
    }

    KVXSqlTableModel *model = sqlModel(index.model());
    if (model && model->tableName() == QLatin1String("entry")) {
        KVXDocument *document = model->document();
        KVXAllEntryTableModel *all = document ? document->modelEntryAll() : nullptr;
        const QVariant id = model->fieldData(index.row(), QStringLiteral("id"));
        if (all && id.isValid()) {
            const int row = all->rowById(id.toInt());
            if (row >= 0 && all->fieldData(row, QStringLiteral("locked")).toBool())
                painter->fillRect(option.rect, option.palette.midlight());
        }
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    if (!isEditable() || (typed && (type == NoEditor || type == DocumentFileReadOnly)))
        painter->fillRect(option.rect, option.palette.midlight());
    if (typed
        && (type == PersonPicker || type == FirmPickerFormat1 || type == FirmPickerFormat2
            || type == PersonOrFirmPicker)) {
        // A picked name is one line: wrapped, its second line would be cut by the row's height.
        opt.features &= ~QStyleOptionViewItem::WrapText;
        opt.textElideMode = Qt::ElideRight;
    }
    QStyledItemDelegate::paint(painter, opt, index);
}
