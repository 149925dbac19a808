#include "app/kvxlanguagewidget.h"

#include "core/kvxlanguage.h"
#include "core/kvxmessage.h"
#include "core/kvxsettingsstore.h"
#include "core/wjconstants.h"
#include "ui_kvxlanguagewidget.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QSettings>

KVXLanguageWidget::KVXLanguageWidget(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , m_ui(new Ui::KVXLanguageWidgetClass)
{
    m_ui->setupUi(this);
    actionLoad();
    connect(this, &QDialog::accepted, this, &KVXLanguageWidget::actionSave);
    connect(this, &QDialog::rejected, this, &KVXLanguageWidget::actionLoad);
}

KVXLanguageWidget::~KVXLanguageWidget()
{
    delete m_ui;
}

QList<QPair<QRadioButton *, int>> KVXLanguageWidget::buttonCodes() const
{
    return { { m_ui->radioButtonLangGerman, 42 },     { m_ui->radioButtonLangSpanish, 111 },
             { m_ui->radioButtonLangEnglish, 31 },    { m_ui->radioButtonLangEnglishUS, 51 },
             { m_ui->radioButtonLangGriechisch, 43 }, { m_ui->radioButtonLangFinnish, 36 },
             { m_ui->radioButtonLangGerman_2, 53 },   { m_ui->radioButtonLangSpanish_2, 54 },
             { m_ui->radioButtonLangEnglish_2, 55 },  { m_ui->radioButtonLangEnglishUS_2, 96 },
             { m_ui->radioButtonLangRumaenisch, 95 } };
}

int KVXLanguageWidget::selectedCode() const
{
    for (const auto &entry : buttonCodes()) {
        if (entry.first->isChecked())
            return entry.second;
    }
    return -1;
}

bool KVXLanguageWidget::selectCode(int code)
{
    for (const auto &entry : buttonCodes()) {
        if (entry.second == code) {
            entry.first->setChecked(true);
            return true;
        }
    }
    return false;
}

void KVXLanguageWidget::actionLoad()
{
    m_loadedCode = KVXLanguage::chosenLanguage(QSettings());
    if (selectCode(m_loadedCode))
        return;
    // Nothing stored that the dialog offers: no button shows as chosen, not
    // even one left checked by an earlier choice.
    for (const auto &entry : buttonCodes()) {
        entry.first->setAutoExclusive(false);
        entry.first->setChecked(false);
        entry.first->setAutoExclusive(true);
    }
}

void KVXLanguageWidget::actionSave()
{
    const int code = selectedCode();
    if (code < 0)
        return;
    QSettings settings;
    const QVariant before = settings.value(WjKey::Language);
    settings.setValue(WjKey::Language, code);
    m_storeProblem = KVXSettingsStore::storeProblem(settings);
    m_savedCode = code;
    if (m_storeProblem.isEmpty())
        return;
    // The unstored choice would stay in the process's view of the settings:
    // reopened, the dialog would show it as chosen, and choosing it again
    // would look like no change. The program goes on in the stored language,
    // and the dialog shows that one.
    if (before.isValid())
        settings.setValue(WjKey::Language, before);
    else
        settings.remove(WjKey::Language);
    actionLoad();
}

void KVXLanguageWidget::on_pushButtonOk_clicked()
{
    accept();
    if (m_savedCode < 0 || m_savedCode == m_loadedCode)
        return;
    // A restart would come up in the old language as if the choice had
    // worked.
    if (!m_storeProblem.isEmpty()) {
        KVXMessage::warning(parentWidget(), tr("Sprachauswahl"), m_storeProblem);
        return;
    }
    if (!m_documentPath || !m_closeDocument)
        return;

    if (!askForRestart()) {
        actionLoad();
        return;
    }

    // Taken before the save question: a new document saved for the first time
    // there is not reopened.
    QSettings().setValue(WjKey::ReopenFilename, m_documentPath());
    if (m_closeDocument())
        QCoreApplication::exit(RestartCode);
}

void KVXLanguageWidget::on_pushButtonCancel_clicked()
{
    reject();
}

bool KVXLanguageWidget::askForRestart()
{
    KVXMessage::Request request;
    request.icon = QMessageBox::Question;
    request.title = tr("Sprache wurde geändert");
    request.text = tr("Soll das Programm jetzt neu gestartet werden?");
    request.informativeText = tr("(Die neue Spracheinstellung erfordert einen Programm-Neustart)");
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.buttonTexts.insert(QMessageBox::Yes, tr("Jetzt neu starten"));
    request.buttonTexts.insert(QMessageBox::No, tr("Später neu starten"));
    return KVXMessage::show(nullptr, request) == QMessageBox::Yes;
}
