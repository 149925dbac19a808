#include "widgets/kvxtimerecordingwidget.h"

#include "core/cwjsettings.h"
#include "core/kvxdialogedits.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxlog.h"
#include "core/kvxmessage.h"
#include "core/kvxtextwidth.h"
#include "core/wjhelpers.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "document/kvxtransactionguard.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtimeedit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTime>

#include <cmath>

namespace {
const QString KeyWidth = QStringLiteral("TimeRecordingWidget/width");
const QString KeyHeight = QStringLiteral("TimeRecordingWidget/height");
const QString KeyColumns = QStringLiteral("TimeRecordingWidget/colums");
const QString KeyRows = QStringLiteral("TimeRecordingWidget/rows");

const QString PersonCount = QStringLiteral("person_count");
const QString PersonType = QStringLiteral("person_type");
const QString TimeFrom = QStringLiteral("time_from");
const QString TimeTo = QStringLiteral("time_to");
const QString Breaks = QStringLiteral("breaks");
const QString Hours = QStringLiteral("hours");

// Writing an empty string is how the model is told to store NULL.
const QVariant Empty = QVariant(QString());

// Default-length values the columns and the total show whole: an empty
// table leaves room for a crew of everyday length.
const QString TimeSample = QStringLiteral("00:00");
const QString CrewSample = QStringLiteral("Elektriker Nacht");
QString hoursSample()
{
    return QLocale().toString(8888.88, 'f', 2);
}
// The total of a day's crews: many crews of many persons.
QString totalSample()
{
    return QLocale().toString(888888.88, 'f', 2);
}
// The widest persons count a crew is given, with room to spare.
QString countSample()
{
    return QLocale().toString(999.5, 'f', 2);
}

// The width a persons cell's editor needs to show text whole: a spin box as
// the cell makes it, whose edit field is what is left of it beside its
// buttons and frame.
int countEditorNeed(const QFont &font, const QString &text)
{
    QSpinBox spin;
    spin.setFrame(false);
    spin.setButtonSymbols(QAbstractSpinBox::NoButtons);
    spin.setFont(font);
    const auto *field = spin.findChild<QLineEdit *>();
    if (!field)
        return 0;
    // A hidden box places its field only once it is told its size.
    const QSize size(200, spin.sizeHint().height());
    spin.resize(size);
    QResizeEvent resized(size, QSize());
    QCoreApplication::sendEvent(&spin, &resized);
    return KVXTextWidth::lineEdit(field, text) + spin.width() - field->width();
}
} // namespace

namespace {
const QKeyEvent *g_openingKey = nullptr;
} // namespace

KVXTimeRecordingWidget::OpenedByKey::OpenedByKey(const QKeyEvent &key)
    : m_before(g_openingKey)
{
    g_openingKey = &key;
}

KVXTimeRecordingWidget::OpenedByKey::~OpenedByKey()
{
    g_openingKey = m_before;
}

KVXTimeRecordingWidget::KVXTimeRecordingWidget(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("KVXTimeRecordingWidgetClass"));
    setWindowModality(Qt::ApplicationModal);
    setModal(true);
    resize(500, 209);
    setMinimumSize(500, 200);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setWindowIcon(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-zeiterfassung-eingabedialog.png")));
    setSizeGripEnabled(true);
    setWindowTitle(tr("Baustellenbesetzung und Zeiterfassung "));
    setToolTip(tr("Personen- und Zeiterfassung zur Baustellenbesetzung"));

    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    m_tableView = new KVXTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableViewTimeRecording"));
    m_tableView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(m_tableView, 0, 0);

    auto *buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout_3"));
    buttons->setSpacing(6);
    m_lblTotal = new QLabel(tr("Gesamtsumme"), this);
    m_lblTotal->setObjectName(QStringLiteral("lblTotal"));
    buttons->addWidget(m_lblTotal);
    m_totalHours = new QLineEdit(this);
    m_totalHours->setObjectName(QStringLiteral("totalHours"));
    const int totalWidth = KVXTextWidth::lineEdit(m_totalHours, totalSample());
    m_totalHours->setMinimumWidth(totalWidth);
    m_totalHours->setMaximumWidth(qMax(50, totalWidth));
    m_totalHours->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    buttons->addWidget(m_totalHours);
    auto *label = new QLabel(tr("Mannstunden"), this);
    label->setObjectName(QStringLiteral("label"));
    buttons->addWidget(label);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pushButtonOk = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-ok.png")), tr("OK"), this);
    m_pushButtonOk->setObjectName(QStringLiteral("pushButtonOk"));
    buttons->addWidget(m_pushButtonOk);
    m_pushButtonCancel = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-cancel.png")),
        tr("Abbrechen"), this);
    m_pushButtonCancel->setObjectName(QStringLiteral("pushButtonCancel"));
    buttons->addWidget(m_pushButtonCancel);
    grid->addLayout(buttons, 1, 0);

    m_tableView->setBigviewButtonVisible(false);
    m_tableView->setAddButtonVisible(true);
    m_tableView->setDeleteButtonVisible(true);
    m_tableView->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
        | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_tableView->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The first crew is typed at once, as a report's first row is, and Tab
    // from the last crew's last cell starts the next: the table is the
    // dialog's only field.
    m_tableView->setKeyStartsRow(true);
    m_tableView->setTabAddsRow(true);

    connect(m_tableView, &KVXTableView::signalButtonAddClicked, this,
            &KVXTimeRecordingWidget::slot_addButtonClicked);
    connect(m_tableView, &KVXTableView::signalButtonDeleteClicked, this,
            &KVXTimeRecordingWidget::slot_removeButtonClicked);
    connect(m_tableView->horizontalHeader(), &QHeaderView::sectionResized, this,
            &KVXTimeRecordingWidget::saveResizedSizes);
    connect(m_tableView->verticalHeader(), &QHeaderView::sectionCountChanged, this,
            &KVXTimeRecordingWidget::slotRowCountChanged);

    QMetaObject::connectSlotsByName(this);
}

KVXTimeRecordingWidget::~KVXTimeRecordingWidget()
{
    // The rest of the program expects all time rows of the report.
    if (m_document && m_model)
        m_model->showTimeRecords(m_entryId);
}

int KVXTimeRecordingWidget::exec()
{
    if (!m_document || m_entryId == 0)
        return 0;
    m_model = m_document->modelEntryTimeRecording(m_entryId);
    if (!m_model)
        return 0;
    connect(m_model, &KVXSqlTableModel::hoursChangedByUser, this,
            &KVXTimeRecordingWidget::slotHoursChangedByUser, Qt::UniqueConnection);
    connect(m_model, &KVXSqlTableModel::timeRecordingTimeChangedByUser, this,
            &KVXTimeRecordingWidget::slotUpdateHours, Qt::UniqueConnection);
    connect(m_model, &KVXSqlTableModel::calculateHours4TimeRecording, this,
            &KVXTimeRecordingWidget::slotCalculateTotalHours, Qt::UniqueConnection);

    m_tableView->setModel(m_model);
    m_model->showTimeRecords(m_entryId, m_workforceId);
    m_storedCrews.clear();
    for (int row = 0; row < m_model->rowCount(QModelIndex(), true); ++row)
        m_storedCrews.insert(m_model->fieldData(row, QStringLiteral("id")).toInt());

    m_tableView->setDragDropMode(QAbstractItemView::DragDrop);
    m_tableView->setDropIndicatorShown(true);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->hideAllColumns();
    for (const QString &field : { PersonCount, PersonType, TimeFrom, TimeTo, Breaks, Hours })
        m_tableView->setFieldHidden(field, false);

    m_tableView->setTextsKeptWhole(true);
    for (const QString &field : { PersonCount, TimeFrom, TimeTo, Hours })
        m_tableView->setFieldNeed(field, columnNeed(m_model->fieldIndex(field)));
    // The table fills the dialog but for the layout's margins. A long crew
    // widens the dialog as it opens (below), but the user may narrow it.
    const QMargins margins = layout()->contentsMargins();
    setMinimumWidth(
        qMin(qMax(minimumWidth(), neededTableWidth(false) + margins.left() + margins.right()),
             availableWidth()));
    resize(qMax(width(), minimumWidth()), height());

    m_columnWidths.clear();
    m_rowHeights.clear();
    if (!restoreSizes()) {
        m_tableView->setFieldWidth(PersonCount, KVXTableView::Fixed, 50);
        m_tableView->setFieldWidth(PersonType, KVXTableView::Percent, 100);
        for (const QString &field : { TimeFrom, TimeTo, Breaks, Hours })
            m_tableView->setFieldWidth(field, KVXTableView::Fixed, 70);
        m_adjustColumnsOnShow = true;
    }
    widenForContent();

    m_tableView->setSortingEnabled(false);
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            &KVXTimeRecordingWidget::dataChangedHandler, Qt::UniqueConnection);
    m_totalHours->setReadOnly(true);
    calculateTotalHours();

    if (KVXAllEntryTableModel *all = m_document->modelEntryAll()) {
        const int row = all->rowById(m_entryId);
        m_locked = row >= 0 && all->fieldData(row, QStringLiteral("locked")).toInt() == 1;
        if (m_locked) {
            m_tableView->setEditable(false);
            m_pushButtonCancel->hide();
        }
    }
    // The dialog opens with the keyboard in its table, whatever the form's
    // order: the crews are typed right away.
    m_tableView->setFocus();
    // Taken, so that a dialog this one opens does not take it too.
    if (g_openingKey) {
        const QKeyEvent &key = *g_openingKey;
        m_openingKey = std::make_unique<QKeyEvent>(key.type(), key.key(), key.modifiers(),
                                                   key.text(), key.isAutoRepeat(), key.count());
        g_openingKey = nullptr;
    }
    const KVXDialogEdits::Open open(this, windowTitle(), [this] { return keepAtEnd(); });
    return QDialog::exec();
}

bool KVXTimeRecordingWidget::keepAtEnd()
{
    if (m_locked || !m_model || !m_document)
        return false;
    m_tableView->commitOpenEdit();
    if (!m_model->isDirty())
        return false;
    dropUntouchedCrews();
    // As "OK" stores them: the rows and the totals handed back agree.
    KVXTransactionGuard guard(m_document);
    const bool stored = m_model->submitAll();
    if (!guard.end() || !stored)
        return true;
    calculateTotalHours();
    calculatePersonCountAndTypes();
    // Into the report's buffer, which the end stores after this.
    if (KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(m_entryId)) {
        workforce->setDataById(m_workforceId, QStringLiteral("person_count"), m_personCount);
        workforce->setDataById(m_workforceId, QStringLiteral("man_hours"),
                               m_hasManHours ? QVariant(m_manHours) : QVariant());
        workforce->setDataById(m_workforceId, QStringLiteral("person_type"), m_personTypes);
    }
    markDocumentModified();
    return true;
}

QString KVXTimeRecordingWidget::fieldOf(const QModelIndex &index) const
{
    return m_model && index.isValid() ? m_model->columnField(index.column()) : QString();
}

void KVXTimeRecordingWidget::calculateRowHours(const QModelIndex &index)
{
    if (!index.isValid() || !m_model)
        return;
    const int row = index.row();
    const QVariant countValue = m_model->fieldData(row, PersonCount);
    const QVariant fromValue = m_model->fieldData(row, TimeFrom);
    const QVariant toValue = m_model->fieldData(row, TimeTo);
    const QTime from = fromValue.toTime();
    const QTime to = toValue.toTime();
    if (!countValue.isValid() || countValue.isNull() || !from.isValid() || !to.isValid()) {
        m_model->setFieldData(row, Hours, Empty);
    } else {
        int seconds = from.secsTo(to);
        if (seconds < 0)
            seconds += 86400;
        double span = seconds / 3600.0;
        const QVariant breaks = m_model->fieldData(row, Breaks);
        if (breaks.isValid() && !breaks.isNull())
            span -= breaks.toInt() / 60.0;
        m_model->setFieldData(row, Hours, countValue.toInt() * span);
    }
    calculateTotalHours();
}

void KVXTimeRecordingWidget::calculateTotalHours()
{
    m_hasManHours = false;
    if (!m_model)
        return;
    double sum = 0.0;
    int counted = 0;
    const int rows = m_model->rowCount(QModelIndex(), true);
    for (int row = 0; row < rows; ++row) {
        const QVariant hours = m_model->fieldData(row, Hours);
        if (hours.isNull() || !hours.isValid() || hours.toString().isEmpty())
            continue;
        sum += hours.toDouble();
        ++counted;
    }
    showTotal(counted ? QLocale().toString(sum, 'f', 2) : QString());
    if (counted) {
        m_manHours = sum;
        m_hasManHours = true;
    }
}

void KVXTimeRecordingWidget::showTotal(const QString &text)
{
    m_totalHours->setText(text);
    // A total wider than the field was made for widens it: the spacer beside
    // it gives the room, so the buttons keep their place.
    const int need = KVXTextWidth::lineEdit(m_totalHours, text);
    if (need > m_totalHours->maximumWidth()) {
        m_totalHours->setMaximumWidth(need);
        m_totalHours->setMinimumWidth(need);
        // Beyond the spacer's room the row would lay its labels over the
        // field: the dialog's own least width is set by hand, so the layout
        // does not grow it; the row's need does.
        if (QLayout *rows = layout()) {
            rows->activate();
            const int least = rows->totalMinimumSize().width();
            if (least > minimumWidth())
                setMinimumWidth(least);
            if (width() < least)
                resize(least, height());
        }
    }
    m_totalHours->setCursorPosition(0);
}

void KVXTimeRecordingWidget::calculatePersonCountAndTypes()
{
    m_personCount = 0;
    QStringList types;
    const int rows = m_model ? m_model->rowCount(QModelIndex(), true) : 0;
    for (int row = 0; row < rows; ++row) {
        const QVariant count = m_model->fieldData(row, PersonCount);
        if (count.isValid() && !count.isNull())
            m_personCount += count.toInt();
        const QString type = m_model->fieldData(row, PersonType).toString();
        if (!type.isEmpty() && !types.contains(type))
            types.append(type);
    }
    m_personTypes = types.join(QStringLiteral(", "));
}

void KVXTimeRecordingWidget::slot_addButtonClicked()
{
    if (!m_document)
        return;
    KVXMessage::showError(this,
                          m_document->appendEntryTimeRecording(m_entryId, m_workforceId).error());
    m_modified = true;
}

void KVXTimeRecordingWidget::slot_removeButtonClicked()
{
    m_modified = true;
    calculateTotalHours();
}

void KVXTimeRecordingWidget::dataChangedHandler(const QModelIndex &topLeft,
                                                const QModelIndex &bottomRight)
{
    markDocumentModified();
    m_modified = true;
    if (topLeft == bottomRight && fieldOf(topLeft) == PersonCount)
        calculateRowHours(topLeft);
    // A crew typed longer than its column takes room from the other columns
    // and wraps in its row beyond that; the next opening is wide enough for
    // it. The dialog keeps its width while the user types, so that its "+"
    // and its buttons stay under the pointer.
    const int crewColumn = m_model ? m_model->fieldIndex(PersonType) : -1;
    if (isVisible() && crewColumn >= topLeft.column() && crewColumn <= bottomRight.column()) {
        fitColumnsToWidth(false);
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
            fitRowToCrew(row);
    }
}

void KVXTimeRecordingWidget::fitRowToCrew(int row)
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    // Only ever taller: a row the user made taller stays so.
    const QAbstractItemView *view = m_tableView;
    const int wrapped = view->sizeHintForRow(row);
    if (wrapped > m_tableView->rowHeight(row))
        m_tableView->setRowHeight(row, wrapped);
}

void KVXTimeRecordingWidget::slotUpdateHours(const QModelIndex &index, bool cleared)
{
    if (!m_model)
        return;
    markDocumentModified();
    m_modified = true;
    const int row = index.row();
    const QString field = fieldOf(index);
    const bool fromSet = m_model->fieldData(row, TimeFrom).toTime().isValid();
    const bool toSet = m_model->fieldData(row, TimeTo).toTime().isValid();
    if (cleared) {
        if ((field == TimeFrom && toSet) || (field == TimeTo && fromSet)) {
            m_model->setFieldData(row, Hours, Empty);
            calculateTotalHours();
        }
        return;
    }
    const QVariant count = m_model->fieldData(row, PersonCount);
    if (count.isValid() && !count.isNull() && fromSet && toSet
        && (field == TimeFrom || field == TimeTo || field == Breaks))
        calculateRowHours(index);
}

void KVXTimeRecordingWidget::slotHoursChangedByUser(const QModelIndex &index)
{
    if (!m_model)
        return;
    // Typed man-hours stand for themselves until both times are set again.
    const int row = index.row();
    m_model->setFieldData(row, TimeFrom, Empty);
    m_model->setFieldData(row, TimeTo, Empty);
    m_model->setFieldData(row, Breaks, Empty);
    calculateTotalHours();
}

void KVXTimeRecordingWidget::slotCalculateTotalHours()
{
    calculateTotalHours();
}

void KVXTimeRecordingWidget::collectSizes()
{
    if (!m_model)
        return;
    const int columns = m_model->columnCount();
    if (columns > 0) {
        m_columnWidths.clear();
        for (int column = 0; column < columns; ++column)
            m_columnWidths.append(m_tableView->columnWidth(column));
    }
    const int rows = m_model->rowCount();
    if (rows > 0) {
        m_rowHeights.clear();
        for (int row = 0; row < rows; ++row)
            m_rowHeights.append(m_tableView->rowHeight(row));
    }
}

void KVXTimeRecordingWidget::applySizes()
{
    if (!m_model)
        return;
    QHeaderView *header = m_tableView->horizontalHeader();
    const bool blocked = header->blockSignals(true);
    const int columns = qMin(m_model->columnCount(), m_columnWidths.size());
    for (int column = 0; column < columns; ++column) {
        // A hidden column's stored 0 says nothing about its width.
        if (!m_tableView->isColumnHidden(column))
            m_tableView->setColumnWidth(column, m_columnWidths.at(column));
    }
    const int rows = qMin(m_model->rowCount(), m_rowHeights.size());
    for (int row = 0; row < rows; ++row)
        m_tableView->setRowHeight(row, m_rowHeights.at(row));
    header->blockSignals(blocked);
}

bool KVXTimeRecordingWidget::restoreSizes()
{
    CWjSettings settings;
    QVariant columns;
    QVariant rows;
    QVariant width;
    QVariant height;
    const bool haveColumns = settings.readValue(KeyColumns, columns);
    const bool haveRows = settings.readValue(KeyRows, rows);
    if (haveColumns)
        m_columnWidths = stringListToIntList(columns.toStringList());
    if (haveRows)
        m_rowHeights = stringListToIntList(rows.toStringList());
    if (haveColumns && haveRows)
        applySizes();
    const bool haveWidth = settings.readValue(KeyWidth, width);
    const bool haveHeight = settings.readValue(KeyHeight, height);
    if (haveWidth && haveHeight)
        resize(width.toString().toInt(), height.toString().toInt());
    return haveColumns && haveRows && haveWidth && haveHeight;
}

void KVXTimeRecordingWidget::saveSizes()
{
    collectSizes();
    CWjSettings settings;
    settings.writeValue(KeyColumns, intListToStringList(m_columnWidths));
    settings.writeValue(KeyRows, intListToStringList(m_rowHeights));
    settings.writeValue(KeyWidth, width());
    settings.writeValue(KeyHeight, height());
}

void KVXTimeRecordingWidget::fitColumnsToWidth(bool crewsWhole)
{
    if (!m_model)
        return;
    m_tableView->horizontalHeader()->setStretchLastSection(false);
    if (m_columnWidths.isEmpty())
        collectSizes();
    const int columns = qMin(m_model->columnCount(), m_columnWidths.size());
    int old = 0;
    for (int column = 0; column < columns; ++column) {
        if (!m_tableView->isColumnHidden(column))
            old += m_columnWidths.at(column);
    }
    if (old == 0)
        return;
    const int tableWidth
        = m_tableView->width() - (m_tableView->verticalScrollBar()->width() + rowHeaderWidth() + 2);
    const double factor = double(tableWidth) / old;
    QList<int> shown;
    QList<int> widths;
    QList<int> needs;
    // Rounded on the running sums: each column rounded alone could add up to
    // half a pixel per column past the table's width and bring up a
    // horizontal scroll bar that hides the last column.
    int scaledSoFar = 0;
    int oldSoFar = 0;
    for (int column = 0; column < columns; ++column) {
        if (m_tableView->isColumnHidden(column))
            continue;
        shown << column;
        oldSoFar += m_columnWidths.at(column);
        const int upTo = int(std::floor(oldSoFar * factor + 0.5));
        widths << upTo - scaledSoFar;
        scaledSoFar = upTo;
        needs << columnNeed(column, crewsWhole);
    }
    // Stored or scaled widths never cut a title or a value short while the
    // person column has room to give.
    widths = KVXTextWidth::keepNeeds(widths, needs);
    int sum = 0;
    for (int i = 0; i < shown.size(); ++i) {
        m_tableView->setColumnWidth(shown.at(i), widths.at(i));
        sum += widths.at(i);
    }
    collectSizes();
    qCDebug(kvxDiagnostics) << "column widths: old" << old << "new" << sum << "table" << tableWidth;
}

int KVXTimeRecordingWidget::rowHeaderWidth() const
{
    // Right after the first row arrives the header still has its old width;
    // the table lays it out at the width of its hint.
    const QHeaderView *rows = m_tableView->verticalHeader();
    if (rows->isHidden())
        return 0;
    return qMax(rows->width(), qMax(rows->minimumWidth(), rows->sizeHint().width()));
}

int KVXTimeRecordingWidget::availableWidth() const
{
    const QScreen *screen = this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QWIDGETSIZE_MAX;
    // The window frame lies outside the dialog's own width.
    const int frame = isVisible() ? frameGeometry().width() - width() : 0;
    return qMax(1, screen->availableGeometry().width() - frame);
}

void KVXTimeRecordingWidget::widenForContent()
{
    if (!m_model)
        return;
    const QMargins margins = layout()->contentsMargins();
    const int available = availableWidth();
    const int wanted = qMin(neededTableWidth() + margins.left() + margins.right(), available);
    // The frame is known only once shown: then a width taken before (or a
    // stored one from a larger screen) is brought back onto the screen.
    if (minimumWidth() > available)
        setMinimumWidth(available);
    const int target = qMin(qMax(width(), wanted), available);
    if (target != width())
        resize(target, height());
}

int KVXTimeRecordingWidget::columnNeed(int column, bool withCrew) const
{
    const QString field = m_model->columnField(column);
    int need = KVXTextWidth::section(m_tableView->horizontalHeader(), column);
    if (field == TimeFrom || field == TimeTo) {
        // Their cells are edited in a time field with its button.
        KVXTimeEdit timeField;
        timeField.setFont(m_tableView->font());
        need = qMax(need, KVXTextWidth::lineEdit(&timeField, TimeSample));
    } else if (field == PersonCount) {
        need = qMax(need, KVXTextWidth::cell(m_tableView, countSample()));
        need = qMax(need, countEditorNeed(m_tableView->font(), countSample()));
    } else if (field == Hours) {
        need = qMax(need, KVXTextWidth::cell(m_tableView, hoursSample()));
    } else if (field == PersonType) {
        need = qMax(need, KVXTextWidth::cell(m_tableView, CrewSample));
        // The longest crew shown, whole: "Elektriker Nacht", not "Elektriker …".
        for (int row = 0; withCrew && row < m_model->rowCount(); ++row)
            need = qMax(
                need,
                KVXTextWidth::cell(m_tableView, m_model->fieldData(row, PersonType).toString()));
    }
    return need;
}

int KVXTimeRecordingWidget::neededTableWidth(bool withCrew) const
{
    int needed = 0;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        if (!m_tableView->isColumnHidden(column))
            needed += columnNeed(column, withCrew);
    }
    const int rowHeader
        = qMax(rowHeaderWidth(), KVXTextWidth::cell(m_tableView, QStringLiteral("000")));
    return needed + m_tableView->verticalScrollBar()->sizeHint().width() + rowHeader
        + 2 * m_tableView->frameWidth() + 5;
}

void KVXTimeRecordingWidget::saveResizedSizes(int, int, int)
{
    if (m_model)
        collectSizes();
}

void KVXTimeRecordingWidget::slotRowCountChanged(int oldCount, int newCount)
{
    if (oldCount == 0 && newCount == 1) {
        m_tableView->viewport()->update();
        fitColumnsToWidth();
    }
}

void KVXTimeRecordingWidget::update_header()
{
    if (!m_model)
        return;
    collectSizes();
    m_model->submitAll();
    applySizes();
}

void KVXTimeRecordingWidget::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_adjustColumnsOnShow) {
        m_tableView->adjustColumnWidths();
        m_adjustColumnsOnShow = false;
    }
    restoreSizes();
    // A stored size from before a longer crew was typed would cut it short.
    widenForContent();
    fitColumnsToWidth();
}

bool KVXTimeRecordingWidget::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    // The key goes on where the keyboard is once the dialog holds it, before
    // any key typed after it can arrive: the keys keep their order, and
    // the cell it opens is not set back by the dialog's own setting up.
    // It was typed on the persons of the whole crew, their sum: it starts a
    // crew of its own, and no crew the user did not choose takes it.
    if (event->type() == QEvent::WindowActivate && m_openingKey) {
        const std::unique_ptr<QKeyEvent> key = std::move(m_openingKey);
        m_tableView->takeEarlyKeyInNewRow(key.get());
    }
    return handled;
}

void KVXTimeRecordingWidget::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fitColumnsToWidth();
}

bool KVXTimeRecordingWidget::askToDiscard()
{
    if (!m_modified)
        return true;
    return KVXMessage::question(nullptr, tr("Änderungen verwerfen"),
                                tr("Sollen die Änderungen verworfen werden?"),
                                QMessageBox::Ok | QMessageBox::Abort, QMessageBox::Abort)
        == QMessageBox::Ok;
}

void KVXTimeRecordingWidget::on_pushButtonOk_clicked()
{
    setWindowState(Qt::WindowNoState);
    saveSizes();
    // A locked report's crews are only shown: OK, its one button, closes
    // without handing totals back, so nothing of the report is touched.
    if (m_locked) {
        reject();
        return;
    }
    dropUntouchedCrews();
    if (m_model && m_document) {
        // The rows and the totals handed back must agree: on a failed store
        // nothing is handed back and the edits stay to be tried again.
        KVXTransactionGuard guard(m_document);
        const bool stored = m_model->submitAll();
        const QString error = m_model->lastErrorText();
        const bool committed = guard.end();
        if (!stored || !committed) {
            KVXMessage::critical(
                nullptr, tr("Datenbankfehler"),
                tr("Die Zeiterfassung konnte nicht gespeichert werden.\n%1").arg(error));
            return;
        }
    }
    calculateTotalHours();
    calculatePersonCountAndTypes();
    accept();
    markDocumentModified();
}

void KVXTimeRecordingWidget::dropUntouchedCrews()
{
    if (!m_model)
        return;
    // Tab past the last crew starts one for what comes next; left as it came,
    // it is no crew the user meant, and stored it would count in the report
    // as a crew of nobody.
    const auto untouched = [this](int row) {
        if (m_storedCrews.contains(m_model->fieldData(row, QStringLiteral("id")).toInt()))
            return false;
        if (m_model->fieldData(row, PersonCount).toInt() != 0)
            return false;
        for (const QString &field : { PersonType, TimeFrom, TimeTo, Breaks, Hours }) {
            const QVariant value = m_model->fieldData(row, field);
            if (value.isValid() && !value.isNull() && !value.toString().isEmpty())
                return false;
        }
        return true;
    };
    for (int row = m_model->rowCount(QModelIndex(), true) - 1; row >= 0; --row) {
        if (untouched(row))
            m_model->removeRows(row, 1);
    }
}

void KVXTimeRecordingWidget::on_pushButtonCancel_clicked()
{
    setWindowState(Qt::WindowNoState);
    if (!askToDiscard())
        return;
    if (m_model)
        m_model->revertAll();
    m_tableView->setModel(nullptr);
    reject();
}

void KVXTimeRecordingWidget::keyPressEvent(QKeyEvent *event)
{
    // The dialog's own Escape would reject without a word and drop the
    // crew's hours; it asks as Cancel does.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        on_pushButtonCancel_clicked();
        return;
    }
    QDialog::keyPressEvent(event);
}

void KVXTimeRecordingWidget::closeEvent(QCloseEvent *event)
{
    if (!askToDiscard()) {
        event->ignore();
        return;
    }
    if (m_model)
        m_model->revertAll();
    m_tableView->setModel(nullptr);
    setWindowState(Qt::WindowNoState);
    reject();
    event->accept();
}
