#ifndef KVX_TESTS_SECTIONROWS_H
#define KVX_TESTS_SECTIONROWS_H

// The walk over the report sections' cells: a new document with one report,
// made once for the test program, with a row of a section made the first
// time a test asks for it, and a plain table that shows a section through
// its own delegate with one cell's editor open, as a user finds it. Call
// make() from initTestCase() and drop() from cleanupTestCase(). Every box is
// answered "OK" and kept in messages().

#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "widgets/kvxitemdelegate.h"

#include <QApplication>
#include <QHash>
#include <QSettings>
#include <QStringList>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>

namespace KvxTest {

class SectionRows
{
public:
    void make()
    {
        QSettings().clear();
        m_messages = std::make_unique<KVXMessage::Recorder>(QMessageBox::Ok);
        m_document = std::make_unique<KVXDocument>();
        KVX_VERIFY_OK(m_document->newDocument());
        KVX_VERIFY_OK(m_document->appendEntry());
        KVXAllEntryTableModel *entries = m_document->modelEntryAll();
        QVERIFY(entries->submitAll());
        m_entryId = entries->fieldData(entries->rowCount() - 1, QStringLiteral("id")).toInt();
        QVERIFY(m_entryId > 0);
    }

    void drop()
    {
        if (m_document)
            KvxTest::shown(m_document->close());
        m_document.reset();
        m_messages.reset();
    }

    KVXDocument *document() const { return m_document.get(); }
    KVXMessage::Recorder &messages() const { return *m_messages; }
    int entryId() const { return m_entryId; }

    KVXSqlTableModel *model(int section) const
    {
        return m_document->modelOfSection(section, m_entryId);
    }

    // The section's row the tests type into, made on the first ask; -1 for a
    // section whose rows the user does not add alone.
    int rowOf(int section)
    {
        if (m_rows.contains(section))
            return m_rows.value(section);
        const KVXReportSections::Section &catalogued = KVXReportSections::at(section);
        int row = -1;
        if (catalogued.addedAlone) {
            const KVXResult<int> added = m_document->appendToSection(section, m_entryId);
            row = added.isOk() ? added.value() : -1;
        } else if (QLatin1String(catalogued.table) == QLatin1String("entry_time_recording")) {
            // A time recording row belongs to a crew.
            KVXSqlTableModel *crews = m_document->modelEntryWorkforce(m_entryId);
            if (crews->rowCount() == 0
                && KvxTest::shownValue(m_document->appendEntryWorkforce(m_entryId)) < 0)
                return -1;
            const int crewId = crews->fieldData(0, QStringLiteral("id")).toInt();
            const KVXResult<int> added = m_document->appendEntryTimeRecording(m_entryId, crewId);
            if (added.isError())
                qWarning() << "no time recording row:" << added.error().fullText();
            row = added.isOk() ? added.value() : -1;
        }
        m_rows.insert(section, row);
        return row;
    }

    // Every cell that the section's own delegate opens an editor for, in the
    // section's row, given to visit with the delegate's editor type for it
    // and the editor: fields(section, delegate) names the cells of a section
    // to try.
    using Fields = std::function<QStringList(int section, const KVXItemDelegate &delegate)>;
    using Visit = std::function<void(int section, const QString &field, int type, QWidget *editor)>;
    void forEachEditor(const Fields &fields, const Visit &visit)
    {
        QWidget parent;
        for (int section = 0; section < KVXReportSections::count(); ++section) {
            KVXSqlTableModel *sectionModel = model(section);
            if (!sectionModel)
                continue;
            std::unique_ptr<KVXItemDelegate> delegate(KVXItemDelegate::forModel(sectionModel, 0));
            delegate->setParent(nullptr);
            const QStringList tried = fields(section, *delegate);
            const int row = tried.isEmpty() ? -1 : rowOf(section);
            if (row < 0)
                continue;
            for (const QString &field : tried) {
                const QModelIndex index = sectionModel->fieldModelIndex(row, field);
                if (!index.isValid())
                    continue;
                const std::unique_ptr<QWidget> editor(
                    delegate->createEditor(&parent, QStyleOptionViewItem(), index));
                if (editor)
                    visit(section, field, delegate->columnType(index.column()), editor.get());
            }
        }
    }

private:
    std::unique_ptr<KVXMessage::Recorder> m_messages;
    std::unique_ptr<KVXDocument> m_document;
    int m_entryId = 0;
    QHash<int, int> m_rows;
};

// A section's model in a plain table with the section's own delegate, shown
// and active; open() opens a cell's editor as a double click does.
class DelegateTable
{
public:
    explicit DelegateTable(KVXSqlTableModel *model)
        : m_delegate(KVXItemDelegate::forModel(model, 0))
    {
        m_delegate->setParent(nullptr);
        m_view.setModel(model);
        m_view.setItemDelegate(m_delegate.get());
        m_view.resize(900, 300);
        m_view.show();
        QApplication::setActiveWindow(&m_view);
    }
    DelegateTable(const DelegateTable &) = delete;
    DelegateTable &operator=(const DelegateTable &) = delete;

    QTableView &view() { return m_view; }

    // The editor of the cell, or none where it did not open (or the table
    // never became active).
    QWidget *open(const QModelIndex &index)
    {
        if (!QTest::qWaitForWindowActive(&m_view))
            return nullptr;
        m_view.setCurrentIndex(index);
        m_view.edit(index);
        return m_view.indexWidget(index);
    }

private:
    QTableView m_view;
    std::unique_ptr<KVXItemDelegate> m_delegate;
};

} // namespace KvxTest

#endif // KVX_TESTS_SECTIONROWS_H
