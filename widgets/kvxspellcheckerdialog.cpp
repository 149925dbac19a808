/*
 * Puts one rejected word before the user and returns the choice as an action code. checkWord fills
 * the widgets, presets the result and blocks in a modal loop; each decision button's slot ends
 * that loop through finish, which stores its code. The same object serves word after word, and the
 * caller reads replacement() after a replace answer, while the line still holds what was chosen or
 * typed. The window position is kept in QSettings between calls.
 */
#include "widgets/kvxspellcheckerdialog.h"

#include "core/wjconstants.h"
#include "ui_kvxspellcheckerdialog.h"
#include "widgets/kvxspellchecker.h"

#include <QPointer>
#include <QSettings>

namespace {
const QString KeyX = WjKey::SpellCheckerDialogX;
const QString KeyY = WjKey::SpellCheckerDialogY;
} // namespace

KVXSpellCheckerDialog::KVXSpellCheckerDialog(KVXSpellChecker *checker, QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::KVXSpellCheckerDialog)
    , m_checker(checker)
{
    m_ui->setupUi(this);
    connect(m_ui->listWidget, &QListWidget::currentTextChanged, m_ui->ledtReplaceWith,
            &QLineEdit::setText);
    connect(m_ui->btnAdd2Dictionary, &QPushButton::clicked, this,
            &KVXSpellCheckerDialog::add2Dictionary);
    connect(m_ui->btnReplaceOnce, &QPushButton::clicked, this, &KVXSpellCheckerDialog::replaceOnce);
    connect(m_ui->btnReplaceAll, &QPushButton::clicked, this, &KVXSpellCheckerDialog::replaceAll);
    connect(m_ui->btnIgnoreOnce, &QPushButton::clicked, this, &KVXSpellCheckerDialog::ignoreOnce);
    connect(m_ui->btnIgnoreAll, &QPushButton::clicked, this, &KVXSpellCheckerDialog::ignoreAll);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

KVXSpellCheckerDialog::~KVXSpellCheckerDialog()
{
    delete m_ui;
}

QString KVXSpellCheckerDialog::replacement() const
{
    return m_ui->ledtReplaceWith->text();
}

KVXSpellCheckerDialog::SpellCheckAction KVXSpellCheckerDialog::checkWord(const QString &word)
{
    m_word = word;
    m_ui->lblUnknownWord->setText(QStringLiteral("<b>%1</b>").arg(word.toHtmlEscaped()));
    m_ui->ledtReplaceWith->clear();

    m_ui->listWidget->clear();
    if (m_checker)
        m_ui->listWidget->addItems(m_checker->suggest(word));
    // Selecting the first row fires currentTextChanged, which copies the best suggestion into the
    // replacement line. With no suggestions nothing is selected and the line stays empty from the
    // clear above.
    if (m_ui->listWidget->count() > 0)
        m_ui->listWidget->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);

    // Cancel, Escape and closing the window never pass through finish, so they return this preset.
    // Without it they would repeat the answer given for the previous word.
    m_result = AbortCheck;
    {
        QSettings settings;
        move(settings.value(KeyX, 200).toInt(), settings.value(KeyY, 0).toInt());
    }
    // The dialog belongs to the field it checks: a cell editor's dialog goes
    // with the editor, should the edit end while it is up.
    const QPointer<KVXSpellCheckerDialog> alive(this);
    exec();
    if (!alive)
        return AbortCheck;
    QSettings settings;
    settings.setValue(KeyX, pos().x());
    settings.setValue(KeyY, pos().y());
    return m_result;
}

void KVXSpellCheckerDialog::finish(SpellCheckAction action)
{
    m_result = action;
    accept();
}

void KVXSpellCheckerDialog::ignoreOnce()
{
    finish(IgnoreOnce);
}

void KVXSpellCheckerDialog::ignoreAll()
{
    // The walk does nothing of its own for this answer, so the checker has to be told here, before
    // the dialog closes and the next word is looked up.
    if (m_checker)
        m_checker->ignoreWord(m_word);
    finish(IgnoreAll);
}

void KVXSpellCheckerDialog::replaceOnce()
{
    finish(ReplaceOnce);
}

void KVXSpellCheckerDialog::replaceAll()
{
    finish(ReplaceAll);
}

void KVXSpellCheckerDialog::add2Dictionary()
{
    // A dictionary that cannot be written is said over this dialog, and the
    // dialog stays on the word: it may still be changed or ignored.
    if (m_checker && !m_checker->addToUserDictionary(m_word, this))
        return;
    finish(AddToDict);
}
