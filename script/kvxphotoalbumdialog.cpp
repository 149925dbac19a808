#include "script/kvxphotoalbumdialog.h"

#include "core/scopedoverridecursor.h"
#include "document/kvxdocument.h"
#include "script/kvxscriptenv.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

KVXPhotoAlbumDialog::KVXPhotoAlbumDialog(QWidget *parent, KVXDocument *document)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
    , m_document(document)
{
    setWindowTitle(tr("Fotoalbum öffnen"));

    m_layout = new QComboBox;
    m_layout->addItem(tr("Foto-Tabelle mit Texten"));
    m_layout->addItem(tr("Foto-Spalte mit Texten"));
    m_layout->addItem(tr("Foto-Spalte nur mit Foto-Kommentaren"));
    m_layout->addItem(tr("Eigenes Layout wählen"));
    QSizePolicy policy = m_layout->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    m_layout->setSizePolicy(policy);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(4, 20, 4, 10);
    row->addWidget(new QLabel(tr("Fotoalbum-Layout:")));
    row->addWidget(m_layout);
    row->addStretch();

    auto *column = new QVBoxLayout;
    column->addWidget(new QLabel);
    column->addWidget(new QLabel(tr("Wählen Sie das Layout des Fotoalbums:")));
    column->addLayout(row);
    column->addStretch();

    auto *ok = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-ok.png")), tr("OK"));
    auto *cancel = new QPushButton(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-cancel.png")),
        tr("Abbrechen"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *top = new QHBoxLayout;
    top->addLayout(column);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &KVXPhotoAlbumDialog::ok_clicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void KVXPhotoAlbumDialog::ok_clicked()
{
    if (m_document && m_document->state_valid()) {
        const int layout = m_layout->currentIndex();
        KVXScriptEnv env;
        connect(&env, &KVXScriptEnv::scriptErrorOccured, this,
                &KVXPhotoAlbumDialog::scriptErrorOccured);
        ScopedOverrideCursor wait(Qt::WaitCursor);
        env.runPhotoAlbum(m_document, layout);
    }
    accept();
}

void KVXPhotoAlbumDialog::scriptErrorOccured(const QString &file, int linenumber,
                                             const QString &message)
{
    KVXScriptEnv::showScriptError(this, file, linenumber, message);
}
