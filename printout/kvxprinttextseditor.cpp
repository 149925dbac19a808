/*
 * Edits the print texts directly in the model the printouts read, so a change is in effect while
 * the dialog is still open. To make that reversible, the constructor copies the pairs before the
 * table can be edited, and done, which both accept and reject go through, puts the copy back
 * unless the result is Accepted. OK accepts only after a successful save; Cancel, Escape and
 * closing the window ask first when the model is modified. Window and header layout are kept in
 * the settings between runs.
 */
#include "printout/kvxprinttextseditor.h"

#include "core/cwjsettings.h"
#include "core/kvxmessage.h"
#include "printout/cwjtexts.h"
#include "printout/kvxprinttextmodel.h"
#include "ui_kvxprinttextseditor.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>

namespace {
const QString GeometryGroup = QStringLiteral("Geometries/PrintTexts");
}

KVXPrintTextsEditor::KVXPrintTextsEditor(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
    , m_ui(new Ui::KVXPrintTextsEditorClass)
    , model(CWjTexts::instance()->model())
{
    m_ui->setupUi(this);
    m_openedWith = model->pairs();

    CWjSettings settings;
    settings.beginGroup(GeometryGroup);
    if (settings.contains(QStringLiteral("Geometry")))
        restoreGeometry(settings.value(QStringLiteral("Geometry")).toByteArray());
    // The header states apply to the model's sections, so the model has to be set before they are
    // restored.
    m_ui->tableView->setModel(model);
    if (settings.contains(QStringLiteral("HeaderH")))
        m_ui->tableView->horizontalHeader()->restoreState(
            settings.value(QStringLiteral("HeaderH")).toByteArray());
    if (settings.contains(QStringLiteral("HeaderV")))
        m_ui->tableView->verticalHeader()->restoreState(
            settings.value(QStringLiteral("HeaderV")).toByteArray());
    settings.endGroup();
    m_ui->tableView->resizeColumnsToContents();
    m_ui->tableView->horizontalHeader()->setStretchLastSection(true);
}

KVXPrintTextsEditor::~KVXPrintTextsEditor()
{
    CWjSettings settings;
    settings.beginGroup(GeometryGroup);
    settings.setValue(QStringLiteral("Geometry"), saveGeometry());
    settings.setValue(QStringLiteral("HeaderH"), m_ui->tableView->horizontalHeader()->saveState());
    settings.setValue(QStringLiteral("HeaderV"), m_ui->tableView->verticalHeader()->saveState());
    settings.endGroup();
    delete m_ui;
}

QTableView *KVXPrintTextsEditor::tableView() const
{
    return m_ui->tableView;
}

bool KVXPrintTextsEditor::confirmDiscard()
{
    if (!model || !model->isModified())
        return true;
    // Abort is the default button, so pressing Enter without reading keeps the edits.
    return KVXMessage::question(nullptr, tr("Änderungen verwerfen"),
                                tr("Sollen die Änderungen verworfen werden?"),
                                QMessageBox::Ok | QMessageBox::Abort, QMessageBox::Abort)
        == QMessageBox::Ok;
}

void KVXPrintTextsEditor::done(int result)
{
    if (result != QDialog::Accepted && model)
        model->restorePairs(m_openedWith);
    QDialog::done(result);
}

void KVXPrintTextsEditor::on_pushButtonOk_clicked()
{
    // A failed save has said so; the dialog stays open with the edits.
    if (model->saveTexts())
        accept();
}

void KVXPrintTextsEditor::on_pushButtonCancel_clicked()
{
    if (confirmDiscard())
        reject();
}

void KVXPrintTextsEditor::on_pb_factoryDefaults_clicked()
{
    // The defaults go into the model alone; m_openedWith still holds the old texts, so leaving
    // without OK brings them back.
    CWjTexts::instance()->reset();
    m_ui->tableView->setModel(model);
}

void KVXPrintTextsEditor::keyPressEvent(QKeyEvent *event)
{
    // QDialog's own Escape would drop the edited texts without a word.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        on_pushButtonCancel_clicked();
        return;
    }
    QDialog::keyPressEvent(event);
}

void KVXPrintTextsEditor::closeEvent(QCloseEvent *event)
{
    if (!confirmDiscard()) {
        event->ignore();
        return;
    }
    // For a visible dialog this calls reject, so closing the window also restores the texts in
    // done.
    QDialog::closeEvent(event);
}
