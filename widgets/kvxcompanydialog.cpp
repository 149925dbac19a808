#include "widgets/kvxcompanydialog.h"

#include "core/kvxmessage.h"
#include "ui_kvxcompanydialog.h"

#include <QLayout>

namespace {

// The texts go into NOT NULL columns of table company; a null text would be
// stored as NULL there.
QString nonNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

KVXCompanyDialog::KVXCompanyDialog(int mode, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , m_ui(new Ui::KVXCompanyDialogClass)
    , m_mode(mode)
{
    m_ui->setupUi(this);

    auto setTitle = [this](const QString &title) {
        setWindowTitle(title);
        setToolTip(title);
    };
    switch (mode) {
    case FirmOnly:
        m_category = 2;
        setTitle(tr("Gewerk / Baufirma anlegen"));
        m_ui->lbl_type->setText(tr("Gewerk:"));
        m_ui->gBx_changeType->hide();
        resize(width(), 125);
        break;
    case PersonOnly:
        m_category = 1;
        setTitle(tr("Am Bau beteiligte Person anlegen"));
        m_ui->lbl_type->setText(tr("Typ:"));
        m_ui->gBx_changeType->hide();
        resize(width(), 125);
        break;
    default:
        setTitle(tr("Am Bau beteiligte Person / Baufirma anlegen"));
        m_ui->rdBt_addPerson->setChecked(false);
        m_ui->rdBt_addCompany->setChecked(true);
        m_ui->lbl_type->setText(tr("Gewerk:"));
        break;
    }
    // The form's own minimum is far below what its rows need, which keeps the
    // layout from guarding it: a dialog opened at the form's size would
    // squeeze the choice of the kind over the fields in some fonts. It opens
    // at least as large as its rows need and is never made smaller.
    ensurePolished();
    // The same holds for the group of the choice, whose own minimum would
    // let its two buttons be drawn into one another.
    if (QLayout *choice = m_ui->gBx_changeType->layout()) {
        choice->activate();
        m_ui->gBx_changeType->setMinimumHeight(
            qMax(m_ui->gBx_changeType->minimumHeight(), choice->totalMinimumSize().height()));
    }
    layout()->activate();
    setMinimumSize(minimumSize().expandedTo(layout()->totalMinimumSize()));
    resize(size().expandedTo(minimumSize()));
    m_ui->le_company->setFocus();
}

void KVXCompanyDialog::setTypedName(const QString &name)
{
    // A firm is known by its company's name, a person by the last name.
    QLineEdit *field = m_mode == FirmOnly ? m_ui->le_company : m_ui->le_name;
    if (m_mode == PersonOrFirm)
        m_ui->rdBt_addPerson->setChecked(true);
    field->setText(name);
    field->deselect();
    field->end(false);
    field->setFocus();
    m_typedField = field;
}

void KVXCompanyDialog::setVisible(bool visible)
{
    // Held from before the dialog shows, so that its first moment counts.
    if (visible && m_typedField && !m_keyHold)
        m_keyHold = std::make_unique<KVXMessage::QuestionDialogHold>(this);
    QDialog::setVisible(visible);
    if (!visible)
        m_keyHold.reset();
    // Showing hands the focus field a focus of Tab, which selects a line's
    // text: the name typed in the picker would go under the next key typed
    // on, where the user goes on after it.
    if (visible && m_typedField) {
        m_typedField->deselect();
        m_typedField->end(false);
    }
}

KVXCompanyDialog::~KVXCompanyDialog()
{
    delete m_ui;
}

QList<QPair<QString, QString>> KVXCompanyDialog::typedFields() const
{
    QList<QPair<QString, QString>> fields;
    const std::pair<const QLabel *, const QLineEdit *> rows[] = {
        { m_ui->lbl_company, m_ui->le_company },
        { m_ui->lbl_name, m_ui->le_name },
        { m_ui->lbl_type, m_ui->le_type },
    };
    for (const auto &[label, field] : rows) {
        const QString text = field->text().trimmed();
        if (!text.isEmpty())
            fields.append({ label->text().remove(QLatin1Char(':')).trimmed(), text });
    }
    return fields;
}

void KVXCompanyDialog::on_pBt_ok_clicked()
{
    m_company = nonNull(m_ui->le_company->text());
    m_name = nonNull(m_ui->le_name->text());
    m_type = nonNull(m_ui->le_type->text());
    if (m_company.isEmpty() && m_name.isEmpty() && m_type.isEmpty())
        reject();
    else
        accept();
}

void KVXCompanyDialog::on_pBt_cancel_clicked()
{
    m_company = QStringLiteral("");
    m_name = QStringLiteral("");
    m_type = QStringLiteral("");
    reject();
}

void KVXCompanyDialog::on_rdBt_addPerson_toggled(bool checked)
{
    if (!checked)
        return;
    m_ui->lbl_type->setText(tr("Typ:"));
    m_category = 1;
}

void KVXCompanyDialog::on_rdBt_addCompany_toggled(bool checked)
{
    if (!checked)
        return;
    m_ui->lbl_type->setText(tr("Gewerk:"));
    m_category = 2;
}
