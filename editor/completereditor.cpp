/*
 * Shows the stored suggestion lists in a table and the texts of the chosen list in a second view.
 * loadCompleters builds one CompleterInfo per list and a model over them, which the table sees
 * through a sorting proxy. Choosing a row creates that list's text model on first use, and it then
 * keeps the edits while the user moves between lists. Both the info and the text model carry a
 * modified flag, and OK goes by these flags to decide what to write. Layout is stored separately,
 * whenever the dialog is destroyed.
 */
#include "editor/completereditor.h"

#include "ui_completereditor.h"

#include "core/completerstore.h"
#include "core/cwjsettings.h"
#include "core/kvxchangedflag.h"
#include "core/kvxmessage.h"
#include "editor/completerdelegate.h"
#include "editor/completerinfo.h"
#include "editor/completermodel.h"
#include "editor/completerstringlistmodel.h"
#include "widgets/kvxcompleter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSortFilterProxyModel>

#include <algorithm>

namespace {

// Stored with the layout; a layout saved under another number is not restored. Raise it when a
// saved header state or geometry no longer fits the dialog.
const int LayoutVersion = 3;
const QString SettingsGroup = QStringLiteral("Geometries/CompleterEditor");

} // namespace

CompleterEditor::CompleterEditor(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::CompleterEditorClass)
{
    // setupUi also connects slots by their names, which is how on_pushButtonOk_clicked and
    // on_pushButtonCancel_clicked are reached; renaming them or their buttons cuts the connection
    // without a compile error.
    m_ui->setupUi(this);
    m_ui->tvFields->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ui->tvFields->setSelectionBehavior(QAbstractItemView::SelectRows);

    // No list is chosen yet, so there is nothing to add to or delete from; sl_updateButtons takes
    // over once one is.
    m_ui->tb_addItem->setEnabled(false);
    m_ui->tb_deleteItem->setEnabled(false);
    m_ui->tb_deleteAllItems->setEnabled(false);

    connect(m_ui->tb_addItem, &QToolButton::clicked, this, &CompleterEditor::sl_addItem);
    connect(m_ui->tb_deleteItem, &QToolButton::clicked, this, &CompleterEditor::sl_deleteItem);
    connect(m_ui->tb_deleteAllItems, &QToolButton::clicked, this,
            &CompleterEditor::sl_deleteAllItems);
    connect(m_ui->tb_resetDefaults, &QToolButton::clicked, this,
            &CompleterEditor::sl_resetToDefaults);
    connect(m_ui->tb_allCompletersOn, &QToolButton::clicked, this, &CompleterEditor::sl_toggleAll);
    connect(m_ui->tb_allCompletersOff, &QToolButton::clicked, this, &CompleterEditor::sl_toggleAll);

    // Without a stored layout (the first opening) only the layout is left as
    // it is; the lists the user collected stay.
    {
        CWjSettings settings;
        settings.beginGroup(SettingsGroup);
        bool ok = false;
        // A missing entry reads as -1, which never equals LayoutVersion, so the first opening
        // skips the restore.
        const int version = settings.value(QStringLiteral("Version"), -1).toInt(&ok);
        if (ok && version == LayoutVersion) {
            restoreGeometry(settings.value(QStringLiteral("Geometry")).toByteArray());
            m_ui->tvFields->verticalHeader()->restoreState(
                settings.value(QStringLiteral("HeaderFieldsV")).toByteArray());
        }
        settings.endGroup();
    }

    // Texts removed from a popup with Delete are held only by their
    // completer until it saves; save them first, or reading the lists (and
    // the main window's reload before it) would bring them back.
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (QWidget *topLevel : topLevels) {
        const auto completers = topLevel->findChildren<KVXCompleter *>();
        for (KVXCompleter *completer : completers)
            completer->save(true);
    }

    loadCompleters();

    m_ui->tvFields->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Column 0 exists only once loadCompleters has set the model, so this has to come after it.
    // The names take the space that is left, while the check box column keeps to its contents.
    m_ui->tvFields->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Every field's name shows whole: the list is as wide as its longest
    // name, and the dialog widens with it.
    QTableView *fields = m_ui->tvFields;
    // sizeHintForColumn is public in QAbstractItemView but protected in QTableView, so it has to
    // be called through the base class.
    const QAbstractItemView *items = fields;
    int columns = 0;
    for (int column = 0; column < fields->horizontalHeader()->count(); ++column)
        columns += qMax(items->sizeHintForColumn(column),
                        fields->horizontalHeader()->sectionSizeHint(column));
    const int rowHeader
        = fields->verticalHeader()->isHidden() ? 0 : fields->verticalHeader()->sizeHint().width();
    // The scroll bar is counted even while it is not showing, so its appearance takes no width
    // from the names. With columns of 300 and 60, a row header of 20, a scroll bar of 16 and a
    // frame of 1, the minimum is 360 + 20 + 16 + 2 = 398.
    fields->setMinimumWidth(columns + rowHeader + fields->verticalScrollBar()->sizeHint().width()
                            + 2 * fields->frameWidth());

    // A view does not take ownership of its delegate, so the dialog is made its parent.
    m_ui->lvValues->setItemDelegate(new CompleterDelegate(this));
    m_ui->lvValues->setResizeMode(QListView::Adjust);
}

CompleterEditor::~CompleterEditor()
{
    // The layout has to be read from the widgets before m_ui is deleted. This runs however the
    // dialog was ended, so a changed size is kept after Cancel too.
    CWjSettings settings;
    settings.beginGroup(SettingsGroup);
    settings.setValue(QStringLiteral("Version"), LayoutVersion);
    settings.setValue(QStringLiteral("Geometry"), saveGeometry());
    settings.setValue(QStringLiteral("HeaderFieldsV"),
                      m_ui->tvFields->verticalHeader()->saveState());
    settings.endGroup();
    delete m_ui;
}

// Can be called again at any time, as the reset does. It throws away the models and infos along
// with their unsaved edits, then builds everything anew from the settings.
void CompleterEditor::loadCompleters()
{
    updateCompletersInUse();

    // The views let go of their models before these are deleted. The infos go last, because the
    // model holds plain pointers to them.
    m_ui->lvValues->setModel(nullptr);
    m_ui->tvFields->setModel(nullptr);
    // The values models are children of the model and go with it.
    delete m_model;
    m_model = nullptr;
    qDeleteAll(m_infos);
    m_infos.clear();

    CWjSettings settings;
    const QVector<CompleterList> lists = readCompleterLists(settings);
    for (const CompleterList &list : lists) {
        // A list without its page is shown as one of the first.
        m_infos << new CompleterInfo(std::max(list.regIdx, 0), list.table, list.field, list.enabled,
                                     list.values, this);
    }

    m_model = new CompleterModel(m_infos, this);
    // Sorts by the number of the tab, not by the shown title. The sort is stable, so lists of the
    // same tab keep the order they were read in: tabs 2, 0, 2 show as the second list, then the
    // first, then the third.
    auto *proxy = new QSortFilterProxyModel(m_model);
    proxy->setSourceModel(m_model);
    proxy->setSortRole(CompleterModel::RegIdxRole);
    m_ui->tvFields->setModel(proxy);
    m_ui->tvFields->resizeColumnToContents(1);
    proxy->sort(0, Qt::AscendingOrder);

    // setModel gives the view a new selection model, so this connection has to be made after it
    // and again on each load.
    connect(m_ui->tvFields->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CompleterEditor::sl_activateFieldsForTable);
}

void CompleterEditor::sl_activateFieldsForTable(const QModelIndex &index)
{
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(m_ui->tvFields->model());
    if (!m_model || !proxy)
        return;
    // The index counts rows in sorted order, while infoAt wants the row of the source model. An
    // invalid index maps to row -1, for which infoAt returns null.
    CompleterInfo *info = m_model->infoAt(proxy->mapToSource(index).row());
    if (!info)
        return;
    // Created once per list and then reused, so edits survive a change to another list and back.
    // As a child of m_model it is deleted with it on the next load.
    if (!info->valuesModel())
        info->setValuesModel(new CompleterStringListModel(info->values(), m_model));
    m_ui->lvValues->setModel(info->valuesModel());
    connect(m_ui->lvValues->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CompleterEditor::sl_updateButtons);
    sl_updateButtons();
}

void CompleterEditor::sl_updateButtons()
{
    QAbstractItemModel *values = m_ui->lvValues->model();
    if (!values) {
        m_ui->tb_addItem->setEnabled(false);
        m_ui->tb_deleteItem->setEnabled(false);
        m_ui->tb_deleteAllItems->setEnabled(false);
        return;
    }
    m_ui->tb_addItem->setEnabled(true);
    // A list that was just chosen may have no current text, so Delete waits until one is picked,
    // whereas deleting all needs only one row.
    m_ui->tb_deleteItem->setEnabled(m_ui->lvValues->currentIndex().isValid());
    m_ui->tb_deleteAllItems->setEnabled(values->rowCount() > 0);
}

void CompleterEditor::sl_addItem()
{
    auto *values = qobject_cast<CompleterStringListModel *>(m_ui->lvValues->model());
    if (!values)
        return;
    const QModelIndex current = m_ui->lvValues->currentIndex();
    // The new text goes below the current one, or to the end without one: with five texts and row
    // 1 current it becomes row 2, otherwise row 5.
    const int row = current.isValid() ? current.row() + 1 : values->rowCount();
    if (!values->insertRows(row, 1))
        return;
    const QModelIndex added = values->index(row, 0);
    values->setData(added, tr("<Neuer Eintrag>"), Qt::EditRole);
    m_ui->lvValues->setCurrentIndex(added);
    m_ui->lvValues->edit(added);
    values->setModified();
    sl_updateButtons();
}

void CompleterEditor::sl_deleteItem()
{
    auto *values = qobject_cast<CompleterStringListModel *>(m_ui->lvValues->model());
    if (!values)
        return;
    const QModelIndex current = m_ui->lvValues->currentIndex();
    if (current.isValid())
        values->removeRows(current.row(), 1);
    // Removing rows emits neither dataChanged nor rowsMoved, the two signals the model listens to,
    // so the change has to be marked by hand or OK would skip the list.
    values->setModified();
    sl_updateButtons();
}

void CompleterEditor::sl_deleteAllItems()
{
    auto *values = qobject_cast<CompleterStringListModel *>(m_ui->lvValues->model());
    if (!values)
        return;
    values->removeRows(0, values->rowCount());
    values->setModified();
    sl_updateButtons();
}

void CompleterEditor::sl_resetToDefaults()
{
    const QMessageBox::StandardButton answer = KVXMessage::question(
        nullptr, tr("Alle Completer zurücksetzen"),
        tr("Alle Completer werden auf den Auslieferungszustand zurückgesetzt.\n"
           "Alle eingegebenen Textvorschläge werden dabei gelöscht!"),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    writeDefaultCompleterValues(false);
    // Edits not yet written are dropped here as well. Afterwards no list is chosen, so
    // sl_updateButtons turns the three text buttons off.
    loadCompleters();
    sl_updateButtons();
}

void CompleterEditor::sl_toggleAll()
{
    if (!m_model)
        return;
    // Both buttons share this slot, and the sender alone tells them apart. A direct call has no
    // sender and would switch the lists off.
    m_model->setAllEnabled(sender() == m_ui->tb_allCompletersOn);
}

void CompleterEditor::on_pushButtonOk_clicked()
{
    if (m_model) {
        CWjSettings settings;
        // Goes through the source model, so the table's sorting plays no part.
        for (int row = 0; row < m_model->rowCount(); ++row) {
            CompleterInfo *info = m_model->infoAt(row);
            CompleterStringListModel *values = info->valuesModel();
            const bool valuesChanged = values && values->isModified();
            if (!info->isModified() && !valuesChanged)
                continue;
            CompleterList list;
            list.table = info->table();
            list.field = info->field();
            list.enabled = info->isEnabled();
            // Names what is to be written: a list that was only switched off gets UpdateTime and
            // Enabled but not Values, and its list.values stays empty here.
            CompleterParts parts = CompleterPart::UpdateTime;
            if (info->isModified())
                parts |= CompleterPart::Enabled;
            if (valuesChanged) {
                list.values = values->stringList();
                info->setValues(list.values);
                parts |= CompleterPart::Values;
            }
            writeCompleterList(settings, list, parts);
            completerTextsChanged()->mark();
        }
    }
    updateCompletersInUse();
    accept();
}

// Asks whether or not anything was changed. Abort is the default button, so a hasty Return keeps
// the dialog open.
bool CompleterEditor::confirmDiscard()
{
    return KVXMessage::question(nullptr, tr("Änderungen verwerfen"),
                                tr("Sollen die Änderungen verworfen werden?"),
                                QMessageBox::Ok | QMessageBox::Abort, QMessageBox::Abort)
        == QMessageBox::Ok;
}

void CompleterEditor::on_pushButtonCancel_clicked()
{
    if (confirmDiscard())
        reject();
}

void CompleterEditor::keyPressEvent(QKeyEvent *event)
{
    // Escape asks before lists are thrown away, as "Abbrechen" does.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        on_pushButtonCancel_clicked();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CompleterEditor::closeEvent(QCloseEvent *event)
{
    if (confirmDiscard())
        event->accept();
    else
        event->ignore();
}
