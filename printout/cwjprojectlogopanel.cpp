/*
 * Edits one project logo in memory and writes it to the document on request. The constructor reads
 * the project row, then the image row it points to; picking or removing a picture changes only the
 * members, and save_logo carries the result into the document. A non-zero image_id means that the
 * picture is the stored one, while old_image_id remembers a stored row that the next save has to
 * delete. The alignment that gets saved is taken from the radio buttons.
 */
#include "printout/cwjprojectlogopanel.h"

#include "core/cwjconfig.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvximagelimit.h"
#include "core/kvxmessage.h"
#include "core/scopedoverridecursor.h"
#include "core/wjhelpers.h"
#include "document/kvxdocument.h"
#include "document/kvxprintoutreader.h"
#include "document/kvxsavepoint.h"
#include "document/kvxsqltablemodel.h"
#include "printout/cwjreaderror.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

CWjProjectLogoPanel::CWjProjectLogoPanel(KVXDocument *document, int logoIndex, QWidget *parent)
    : QWidget(parent)
    , logo_index(logoIndex)
    , m_document(document)
{
    m_scrollArea = new QScrollArea(this);
    QPalette palette = m_scrollArea->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_scrollArea->setPalette(palette);
    m_scrollArea->setBackgroundRole(QPalette::Window);
    m_scrollArea->setAutoFillBackground(true);

    m_appendButton = new QPushButton(tr("Neues Logo einfügen"), this);
    m_deleteButton = new QPushButton(tr("Aktuelles Logo entfernen"), this);
    m_appendButton->setObjectName(QStringLiteral("appendButton"));
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    m_appendButton->setAutoDefault(false);
    m_deleteButton->setAutoDefault(false);
    // The radio buttons share this panel as parent, which makes them exclusive: checking one
    // unchecks the others, and current_align relies on that.
    m_leftButton = new QRadioButton(tr("Links"), this);
    m_centreButton = new QRadioButton(tr("Zentriert"), this);
    m_rightButton = new QRadioButton(tr("Rechts"), this);
    m_leftButton->setObjectName(QStringLiteral("leftButton"));
    m_centreButton->setObjectName(QStringLiteral("centreButton"));
    m_rightButton->setObjectName(QStringLiteral("rightButton"));

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_appendButton);
    buttonRow->addWidget(m_deleteButton);
    auto *alignRow = new QHBoxLayout;
    alignRow->addWidget(new QLabel(tr("Ausrichtung:"), this));
    alignRow->addStretch();
    alignRow->addWidget(m_leftButton);
    alignRow->addStretch();
    alignRow->addWidget(m_centreButton);
    alignRow->addStretch();
    alignRow->addWidget(m_rightButton);
    alignRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_scrollArea);
    layout->addLayout(buttonRow);
    layout->addLayout(alignRow);

    connect(m_appendButton, &QPushButton::clicked, this, &CWjProjectLogoPanel::append_clicked);
    connect(m_deleteButton, &QPushButton::clicked, this, &CWjProjectLogoPanel::delete_clicked);

    // A failed read leaves the picture null and the ids at 0, and show_logo then draws an empty
    // area.
    if (logo_index == 0)
        read_1_image();
    else
        read_2_image();
    show_logo();
}

// Translates the buttons into the stored numbers: 1 is left, 2 centred, 3 right. Left is also the
// answer when no button is checked.
int CWjProjectLogoPanel::current_align() const
{
    if (m_centreButton->isChecked())
        return 2;
    if (m_rightButton->isChecked())
        return 3;
    return 1;
}

void CWjProjectLogoPanel::resizeEvent(QResizeEvent *event)
{
    const KVXScopedBusyRedraw busy(this);
    QWidget::resizeEvent(event);
    show_logo();
}

void CWjProjectLogoPanel::show_logo()
{
    // Repainting is held back while the label is swapped and must be switched on again at the end,
    // or the area would stay frozen.
    m_scrollArea->setUpdatesEnabled(false);
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("logoLabel"));
    if (!picture.isNull()) {
        // Pictures are only ever shrunk, with their proportions kept: in an area of 420 x 320 the
        // limit is 400 x 300, so a picture of 800 x 400 is shown at 400 x 200. The member picture
        // keeps its full size, because that is what gets saved. An area too small to leave a
        // positive limit skips the scaling.
        const QSize limit(m_scrollArea->width() - 20, m_scrollArea->height() - 20);
        QImage shown = picture;
        if ((picture.width() > limit.width() || picture.height() > limit.height())
            && limit.width() > 0 && limit.height() > 0) {
            shown = picture.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        label->setPixmap(QPixmap::fromImage(shown));
    }
    // The scroll area deletes the label it held before. Without a picture the new label is empty,
    // which is how a removed logo disappears from view.
    m_scrollArea->setWidget(label);
    m_scrollArea->setAlignment(Qt::AlignCenter);
    switch (align) {
    case 2:
        m_centreButton->setChecked(true);
        break;
    case 3:
        m_rightButton->setChecked(true);
        break;
    // Also covers 0, the value that goes with having no logo.
    default:
        m_leftButton->setChecked(true);
        break;
    }
    m_scrollArea->setUpdatesEnabled(true);
}

bool CWjProjectLogoPanel::read_1_image()
{
    return read_stored(QStringLiteral("logo_image_id"), QStringLiteral("logo_align"));
}

bool CWjProjectLogoPanel::read_2_image()
{
    return read_stored(QStringLiteral("logo2_image_id"), QStringLiteral("logo2_align"));
}

bool CWjProjectLogoPanel::read_stored(const QString &idColumn, const QString &alignColumn)
{
    KVXPrintRows rows;
    // The error is tested first, so the rows are looked at only after a read that worked.
    if (showReadError(KVXPrintoutReader::projectRows(rows)) || rows.isEmpty())
        return false;
    return read_image(rows.first().value(idColumn).toInt(),
                      rows.first().value(alignColumn).toInt());
}

bool CWjProjectLogoPanel::read_image(int imageId, int alignment)
{
    KVXPrintRows rows;
    if (showReadError(KVXPrintoutReader::imageRows(imageId, rows)) || rows.isEmpty())
        return false;
    // The buffer refers to this array and the reader to the buffer, so both must stay alive until
    // the picture is decoded.
    QByteArray bytes = rows.first().value(QStringLiteral("image")).toByteArray();
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // A stored picture may come from anywhere: its size is checked before
    // decoding would allocate whatever the header claims.
    if (KVXImageLimit::exceeds(reader.size())) {
        KVXMessage::warning(this, tr("Logo bearbeiten"),
                            tr("Das gespeicherte Logo ist mit %1 x %2 Pixeln zu groß und "
                               "wird nicht angezeigt.")
                                .arg(reader.size().width())
                                .arg(reader.size().height()));
        return false;
    }
    QImage image;
    if (!reader.read(&image))
        return false;
    // The members change only once decoding has succeeded; every earlier return leaves them as
    // they were.
    image_id = imageId;
    align = alignment;
    picture = image;
    return true;
}

void CWjProjectLogoPanel::append_clicked()
{
    CWjConfig *config = CWjConfig::instance();
    const QString path = KVXFileDialog::getOpenFileName(
        this, tr("Logo auswählen"), QDir::toNativeSeparators(config->logoDirectory()),
        tr("Bilder (*.png *.jpg  *.jpeg *.bmp *.gif *.tif *.tiff)"), nullptr,
        QFileDialog::Options());
    if (path.isEmpty())
        return;
    // The folder is remembered as soon as a file is chosen, even if the picture is then refused.
    config->setLogoDirectory(QFileInfo(path).absolutePath());
    QImageReader reader(path);
    // The reader takes the size from the header, so an oversized file is turned away before its
    // pixels are decoded.
    if (KVXImageLimit::exceeds(reader.size())) {
        KVXMessage::warning(this, tr("Logo auswählen"),
                            tr("Das Bild ist mit %1 x %2 Pixeln zu groß. Es können Bilder bis "
                               "100 Megapixel eingefügt werden.")
                                .arg(reader.size().width())
                                .arg(reader.size().height()));
        return;
    }
    const QImage image = reader.read();
    if (image.isNull())
        return;
    picture = image;
    // Only a stored row is remembered for deletion. If row 7 is replaced twice before saving, the
    // first pick moves 7 to old_image_id and the second finds image_id at 0 and leaves the 7
    // alone.
    if (image_id != 0)
        old_image_id = image_id;
    image_id = 0;
    // A new picture starts on the left for the first logo and on the right for the second.
    align = logo_index == 0 ? 1 : 3;
    show_logo();
}

void CWjProjectLogoPanel::delete_clicked()
{
    if (picture.isNull())
        return;
    picture = QImage();
    // As with a new picture, the row is only marked here; save_logo deletes it.
    if (image_id != 0)
        old_image_id = image_id;
    image_id = 0;
    align = logo_index == 0 ? 1 : 3;
    show_logo();
}

bool CWjProjectLogoPanel::delete_old_image(int imageId)
{
    // An id of 0 means there is no row to delete, which counts as success so that save_logo goes
    // on.
    if (imageId == 0)
        return true;
    const KVXError deleted = m_document->deleteImage(imageId);
    KVXMessage::showError(this, deleted);
    return deleted.isOk();
}

// The logo goes into the document's image store like a photo: reduced to the
// photo size setting, with the store's thumbnail.
int CWjProjectLogoPanel::append_new_image(const QImage &image)
{
    // Having no picture is a valid result: 0 goes into the project row as "no logo", whereas -1
    // below reports a failure.
    if (image.isNull())
        return 0;
    const KVXResult<int> stored = m_document->createImageFromImage(image, true);
    if (stored.isOk())
        return stored.value();
    // A refused picture is the dialog's to name; a failed write says the driver's words.
    if (stored.error().detail().isEmpty())
        KVXMessage::critical(this, tr("Logo bearbeiten"), stored.error().userText());
    else
        KVXMessage::showError(this, stored.error());
    return -1;
}

bool CWjProjectLogoPanel::update_kvx(int imageId, int alignment)
{
    const KVXError stored = m_document->setProjectLogo(logo_index, imageId, alignment);
    KVXMessage::showError(this, stored);
    return stored.isOk();
}

bool CWjProjectLogoPanel::save_logo()
{
    // The guarded pointer turns null when the document is destroyed, so a panel that outlives it
    // writes nothing.
    if (!m_document || !KVXPrintoutReader::documentIsOpen())
        return false;
    // This logo's writes are undone alone, also inside an open transaction.
    KVXSavepoint savepoint(m_document, QStringLiteral("project_logo"));

    // A logo shown as it was read keeps its stored row: only its alignment
    // can have changed, and storing it again would pile up rows and lose
    // quality with every OK.
    const bool unchanged = image_id != 0 && !picture.isNull();
    // Each step runs only if the one before it worked. Replacing row 7 deletes 7, stores the
    // picture under a new id and writes that id to the project row. Removing it deletes 7 and
    // writes 0 for both id and alignment. An untouched logo has old_image_id 0, so only the
    // project row is written, with the same id.
    bool ok = delete_old_image(old_image_id);
    int newId = image_id;
    if (ok && !unchanged) {
        newId = append_new_image(picture);
        ok = newId >= 0;
    }
    if (ok)
        ok = update_kvx(newId, newId != 0 ? current_align() : 0);

    if (!ok) {
        // The members are not touched on failure, so old_image_id still names the row to delete
        // and another save can repeat the same steps.
        savepoint.rollback();
        return false;
    }
    if (!savepoint.commit())
        return false;
    // Comes after the commit, so that a save that was undone does not mark the document as
    // changed.
    markDocumentModified();
    // The old row is gone now; keeping its id would make the next save delete it again.
    old_image_id = 0;
    image_id = newId;
    align = newId != 0 ? current_align() : 0;
    // The document's cached project row would still show the old logo.
    if (KVXSqlTableModel *project = m_document->modelKvx()) {
        // A model with pending edits is not read again, as that could discard them.
        if (!project->isDirty())
            project->select();
    }
    return true;
}
