/*
 * Takes a print job from choosing its device to placing its finished output. Set-up creates the
 * printer, picks resolution and target by mode and turns the configured margins into pixels;
 * layout then measures headlines, logos, title and footers once and leaves the remaining height to
 * the body. The drawing methods read those measurements from the members, so they need a layout
 * made for the same device. Preview paints on one image that is saved and blanked at each page
 * change, while printer and PDF jobs paint on the QPrinter. At the end, the flag set by ending the
 * painter decides whether the output is kept, shown or dropped.
 */
#include "printout/cwjprintout.h"

#include "core/cwjconfig.h"
#include "core/cwjsettings.h"
#include "core/kvxfiledialog.h"
#include "core/kvximagelimit.h"
#include "core/kvxmessage.h"
#include "core/kvxopenpdf.h"
#include "core/kvxprintdialogseam.h"
#include "core/kvxquantitytext.h"
#include "core/kvxtempdir.h"
#include "core/wjconstants.h"
#include "core/wjhelpers.h"
#include "document/kvxprintoutreader.h"
#include "platform/kvxfileplacing.h"
#include "printout/cwjprintpreview.h"
#include "printout/cwjreaderror.h"
#include "printout/cwjtexts.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QLocale>
#include <QPainter>
#include <QPrinter>

#include <cmath>

// TextSingleLine treats line breaks as blanks, so a text measured or drawn with these flags is one
// line high whatever it contains.
const int CWjPrintout::LineFlags = Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine;
const int CWjPrintout::HeadlineFlags
    = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextWordWrap;

namespace {
// The inches in one millimetre: times a resolution in dpi it gives pixels per millimetre, about
// 11.8 at 300 dpi and 5.9 at 150.
const double MillimetresPerInch = 0.03937007874015748;
// Turns dpi into the dots per metre QImage stores: 150 dpi become 5905.
const double InchesPerMetre = 39.37007874015748;
// Space between the header band and the body, and between body and footer.
const int BandGap = 40;
const int CreditTextIndex = 38;
const int PageTextIndex = 40;
const int SignatureTextIndex = 44;
// A headline wraps onto as many lines as a sixth of the page holds, so that
// the body keeps most of the page; a footer text onto three.
const int HeadlinePageShare = 6;
const int FooterTextLines = 3;

// An unknown kind gives an empty key, which setup_pdf takes to mean that the folder comes from the
// file name and that the user's choice is not stored.
QString pdfFolderKey(int folderKind)
{
    switch (folderKind) {
    case PdfFolderCompanyList:
        return QStringLiteral("stdCompanyListPDFDir");
    case PdfFolderLists:
        return QStringLiteral("stdDeficiencyListPDFDir");
    case PdfFolderEntries:
        return QStringLiteral("stdEntryPDFDir");
    default:
        return QString();
    }
}

// The start folder joined with the file-name part of fileName.
QString proposedPath(const QString &folder, const QString &fileName)
{
    // Any folder inside fileName is dropped: "D:/old/list.pdf" proposed in "C:/out" becomes
    // "C:/out/list.pdf", written with the platform's separators.
    QString path = folder;
    const QString name = QFileInfo(fileName).fileName();
    if (!name.isEmpty()) {
        // Both separators are tested, so that a folder already ending in one, such as a drive
        // root, does not get a second.
        if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QDir::separator()))
            path += QLatin1Char('/');
        path += name;
    }
    return QDir::toNativeSeparators(path);
}

// The empty result tells the callers that no folder was given, so that they can fall back to
// another.
QString absoluteFolder(const QString &fileName)
{
    return fileName.isEmpty() ? QString() : QFileInfo(fileName).absolutePath();
}

} // namespace

// The fonts and the PDF folder are copied from the configuration here, so later changes to the
// configuration do not reach a printout that already exists.
CWjPrintout::CWjPrintout(QObject *parent, const QString &title)
    : QObject(parent)
    , title(title)
{
    CWjConfig *config = CWjConfig::instance();
    contents_font = config->contentsFont();
    title_font = config->titleFont();
    header_font = config->headerFont();
    footer_font = config->footerFont();
    small_footer_font = config->smallFooterFont();
    pdf_directory = config->pdfDirectory();
    for (int i = 0; i < 3; ++i) {
        // read_page_info assigns entries 0 to 2 by index, so they have to exist before it runs;
        // without a project row they stay empty.
        headlines << CWjHeadlineCell();
        footers << QString();
    }
    read_page_info();
}

// Stores the folder of the last PDF target for the next printout. A job abandoned midway still has
// its printer here, and end_print then closes it and drops whatever was not painted to the end.
CWjPrintout::~CWjPrintout()
{
    CWjConfig *config = CWjConfig::instance();
    config->setPdfDirectory(pdf_directory);
    config->writeSettings();
    if (printer)
        end_print();
}

bool CWjPrintout::begin_print(CWjPrintoutMode newMode, const QString &fileName, bool ask)
{
    // The mode comes first because setup_output branches on it. After a false result the caller
    // must not paint; the printer stays allocated until end_print, the destructor or another
    // create_printer.
    set_mode(newMode);
    if (!create_printer())
        return false;
    return setup_output(fileName, ask);
}

bool CWjPrintout::create_printer()
{
    delete printer;
    printer = new QPrinter(QPrinter::PrinterResolution);
    printer->setColorMode(QPrinter::Color);
    printer->setPageSize(QPageSize(QPageSize::A4));
    // Both flags start afresh with the printer, so that the success of an earlier job on this
    // object cannot make a failed one count as complete.
    m_painted = false;
    m_outputWritten = false;
    return true;
}

bool CWjPrintout::setup_output(const QString &fileName, bool ask)
{
    if (!printer)
        return false;
    switch (mode) {
    case PrintoutPrinter:
        printer->setResolution(300);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setOutputFormat(QPrinter::NativeFormat);
        // Made anew for each printer job; end_print later finishes it with the outcome of the
        // painting.
        m_printFile = std::make_unique<KVXPrintDialogSeam::PrintFile>();
        if (!KVXPrintDialogSeam::exec(printer, nullptr, *m_printFile))
            return false;
        // Measured after the dialog, which is handed the printer and may change its paper or
        // resolution; margins taken before it could belong to another page.
        calc_page_margins();
        return true;
    case PrintoutPdf: {
        // The folder of the given file name wins over the remembered one, which serves for bare or
        // missing names only when no folder results.
        QString folder = absoluteFolder(fileName);
        if (folder.isEmpty())
            folder = pdf_directory;
        const QString start = proposedPath(folder, fileName);
        QString path;
        if (ask) {
            path = KVXFileDialog::getSaveFileName(nullptr, tr("Speichern als PDF-Dokument"), start,
                                                  tr("Pdf files (*.pdf)"), QStringLiteral("pdf"),
                                                  QFileDialog::Options());
            open_pdf_after = true;
        } else {
            open_pdf_after = false;
            // Without a dialog the file name itself is the target; an empty one makes
            // finish_pdf_setup return false without a message.
            path = fileName.isEmpty() ? QString() : QFileInfo(fileName).absoluteFilePath();
        }
        return finish_pdf_setup(path);
    }
    case PrintoutPreview: {
        printer->setResolution(150);
        // Kept for save_preview_page, which puts back the border between the printable page and
        // the paper edge.
        paper_rect = printer->paperRect(QPrinter::DevicePixel).toRect();
        preview_files.clear();
        const QSize size = printer->pageRect(QPrinter::DevicePixel).toRect().size();
        preview_page = QImage(size, QImage::Format_RGB32);
        // QPainter sizes point fonts by the resolution of its device. With the image set to the
        // printer's dpi, text keeps its proportion to margins and logos, which are counted in
        // printer pixels.
        preview_page.setDotsPerMeterX(int(printer->logicalDpiX() * InchesPerMetre));
        preview_page.setDotsPerMeterY(int(printer->logicalDpiY() * InchesPerMetre));
        // A QImage created from a size holds undefined pixels until it is filled.
        preview_page.fill(qRgb(255, 255, 255));
        calc_page_margins();
        return true;
    }
    // A mode that was never set is still -1 and ends here.
    default:
        return false;
    }
}

// Works like the PDF branch of setup_output, but with a start folder stored per folder kind. It
// does not touch the mode: create_printer and set_mode(PrintoutPdf) have to come first, since
// end_print commits the PDF only in that mode.
bool CWjPrintout::setup_pdf(const QString &fileName, bool ask, int folderKind)
{
    if (!printer)
        return false;
    const QString key = pdfFolderKey(folderKind);
    CWjSettings settings;
    settings.beginGroup(QStringLiteral("PDFExport"));
    // With a known kind the stored folder wins, then the user's documents folder; the folder of
    // fileName is used for an unknown kind or when the setting is empty.
    QString folder = key.isEmpty() ? absoluteFolder(fileName)
                                   : settings.value(key, userDocumentsFolder()).toString();
    if (folder.isEmpty())
        folder = absoluteFolder(fileName);
    const QString start = proposedPath(folder, fileName);
    QString path;
    if (ask) {
        path = KVXFileDialog::getSaveFileName(nullptr, tr("Speichern als PDF-Dokument"), start,
                                              tr("Pdf files (*.pdf)"), QStringLiteral("pdf"),
                                              QFileDialog::Options());
        open_pdf_after = true;
        // A cancelled dialog leaves the stored folder unchanged.
        if (!path.isEmpty() && !key.isEmpty())
            settings.setValue(key, QFileInfo(path).absolutePath());
    } else {
        open_pdf_after = false;
        path = fileName.isEmpty() ? QString() : QFileInfo(fileName).absoluteFilePath();
    }
    settings.endGroup();
    return finish_pdf_setup(path);
}

// Only the part after the last dot counts: "list.PDF" stays as it is, while "list.v2" becomes
// "list.v2.pdf".
QString CWjPrintout::pdf_path(const QString &path)
{
    if (QFileInfo(path).suffix().toLower() == QLatin1String("pdf"))
        return path;
    return path + QStringLiteral(".pdf");
}

bool CWjPrintout::finish_pdf_setup(const QString &chosenPath)
{
    if (chosenPath.isEmpty())
        return false;
    // The suffix is added before the file is opened, so the partial file, the messages and the
    // opening of the result all refer to the same final name.
    const QString path = QFileInfo(pdf_path(chosenPath)).absoluteFilePath();
    const QFileInfo target(path);

    // The existing file stays until the new one is complete.
    discard_partial_output();
    m_pdfFile = std::make_unique<KVXFilePlacing::SaveFile>(path);
    // Opening the file now reports an unwritable target before any page is painted.
    if (!m_pdfFile->open()) {
        m_pdfFile.reset();
        KVXMessage::critical(nullptr, tr("Fehler"),
                             tr("Die Datei\n%1\nkann nicht geschrieben werden.")
                                 .arg(QDir::toNativeSeparators(path)));
        return false;
    }

    // Set only once the target could be opened, so a folder that failed is not remembered by the
    // destructor.
    pdf_directory = target.absolutePath();
    output_file = path;
    printer->setOutputFormat(QPrinter::PdfFormat);
    // The printer writes to the partial file; output_file names the target that end_print commits
    // it to.
    printer->setOutputFileName(m_pdfFile->partPath());
    // The resolution has to be set before calc_page_margins, which converts millimetres with it.
    printer->setResolution(150);
    printer->setPageSize(QPageSize(QPageSize::A4));
    calc_page_margins();
    return true;
}

void CWjPrintout::discard_partial_output()
{
    m_pdfFile.reset();
}

// Converts the configured margins, millimetres from the paper edge, into pixels from the edge of
// the printable page, where painting starts. The unprintable border is taken off first: a 20 mm
// margin with a 5 mm border leaves 15 mm, 177 pixels at 300 dpi. A margin smaller than the border
// becomes 0.
int CWjPrintout::calc_page_margins()
{
    if (!printer)
        return 0;
    const QRectF page = printer->pageRect(QPrinter::DevicePixel);
    const QRectF paper = printer->paperRect(QPrinter::DevicePixel);
    // The border is taken to be equal on opposite sides, so each side gets half the difference
    // between paper and page.
    const double offX = qMax(0.0, paper.width() - page.width()) / 2;
    const double offY = qMax(0.0, paper.height() - page.height()) / 2;
    const double pxX = printer->logicalDpiX() * MillimetresPerInch;
    const double pxY = printer->logicalDpiY() * MillimetresPerInch;
    const CWjConfig *config = CWjConfig::instance();
    const double left = qMax(0.0, config->leftMargin() - offX / pxX);
    const double right = qMax(0.0, config->rightMargin() - offX / pxX);
    const double top = qMax(0.0, config->topMargin() - offY / pxY);
    const double bottom = qMax(0.0, config->bottomMargin() - offY / pxY);
    left_margin = int(left * pxX);
    right_margin = int(right * pxX);
    top_margin = int(top * pxY);
    bottom_margin = int(bottom * pxY);
    // Logos may be 25 mm high, which is 295 pixels at 300 dpi and 147 at 150.
    max_logo_height = int(pxY * 25);
    return max_logo_height;
}

QPaintDevice *CWjPrintout::paint_device()
{
    // A null canvas gives no device, which begin_painter reports like a device that cannot be
    // opened.
    if (mode == PrintoutPreview)
        return preview_page.isNull() ? nullptr : &preview_page;
    return printer;
}

bool CWjPrintout::begin_painter(QPainter &painter)
{
    QPaintDevice *device = paint_device();
    if (!device || !painter.begin(device)) {
        // For a PDF the message names the target the user knows, not the partial file being
        // written.
        const QString where
            = mode == PrintoutPdf ? QDir::toNativeSeparators(output_file) : tr("Drucker");
        KVXMessage::critical(nullptr, tr("Fehler"),
                             tr("Die Ausgabe auf\n%1\nkann nicht geschrieben werden.").arg(where));
        return false;
    }
    // Hints and pen are set after begin, because begin resets the painter's state.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QPen pen = painter.pen();
    pen.setColor(Qt::black);
    pen.setWidth(2);
    painter.setPen(pen);
    return true;
}

bool CWjPrintout::end_painter(QPainter &painter)
{
    // A painter that was never active or failed to end leaves the flag false, and end_print then
    // keeps nothing of the job.
    m_painted = painter.isActive() && painter.end();
    return m_painted;
}

// The painter must have been ended before this, as the device it paints on is deleted here. A
// second call finds no printer and does nothing, so the destructor may follow a normal end.
void CWjPrintout::end_print()
{
    if (!printer)
        return;
    // Deleting the printer finishes the PDF file.
    delete printer;
    printer = nullptr;
    // The busy state ends before a message, the preview dialog or the opened PDF can appear.
    m_busy.reset();

    if (mode == PrintoutPdf && m_pdfFile) {
        bool written = false;
        // An unpainted job skips both the commit and the message: the failure was reported
        // elsewhere or the job was abandoned.
        if (m_painted) {
            // The old file is replaced in one step: never a moment without
            // either version.
            written = QFileInfo(m_pdfFile->partPath()).size() > 0 && m_pdfFile->commit();
            if (!written)
                KVXMessage::critical(nullptr, tr("Fehler"),
                                     tr("Die Datei\n%1\nkonnte nicht geschrieben werden.")
                                         .arg(QDir::toNativeSeparators(output_file)));
        }
        discard_partial_output();
        m_outputWritten = written;
        if (written && open_pdf_after && !output_file.isEmpty())
            KVXOpenPdf::open(output_file);
        return;
    }

    if (mode == PrintoutPreview) {
        m_outputWritten = m_painted;
        if (!m_painted) {
            preview_files.clear();
            return;
        }
        // new_page saves a page when the next one begins, so the last page is still unsaved here.
        // With three pages two files exist and the third is written now; the comparison prevents
        // saving it twice.
        if (preview_files.size() < page_count)
            save_preview_page();
        {
            // The block destroys the dialog before the list of its files is cleared.
            CWjPrintPreview preview(QApplication::activeWindow(), preview_files);
            preview.exec();
        }
        preview_files.clear();
        return;
    }
    // A file the print dialog chose gets its name now that the printer
    // closed it.
    m_outputWritten = m_painted;
    if (m_printFile) {
        // finish stands first in the condition so that it runs for a failed job too and learns of
        // the failure.
        m_outputWritten = m_printFile->finish(m_painted) && m_painted;
        m_printFile.reset();
    }
}

void CWjPrintout::prepare(QPainter *painter)
{
    // Laying out again within one job keeps the busy state already shown.
    if (!m_busy)
        m_busy = std::make_unique<KVXMessage::Busy>(nullptr);
    layout_page(painter);
}

// The preview canvas was created in the size of the printable page, so the same layout arithmetic
// holds in every mode. Without a printer the size is invalid.
QSize CWjPrintout::page_size() const
{
    if (mode == PrintoutPreview)
        return preview_page.size();
    if (!printer)
        return QSize();
    return printer->pageRect(QPrinter::DevicePixel).toRect().size();
}

// Splits the page from top to bottom into margin, headlines, logos, title gap, title, band gap,
// body, band gap, footer texts, footer line and margin. Margins must be known before, and
// usable_width comes first because the text bands and logos are fitted to it.
void CWjPrintout::layout_page(QPainter *painter)
{
    const QSize page = page_size();
    usable_width = page.width() - left_margin - right_margin;
    headline_height = layout_headlines(painter, header_font, headlines);

    for (QImage *image : { &logo, &logo2 }) {
        if (image->isNull() || usable_width <= 0 || max_logo_height <= 0)
            continue;
        // Logos are only ever shrunk, within both limits: 2000 x 500 pixels with 1000 usable and
        // 147 high become 588 x 147. The member itself is replaced, so a second layout finds it
        // fitting.
        if (image->height() > max_logo_height || image->width() > usable_width)
            *image = image->scaled(usable_width, max_logo_height, Qt::KeepAspectRatio,
                                   Qt::SmoothTransformation);
    }
    // Runs after each logo fits by itself and before logo_height is taken, since it may make both
    // lower.
    fit_logos_side_by_side();
    logo_height = qMax(logo.isNull() ? 0 : logo.height(), logo2.isNull() ? 0 : logo2.height());

    painter->save();
    if (title.isEmpty()) {
        title_gap = title_height = 0;
    } else {
        painter->setFont(title_font);
        // The gap above the title is as high as the title line, so a title costs the body two
        // lines; without one both vanish.
        title_gap = title_height = single_line_rect(painter, Wj::LineHeightSample).height();
    }
    painter->setFont(footer_font);
    // The sample text reserves one line even when all footer texts are empty; taller wrapped texts
    // then raise the height.
    footer_height = single_line_rect(painter, Wj::LineHeightSample).height();
    m_footerCells = band_cells(painter, footers, FooterTextLines);
    for (const CWjHeadlineCell &cell : qAsConst(m_footerCells))
        footer_height = qMax(footer_height, cell.height);
    painter->setFont(small_footer_font);
    small_footer_height = single_line_rect(painter, Wj::LineHeightSample).height();
    // The signature labels wrap rather than lose their words; the page
    // number is measured at its widest, so each page's line needs no more.
    for (const CWjHeadlineCell &cell :
         band_cells(painter, footer_line_texts(9999, 9999), FooterTextLines))
        small_footer_height = qMax(small_footer_height, cell.height);
    painter->restore();

    const int headerBand = headline_height + logo_height + title_gap + title_height + BandGap;
    const int footerBand = footer_height + small_footer_height + BandGap;
    // With a page of 1700, margins of 60, headlines 40, logos 100, title and gap 30 each, footers
    // 25 and 20, the bands take 240 and 85. The body is then 1255 high, from 299 to 1553,
    // body_bottom being the last row inside it.
    body_height = page.height() - headerBand - footerBand - top_margin - bottom_margin;
    body_top = top_margin + headerBand - 1;
    body_bottom = body_top + body_height - 1;
}

// Returns the height of the tallest cell, or 0 when all three are empty. It relies on usable_width
// and left_margin, which band_cells uses to wrap and place the texts.
int CWjPrintout::layout_headlines(QPainter *painter, const QFont &font,
                                  QList<CWjHeadlineCell> &cells)
{
    while (cells.size() < 3)
        cells << CWjHeadlineCell();
    painter->save();
    painter->setFont(font);
    // Measured on the painter's device, so that the height fits its resolution; at least 1,
    // because it is a divisor below.
    const int lineHeight = qMax(1, QFontMetrics(font, painter->device()).height());
    // A page 1700 high and lines of 20 allow 283 / 20, that is 14 lines.
    const int maxLines = page_size().height() / HeadlinePageShare / lineHeight;
    const QList<CWjHeadlineCell> laidOut
        = band_cells(painter, { cells.at(0).text, cells.at(1).text, cells.at(2).text }, maxLines);
    painter->restore();
    int height = 0;
    for (int i = 0; i < 3; ++i) {
        if (cells.at(i).text.isEmpty())
            continue;
        cells[i] = laidOut.at(i);
        height = qMax(height, cells.at(i).height);
    }
    return height;
}

// The painter must already carry the band's font. The three texts are handed over together, so
// that one band decides the place of each.
QList<CWjHeadlineCell> CWjPrintout::band_cells(QPainter *painter, const QStringList &texts,
                                               int maxLines)
{
    const print::helper::TextBand band(texts, painter->font(), painter->device(), usable_width,
                                       maxLines);
    QList<CWjHeadlineCell> cells;
    for (int i = 0; i < 3; ++i) {
        CWjHeadlineCell cell;
        cell.text = texts.value(i);
        if (!cell.text.isEmpty()) {
            cell.lines = band.lines(i);
            cell.width = cell.layout_width = cell.lines.width();
            cell.height = cell.lines.height();
            // The band counts from its own left edge, so the page margin is added here.
            cell.x = left_margin + band.textX(i);
        }
        cells << cell;
    }
    return cells;
}

// Needs the measurements of layout_page. Each part drawn replaces the clip with its own box, so a
// body that sets no clip of its own has to call clip_to_page first.
void CWjPrintout::print_header(QPainter *painter)
{
    print_headlines(painter);
    print_logo(painter, logo, logo_align);
    print_logo(painter, logo2, logo2_align);
    print_title(painter);
}

void CWjPrintout::print_headlines(QPainter *painter)
{
    print_headline_cells(painter, header_font, headlines, top_margin);
}

void CWjPrintout::print_headline_cells(QPainter *painter, const QFont &font,
                                       const QList<CWjHeadlineCell> &cells, int y)
{
    painter->setFont(font);
    draw_band(painter, cells, y, 0);
}

void CWjPrintout::draw_band(QPainter *painter, const QList<CWjHeadlineCell> &cells, int y,
                            int bottom)
{
    // Half the width of an X is added to the right of the clip, so that a last letter leaning out
    // of its measured box is not cut.
    const int halfX = single_line_rect(painter, QStringLiteral("X")).width() / 2;
    for (const CWjHeadlineCell &cell : cells) {
        if (cell.text.isEmpty())
            continue;
        // With y 1500 and bottom 60, a cell 20 high starts at 1540 and ends level with a cell
        // filling the band.
        const int top = bottom > 0 ? y + bottom - cell.height : y;
        const QRect box(cell.x, top, cell.width, cell.height);
        // The clip is replaced, not intersected: cells lie beside each other, and an intersection
        // with the previous one would hide the text.
        painter->setClipRect(box.adjusted(0, 0, halfX, 0), Qt::ReplaceClip);
        cell.lines.draw(painter, box, Qt::AlignLeft);
    }
}

void CWjPrintout::fit_logos_side_by_side()
{
    if (logo.isNull() || logo2.isNull() || usable_width <= 0)
        return;
    const int a1 = logo_align;
    const int a2 = logo2_align;
    // Places outside 1 to 3 are not drawn by print_logo, and two logos in the same place cannot be
    // fitted side by side.
    if (a1 < 1 || a1 > 3 || a2 < 1 || a2 > 3 || a1 == a2)
        return;
    // What the two need side by side: a left and a right logo their widths
    // together; a centred one beside another twice the other's width, so
    // that it stays centred.
    const int w1 = logo.width();
    const int w2 = logo2.width();
    const int gap = usable_width / 100;
    qint64 needed = 0;
    // A left logo of 700 and a right one of 500 in 1000 need 1200 but have 990, so the factor
    // 0.825 makes them 577 and 412.
    qint64 room = usable_width - gap;
    if (a1 != 2 && a2 != 2) {
        needed = qint64(w1) + w2;
    } else {
        const int beside = a1 == 2 ? w2 : w1;
        const int centred = a1 == 2 ? w1 : w2;
        // A left logo of 300 beside a centred one of 500 needs 2 * 300 + 500 = 1100. With a gap on
        // both sides there is room for 980, and they become 267 and 445 wide.
        needed = 2 * qint64(beside) + centred;
        room = usable_width - 2 * gap;
    }
    if (needed <= room || room <= 0)
        return;
    // Both shrink alike, keeping their proportions.
    const double factor = double(room) / double(needed);
    for (QImage *image : { &logo, &logo2 }) {
        // Rounding down keeps the sum within the room; the minimum of 1 keeps a very thin logo
        // from becoming a null image.
        const int width = qMax(1, int(image->width() * factor));
        const int height = qMax(1, int(image->height() * factor));
        *image = image->scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
}

// Both logos hang from the line below the headlines, at the left (1), centre (2) or right (3);
// another value draws nothing.
void CWjPrintout::print_logo(QPainter *painter, const QImage &image, int align)
{
    if (image.isNull())
        return;
    int x = 0;
    switch (align) {
    case 1:
        x = left_margin;
        break;
    case 2:
        // Centred between the margins, not on the paper: 200 wide in 1000 usable with a left
        // margin of 60 starts at 460.
        x = (usable_width - image.width()) / 2 + left_margin;
        break;
    case 3:
        x = left_margin + usable_width - image.width();
        break;
    default:
        return;
    }
    const QRect box(x, top_margin + headline_height, image.width(), image.height());
    painter->setClipRect(box, Qt::ReplaceClip);
    painter->drawImage(box, image);
}

void CWjPrintout::print_title(QPainter *painter)
{
    if (title.isEmpty())
        return;
    painter->setFont(title_font);
    // The title band is one line high: a title wider than the page is cut.
    const QString shown = elided_line(painter, title, usable_width);
    // The box is as wide as the shortened title and starts below the empty gap that layout_page
    // reserved.
    const QRect box(left_margin, top_margin + headline_height + logo_height + title_gap,
                    qMin(usable_width, single_line_rect(painter, shown).width()), title_height);
    draw_single_line(painter, box, shown);
}

void CWjPrintout::print_footer(QPainter *painter)
{
    print_footer_texts(painter);
    print_footer_line(painter);
}

void CWjPrintout::print_footer_texts(QPainter *painter)
{
    painter->setFont(footer_font);
    // Counted up from the page bottom, so the footer keeps its place however far the body was
    // filled.
    const int y = page_size().height() - (bottom_margin + footer_height + small_footer_height);
    // Shorter texts stand on the band's last line, next to the footer line.
    draw_band(painter, m_footerCells, y, footer_height);
}

QString CWjPrintout::quantity_text(const QVariant &value)
{
    return kvxQuantityText(value);
}

// "${page.cur} / ${page.count}" with 2 and 5 becomes "2 / 5"; a template without the marks is
// returned unchanged.
QString CWjPrintout::page_text(const QString &pageTemplate, int current, int count)
{
    QString text = pageTemplate;
    text.replace(QStringLiteral("${page.cur}"), QString::number(current));
    text.replace(QStringLiteral("${page.count}"), QString::number(count));
    return text;
}

// Laid out anew for each page because the number changes, unlike the footer texts. current_page
// and page_count must be set before the call.
void CWjPrintout::print_footer_line(QPainter *painter)
{
    painter->setFont(small_footer_font);
    const int y = page_size().height() - (bottom_margin + small_footer_height);
    draw_band(painter,
              band_cells(painter, footer_line_texts(current_page, page_count), FooterTextLines), y,
              small_footer_height);
}

QStringList CWjPrintout::footer_line_texts(int current, int count) const
{
    CWjTexts *texts = CWjTexts::instance();
    // The order gives the place: credit left, page number in the centre, signature right. The
    // empty third text keeps its cell blank when no signature is wanted.
    return { texts->text(CreditTextIndex), page_text(texts->text(PageTextIndex), current, count),
             print_signature ? texts->text(SignatureTextIndex) : QString() };
}

// In preview the finished page is saved under current_page, so the caller may raise that number
// only afterwards; raised earlier, the last two pages would share one file.
void CWjPrintout::new_page(QPainter *)
{
    if (mode == PrintoutPreview) {
        save_preview_page();
        preview_page.fill(qRgb(255, 255, 255));
    } else if (printer) {
        printer->newPage();
    }
}

QString CWjPrintout::preview_file_path(int page)
{
    // Page 7 gives "picture_0007.jpeg", padded so that the names sort in page order up to 9999.
    const QString name = QStringLiteral("picture_%1.jpeg").arg(page, 4, 10, QLatin1Char('0'));
    const QString path = KVXTempDir::filePath(name);
    return path.isEmpty() ? QString() : QDir::toNativeSeparators(path);
}

bool CWjPrintout::save_preview_page()
{
    if (preview_page.isNull())
        return false;
    const QString path = preview_file_path(current_page);
    if (path.isEmpty())
        return false;
    // The preview image is 1024 pixels wide without its border. A page of 1180 on paper of 1240 is
    // scaled by 0.868, the missing 60 become 52, and the page is drawn 26 from the left of a sheet
    // 1076 wide.
    const QImage scaled = preview_page.scaledToWidth(1024, Qt::SmoothTransformation);
    const double f = double(scaled.width()) / preview_page.width();
    const int dx = paper_rect.width() > preview_page.width()
        ? int((paper_rect.width() - preview_page.width()) * f)
        : 0;
    const int dy = paper_rect.height() > preview_page.height()
        ? int((paper_rect.height() - preview_page.height()) * f)
        : 0;
    QImage sheet(scaled.width() + dx, scaled.height() + dy, QImage::Format_RGB32);
    sheet.setDotsPerMeterX(scaled.dotsPerMeterX());
    sheet.setDotsPerMeterY(scaled.dotsPerMeterY());
    sheet.fill(qRgb(255, 255, 255));
    {
        // The inner block ends the painter before the sheet is saved.
        QPainter painter(&sheet);
        painter.drawImage(dx / 2, dy / 2, scaled);
    }
    // The names repeat from job to job, so a picture left by an earlier preview is removed first.
    QFile::remove(path);
    if (!sheet.save(path))
        return false;
    // Listed only after a successful save, so the preview gets no path without a picture;
    // end_print also compares this count with page_count.
    preview_files << path;
    return true;
}

// Measures in the painter's current font, so the font has to be set first. With an empty rectangle
// and bottom alignment the position means little; the callers here use width and height.
QRect CWjPrintout::single_line_rect(QPainter *painter, const QString &text)
{
    return painter->boundingRect(QRect(), LineFlags, text);
}

void CWjPrintout::draw_single_line(QPainter *painter, const QRect &rect, const QString &text)
{
    draw_text(painter, rect, text, LineFlags);
}

QString CWjPrintout::elided_line(QPainter *painter, const QString &text, int width)
{
    if (single_line_rect(painter, text).width() <= width)
        return text;
    return painter->fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, width));
}

QRect CWjPrintout::text_rect(QPainter *painter, const QRect &rect, const QString &text, int flags)
{
    return painter->boundingRect(rect, flags, text);
}

void CWjPrintout::draw_text(QPainter *painter, const QRect &rect, const QString &text, int flags)
{
    const int halfX = single_line_rect(painter, QStringLiteral("X")).width() / 2;
    painter->setClipRect(rect.adjusted(0, 0, halfX, 0), Qt::ReplaceClip);
    painter->drawText(rect, flags, text);
}

void CWjPrintout::draw_measured_text(QPainter *painter, int x, int y, int width,
                                     const QRect &measured, const QString &text, int flags)
{
    const QRect layout(x, y, width, measured.height());
    // Text that does not wrap may reach past the width (right-aligned to the
    // left of x): the clip takes in all that was measured.
    const QRect extent = layout.united(measured.translated(x, y - measured.y()));
    const int halfX = single_line_rect(painter, QStringLiteral("X")).width() / 2;
    painter->setClipRect(extent.adjusted(0, 0, halfX, 0), Qt::ReplaceClip);
    // A word the layout let reach past the width (a heading into the gap
    // beside it) is held by the clip above alone: drawText's own clip at
    // the width would cut its last letters.
    painter->drawText(layout, flags | Qt::TextDontClip, text);
}

// Lifts the narrow clip the last text or logo left behind, so that lines and other shapes can be
// drawn anywhere on the page.
void CWjPrintout::clip_to_page(QPainter *painter)
{
    painter->setClipRect(QRect(QPoint(0, 0), page_size()), Qt::ReplaceClip);
}

// A second logo in the first one's place moves on by one, from 1 to 2, 2 to 3 and 3 back to 1; a 0
// stays 0.
int CWjPrintout::second_logo_align(int logoAlign, int logo2Align)
{
    if (logo2Align == 0 || logo2Align != logoAlign)
        return logo2Align;
    const int next = logo2Align + 1;
    return next == 4 ? 1 : next;
}

// Takes the first project row. On a read error or without a row, the logos stay null and the texts
// empty, and the layout then gives their space to the body.
void CWjPrintout::read_page_info()
{
    KVXPrintRows rows;
    if (showReadError(KVXPrintoutReader::projectRows(rows)) || rows.isEmpty())
        return;
    const KVXPrintRow &row = rows.first();
    const int firstLogo = row.value(QStringLiteral("logo_image_id")).toInt();
    const int secondLogo = row.value(QStringLiteral("logo2_image_id")).toInt();
    logo_align = row.value(QStringLiteral("logo_align")).toInt();
    logo2_align = row.value(QStringLiteral("logo2_align")).toInt();
    const QString headlineColumns[3]
        = { QStringLiteral("headline_left"), QStringLiteral("headline_center"),
            QStringLiteral("headline_right") };
    const QString footerColumns[3]
        = { QStringLiteral("footer_left"), QStringLiteral("footer_center"),
            QStringLiteral("footer_right") };
    for (int i = 0; i < 3; ++i) {
        CWjHeadlineCell cell;
        cell.text = row.value(headlineColumns[i]).toString();
        headlines[i] = cell;
        footers[i] = row.value(footerColumns[i]).toString();
    }
    display_empty_categories = row.value(QStringLiteral("display_empty_categories")).toBool();
    // An id of 0, also the result of a missing value, means no logo and saves the read.
    if (firstLogo != 0)
        read_image(firstLogo, logo);
    if (secondLogo != 0)
        read_image(secondLogo, logo2);
    // Goes by the stored places alone, whether or not the images could be loaded.
    logo2_align = second_logo_align(logo_align, logo2_align);
}

void CWjPrintout::read_image(int id, QImage &image)
{
    // Cleared first, so that each early return leaves a null image, which layout and drawing skip.
    image = QImage();
    KVXPrintRows rows;
    showReadError(KVXPrintoutReader::imageRows(id, rows));
    if (rows.isEmpty())
        return;
    QByteArray bytes = rows.first().value(QStringLiteral("image")).toByteArray();
    if (bytes.isEmpty())
        return;
    // A stored picture may come from anywhere: look at its size before
    // decoding, which would allocate whatever the header claims.
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // The reader takes the size from the picture's header without decoding the pixels.
    const QSize size = reader.size();
    if (KVXImageLimit::exceeds(size)) {
        KVXMessage::warning(nullptr, tr("Warnung"),
                            tr("Ein Logo ist zu groß (%1 x %2 Pixel) und wird nicht gedruckt.")
                                .arg(size.width())
                                .arg(size.height()));
    } else if (!reader.read(&image)) {
        // A failed decoding leaves no partial picture behind; the page is printed without this
        // logo and without a message.
        image = QImage();
    }
}
