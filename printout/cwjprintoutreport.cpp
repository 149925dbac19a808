/*
 * Prints a list of daily reports, one after another, into one output. print_report runs twice for
 * each entry with the same code: the first pass, with paint_pass false, only measures and counts
 * pages, so that the second can print the page total in the head of each page. Both passes must
 * therefore move current_y and current_page alike; only what reaches the output or the user may
 * depend on paint_pass. Sections come in groups, and section_printed tells end_section_group
 * whether a rule is due.
 */
#include "printout/cwjprintoutreport.h"

#include "core/kvxmessage.h"
#include "core/kvxtempdir.h"
#include "core/wjconstants.h"
#include "document/kvxprintoutrows.h"
#include "printout/cwjtexts.h"
#include "printout/pdfreadertimer.h"
#include "script/print/charactercut.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QTimer>

const int CWjPrintoutReport::BodyFlags
    = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs;
const int CWjPrintoutReport::HeadPieceFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

namespace {
const int ViewerDelayMs = 100;
const int HeadTextIndex = 71;
const int PageTextIndex = 40;
} // namespace

CWjPrintoutReport::CWjPrintoutReport(QObject *parent, const QList<int> &entryIds)
    : CWjPrintout(parent, QString())
    , entry_ids(KVXPrintoutRows::reportIdsInNumberOrder(entryIds))
{
    // Both fonts are copies of contents_font taken here, so they keep their size when fit_section
    // shrinks contents_font later.
    heading_font = contents_font;
    small_font = contents_font;
    enable_signature_line();
    heading_font.setBold(true);
    // A font sized in pixels reports a pointSize of -1 and takes the second branch.
    if (small_font.pointSize() > 0)
        small_font.setPointSize(small_font.pointSize() - 2);
    else if (small_font.pixelSize() > 0)
        small_font.setPixelSize(qMax(1, small_font.pixelSize() - 2));
}

CWjPrintoutReport::~CWjPrintoutReport() = default;

QString CWjPrintoutReport::print_text(int index)
{
    return CWjTexts::instance()->text(index);
}

void CWjPrintoutReport::enable_signature_line()
{
    print_signature = true;
}

bool CWjPrintoutReport::begin_print(CWjPrintoutMode newMode, const QString &fileName, bool ask)
{
    set_mode(newMode);
    if (!create_printer())
        return false;
    if (newMode == PrintoutPdf)
        return setup_pdf(fileName, ask, PdfFolderEntries);
    return setup_output(fileName, ask);
}

// Runs the whole job for one output. In printer mode it calls itself once in PDF mode and returns,
// so the code after that branch sees the other modes only. An empty entry list ends it before a
// dialog or file can appear.
void CWjPrintoutReport::print(CWjPrintoutMode newMode, const QString &fileName, bool askFileName)
{
    if (entry_ids.isEmpty())
        return;

    if (newMode == PrintoutPrinter) {
        // Printing goes through the viewer: the PDF is written without a
        // dialog into the private temporary folder and opened from there.
        const QString folder = KVXTempDir::path();
        if (folder.isEmpty()) {
            KVXMessage::critical(nullptr, tr("Fehler"),
                                 tr("Der temporäre Ordner für den Druck kann nicht angelegt "
                                    "werden."));
            return;
        }
        const QString path = QDir::toNativeSeparators(folder + tr("/Werkjournal.pdf"));
        print(PrintoutPdf, path, false);
        if (!output_written()) {
            // Every other failure was reported where it happened.
            if (m_unfinishedPainter)
                KVXMessage::critical(nullptr, tr("Fehler"),
                                     tr("Der Bericht konnte nicht als PDF-Datei geschrieben "
                                        "werden und wird nicht angezeigt."));
            return;
        }
        auto *timer = new PDFReaderTimer(output_file);
        QTimer::singleShot(ViewerDelayMs, timer, &PDFReaderTimer::sl_openPDF);
        return;
    }

    // Cleared before the first early return: the printer branch reads it after the nested call,
    // and a value left from an earlier job would add a second message to a failure that has
    // already been reported.
    m_unfinishedPainter = false;
    if (!begin_print(newMode, fileName, askFileName))
        return;
    QPainter painter;
    if (!begin_painter(painter))
        return;
    prepare(&painter);
    measure_metrics(&painter);
    m_sheet = 0;
    m_reportPages.clear();
    m_photoPages.clear();
    for (int i = 0; i < entry_ids.size(); ++i) {
        if (i > 0)
            break_sheet(&painter);
        print_one_report(&painter, entry_ids.at(i));
    }
    // In the preview the last page has had no page break to save it.
    if (mode == PrintoutPreview) {
        // m_sheet counts breaks, so the sheet in hand is one more: after two breaks it is sheet 3.
        // current_page is lent to save_preview_page as the sheet number and then put back; the
        // size test skips a sheet that is already saved.
        const int page = current_page;
        current_page = m_sheet + 1;
        if (preview_files.size() < current_page)
            save_preview_page();
        current_page = page;
    }
    m_unfinishedPainter = !end_painter(painter);
    end_print();
}

// The sample is measured on the device in use, so print calls this once the painter is prepared
// and before the first report is laid out.
void CWjPrintoutReport::measure_metrics(QPainter *painter)
{
    painter->save();
    painter->setFont(contents_font);
    const QRect r = single_line_rect(painter, Wj::LineHeightSample);
    char_width = r.width();
    half_char_width = char_width >> 1;
    line_height = r.height();
    half_line_height = line_height >> 1;
    painter->restore();
    label_width = int(usable_width * 0.2);
}

// The first pass leaves the report's last page number in current_page, which becomes page_count;
// start_report sets current_page back to 1 for the second pass. The pair stored at the end holds
// the counted and the painted number, which are equal as long as both passes break pages alike.
void CWjPrintoutReport::print_one_report(QPainter *painter, int entryId)
{
    current_entry_id = entryId;
    paint_pass = false;
    print_report(painter);
    page_count = current_page;
    paint_pass = true;
    print_report(painter);
    m_reportPages << qMakePair(page_count, current_page);
}

// A new sheet of the output. Preview files are numbered by sheet, so that the
// pages of a second report do not replace those of the first.
void CWjPrintoutReport::break_sheet(QPainter *painter)
{
    if (mode == PrintoutPreview) {
        // current_page stands for the sheet number while new_page runs. If the first report has
        // two pages, the first break inside the second report is numbered 3, although its page
        // text says page 1.
        const int page = current_page;
        current_page = ++m_sheet;
        new_page(painter);
        current_page = page;
        return;
    }
    ++m_sheet;
    new_page(painter);
}

void CWjPrintoutReport::start_report(QPainter *painter)
{
    current_page = 1;
    if (paint_pass)
        print_header(painter);
    print_report_head(painter, body_top);
    current_y = body_top + head_height + line_height;
}

// Breaks the page within a report. The order matters when painting: the footer belongs to the old
// page, so it is printed before current_page rises, and the header after it. The measuring pass
// counts the page without touching the output. Both passes lay out the head again, because
// current_y follows from its height.
void CWjPrintoutReport::next_page(QPainter *painter)
{
    if (paint_pass) {
        print_footer(painter);
        break_sheet(painter);
        ++current_page;
        print_header(painter);
    } else {
        ++current_page;
    }
    page_broken = true;
    print_report_head(painter, body_top);
    current_y = body_top + head_height + line_height;
}

QString CWjPrintoutReport::page_text()
{
    return CWjPrintout::page_text(print_text(PageTextIndex), current_page, page_count);
}

QString CWjPrintoutReport::person_type_text(const QString &type)
{
    if (type.size() <= 25)
        return type;
    // A text of 26 characters or more is cut to 22 and three dots, which brings it back to the
    // limit of 25.
    return print::helper::leftCharacters(type, 22) + QStringLiteral("...");
}

// Places number, page text and date, then the line text under them, and sets head_height for
// start_report and next_page. The rectangles are worked out in both passes but drawn only in the
// second. Each text must be drawn in the font it was measured with, so the fonts are set again
// before drawing.
void CWjPrintoutReport::print_report_head(QPainter *painter, int top)
{
    const QString number = get_report_number();
    const QString page = page_text();
    const QString date = get_inspection_datime();
    const QString line = print_text(HeadTextIndex);
    const int lineFlags = Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap;
    QFont lineFont = title_font;
    lineFont.setPointSize(14);
    const int w = usable_width;

    painter->setFont(title_font);
    HeadPiece numberPiece = head_piece(painter, number);
    painter->setFont(lineFont);
    QRect lineRect = text_rect(painter, QRect(0, 0, w, 0), line, lineFlags);
    painter->setFont(heading_font);
    HeadPiece pagePiece = head_piece(painter, page);
    HeadPiece datePiece = head_piece(painter, date);

    const int nw = numberPiece.rect.width();
    const int pw = pagePiece.rect.width();
    const int dw = datePiece.rect.width();
    numberPiece.rect.moveTo(left_margin, top);
    int rowBottom = numberPiece.rect.bottom() + 1;
    if (!numberPiece.wrapped && !pagePiece.wrapped && !datePiece.wrapped
        && nw + pw + dw + 2 * char_width <= w) {
        // The date stands at the right margin and the page text midway between it and the number.
        // With w 1000, nw 300, pw 100, dw 200 and char_width 20, free is 460; the page text starts
        // 500 from the left margin and the date 800, with 200 clear on either side of the page
        // text.
        const int free = w - nw - 2 * char_width - dw;
        const int baseY = rowBottom - pagePiece.rect.height();
        pagePiece.rect.moveTo(left_margin + nw + char_width + ((free - pw) >> 1), baseY);
        datePiece.rect.moveTo(left_margin + w - dw, baseY);
    } else {
        // Too narrow a page for one line: each text goes on beside the one
        // before it while it fits, else under it, wrapped where it is wider
        // than the page itself, so that nothing reaches into the margin.
        int rowRight = numberPiece.wrapped ? w : nw;
        for (HeadPiece *piece : { &pagePiece, &datePiece }) {
            const int width = piece->rect.width();
            // With w 500, widths of 300, 100 and 200 and char_width 20, the page text fits at 320
            // and moves rowRight to 420; the date would end at 640 and starts a new row. A wrapped
            // text sets rowRight to w, so nothing can follow beside it.
            if (!piece->wrapped && rowRight + char_width + width <= w) {
                piece->rect.moveTo(left_margin + rowRight + char_width,
                                   rowBottom - piece->rect.height());
                rowRight += char_width + width;
            } else {
                piece->rect.moveTo(left_margin, rowBottom);
                rowBottom = piece->rect.bottom() + 1;
                rowRight = piece->wrapped ? w : width;
            }
        }
    }
    const QRect lineMeasured = lineRect;
    lineRect.moveTo(left_margin, rowBottom);

    if (paint_pass) {
        painter->setFont(title_font);
        draw_head_piece(painter, numberPiece);
        painter->setFont(heading_font);
        draw_head_piece(painter, pagePiece);
        draw_head_piece(painter, datePiece);
        if (!line.isEmpty()) {
            painter->save();
            QPen pen = painter->pen();
            pen.setColor(Qt::red);
            painter->setPen(pen);
            painter->setFont(lineFont);
            draw_measured_text(painter, lineRect.x(), lineRect.y(), w, lineMeasured, line,
                               lineFlags);
            painter->restore();
        }
    }
    QRect all = numberPiece.rect.united(pagePiece.rect).united(datePiece.rect);
    if (!line.isEmpty())
        all = all.united(lineRect);
    // Half a line of space is added here and a full one by start_report and next_page, so the
    // first section begins about one and a half lines below the head.
    head_height = photo_head_height = all.height() + (line_height >> 1);
}

// Measures one head text in the painter's current font, so the caller must set that first. A text
// that fits the page stays on one line. A wider one goes through breakable_text before it is
// measured, since word wrap alone does not split a single long word, which would run past the
// margin. The cut text and its unmoved rectangle are kept, so that what is drawn is what was
// measured.
CWjPrintoutReport::HeadPiece CWjPrintoutReport::head_piece(QPainter *painter, const QString &text)
{
    HeadPiece piece;
    piece.text = text;
    piece.rect = single_line_rect(painter, text);
    if (piece.rect.width() <= usable_width)
        return piece;
    piece.wrapped = true;
    piece.text = breakable_text(painter, text, usable_width, HeadPieceFlags);
    piece.rect = text_rect(painter, QRect(0, 0, usable_width, 0), piece.text, HeadPieceFlags);
    piece.measured = piece.rect;
    return piece;
}

void CWjPrintoutReport::draw_head_piece(QPainter *painter, const HeadPiece &piece)
{
    if (!piece.wrapped)
        draw_single_line(painter, piece.rect, piece.text);
    else
        draw_measured_text(painter, piece.rect.x(), piece.rect.y(), usable_width, piece.measured,
                           piece.text, HeadPieceFlags);
}

// Draws the rule half a line above current_y, which it reads from the member and not from the
// argument. It moves nothing, so skipping it in the measuring pass does not upset the page count.
void CWjPrintoutReport::print_separator(QPainter *painter, int)
{
    if (!paint_pass)
        return;
    const int ly = current_y - half_line_height;
    if (ly < body_top || ly > body_bottom)
        return;
    clip_to_page(painter);
    painter->drawLine(left_margin, ly, left_margin + usable_width - 1, ly);
}

// Prints a three-column section and makes room for words too wide for their columns. Returns 0
// when nothing was printed, 1 at the configured size and 2 at a reduced one. It sets
// section_printed itself, so its callers do not go through mark_printed. A print_section_3 call
// that returns -2 must have placed nothing, as the same section is then tried again.
int CWjPrintoutReport::fit_section(QPainter *painter, const QString &title, const QString &subtitle,
                                   const CWjTextColumn &column1, const CWjTextColumn &column2,
                                   const CWjTextColumn &column3, double f1, double f2, double f3,
                                   bool wholeLastColumn)
{
    CWjTextBlock heading { CWjTextCell(title) };
    if (!subtitle.isEmpty())
        heading << CWjTextCell(subtitle, small_font);

    const int size = contents_font.pointSize();
    int tried = size;
    int result = print_section_3(painter, heading, column1, column2, column3, f1, f2, f3, false,
                                 wholeLastColumn);
    // From 9 points the sizes tried are 9, 8, 7 and 6; if 6 fails too, the call after the loop
    // cuts words at that size. A font of 6 points or less, or one sized in pixels, whose pointSize
    // is -1, leaves the loop at once and is cut at its own size.
    while (result == -2) {
        --tried;
        if (tried < 6)
            break;
        contents_font.setPointSize(tried);
        result = print_section_3(painter, heading, column1, column2, column3, f1, f2, f3, false,
                                 wholeLastColumn);
    }
    // Not even the smallest size lets the longest words stand side by side:
    // rather than leave the section out of the report, its over-long words
    // are cut at their columns' edges, at the smallest size tried.
    if (result == -2)
        result = print_section_3(painter, heading, column1, column2, column3, f1, f2, f3, true,
                                 wholeLastColumn);
    const bool reduced = contents_font.pointSize() != size;
    // The next section starts at the configured size again.
    if (reduced)
        contents_font.setPointSize(size);

    if (result != 0)
        return 0;
    section_printed = true;
    if (!reduced)
        return 1;
    // Limited to the painting pass, as a section reduced in both passes would otherwise be
    // reported twice.
    if (paint_pass)
        KVXMessage::warning(nullptr, tr("Warnung"),
                            tr("Der Bereich %1 konnte nicht formatiert werden.\n Die "
                               "Schriftgröße wurde herabgesetzt.")
                                .arg(title));
    return 2;
}

// One complete pass over a report, run first to count and then to paint. The entry's data is read
// anew each time, and the passes agree only while it stays the same between them. The order of the
// calls is the printed order.
bool CWjPrintoutReport::print_report(QPainter *painter)
{
    PhotoCategories photos;
    get_photo_idents(current_entry_id, photos);
    start_report(painter);
    section_printed = false;

    print_weather(painter);
    end_section_group(painter);
    print_attendance_and_workforce(painter);
    end_section_group(painter);
    print_progress_group(painter, photos);
    end_section_group(painter);
    print_measures_group(painter, photos);
    end_section_group(painter);
    print_deficiencies_group(painter, photos);
    end_section_group(painter);
    print_notes_group(painter);
    end_section_group(painter);
    print_materials_group(painter, photos);
    end_section_group(painter);
    print_documents_group(painter);
    end_section_group(painter);
    print_equipment(painter);
    print_photo_pages(painter, photos);

    if (paint_pass)
        print_footer(painter);
    return true;
}

CWjTextBlock CWjPrintoutReport::heading_block(int index)
{
    return CWjTextBlock { CWjTextCell(print_text(index)) };
}

// A section whose category has photos says so under its heading.
CWjTextBlock CWjPrintoutReport::with_photo_note(CWjTextBlock block, const PhotoCategories &photos,
                                                int category, int noteIndex) const
{
    if (photos.contains(category))
        block << CWjTextCell(print_text(noteIndex), small_font);
    return block;
}

void CWjPrintoutReport::mark_printed(bool printed)
{
    // The flag is only raised here, not cleared: an empty section after a printed one must not
    // take away the group's rule.
    if (printed)
        section_printed = true;
}

// A rule closes a group of sections, unless none of them printed.
void CWjPrintoutReport::end_section_group(QPainter *painter)
{
    if (section_printed)
        print_separator(painter, current_y);
    section_printed = false;
}

void CWjPrintoutReport::print_weather(QPainter *painter)
{
    CWjTextColumn column;
    get_weather(current_entry_id, column);
    mark_printed(print_section(painter, heading_block(0), column));
}

void CWjPrintoutReport::print_attendance_and_workforce(QPainter *painter)
{
    const int id = current_entry_id;
    {
        CWjTextColumn companies, comments;
        get_attendee(id, companies, comments);
        mark_printed(print_section_2(painter, heading_block(6), companies, comments, 0));
    }
    CWjTextColumn c1, c2, c3, c4, c5, c6;
    double hours = 0;
    const QString persons = get_workforce(id, c1, c2, c3, c4, c5, c6, hours).text();
    CWjTextBlock block = heading_block(7);
    if (!persons.isEmpty())
        block << CWjTextCell(print_text(8).arg(persons), small_font);
    if (hours > 0)
        block << CWjTextCell(print_text(49).arg(QLocale().toString(hours, 'f', 2)), small_font);
    mark_printed(print_workforce_table(painter, block, c1, c2, c3, c4, c5, c6));
}

// Progress, acceptances, special incidents.
void CWjPrintoutReport::print_progress_group(QPainter *painter, const PhotoCategories &photos)
{
    const int id = current_entry_id;
    {
        CWjTextColumn column;
        get_progress(id, column);
        mark_printed(
            print_section(painter, with_photo_note(heading_block(9), photos, 1, 10), column));
    }
    {
        CWjTextColumn companies, descriptions;
        get_acceptance(id, companies, descriptions);
        mark_printed(print_section_2(painter, heading_block(13), companies, descriptions, 0));
    }
    CWjTextColumn column;
    get_incidents(id, column);
    mark_printed(print_section(painter, heading_block(24), column));
}

// Measures, directives, interventions.
void CWjPrintoutReport::print_measures_group(QPainter *painter, const PhotoCategories &photos)
{
    const int id = current_entry_id;
    {
        CWjTextColumn blocks, times;
        get_measures(id, blocks, times);
        mark_printed(print_section_2(painter, with_photo_note(heading_block(21), photos, 4, 74),
                                     blocks, times, 2));
    }
    {
        CWjTextColumn companies, descriptions;
        // The second argument picks the tasks: 1 is printed here under text 18, 2 in
        // print_notes_group under text 19.
        get_tasks(id, 1, companies, descriptions);
        mark_printed(print_section_2(painter, heading_block(18), companies, descriptions, 0));
    }
    CWjTextColumn column;
    get_interventions(id, column);
    mark_printed(print_section(painter, heading_block(23), column));
}

// Deficiencies, delays, obstructions, concerns.
void CWjPrintoutReport::print_deficiencies_group(QPainter *painter, const PhotoCategories &photos)
{
    const int id = current_entry_id;
    {
        CWjTextColumn companies, descriptions, dates;
        get_defects(id, companies, descriptions, dates);
        // Photos of category 2 are noted here and again under the anonymous defects below; an
        // empty subtitle adds no second line to the heading. The three width factors add up to 1.
        fit_section(painter, print_text(15), photos.contains(2) ? print_text(17) : QString(),
                    companies, descriptions, dates, 0.2, 0.6, 0.2, true);
    }
    {
        CWjTextColumn column;
        get_anonymous_defects(id, column);
        mark_printed(
            print_section(painter, with_photo_note(heading_block(16), photos, 2, 17), column));
    }
    {
        CWjTextColumn companies, descriptions, dates;
        get_advantage(id, companies, descriptions, dates);
        fit_section(painter, print_text(11), QString(), companies, descriptions, dates, 0.2, 0.6,
                    0.2, true);
    }
    {
        CWjTextColumn companies, descriptions, dates;
        get_invalidities(id, companies, descriptions, dates);
        fit_section(painter, print_text(12), photos.contains(3) ? print_text(10) : QString(),
                    companies, descriptions, dates, 0.2, 0.6, 0.2, true);
    }
    CWjTextColumn companies, descriptions;
    get_concerns(id, companies, descriptions);
    mark_printed(print_section_2(painter, heading_block(48), companies, descriptions, 1));
}

// Additional services, tests, telephone notes, other notes.
void CWjPrintoutReport::print_notes_group(QPainter *painter)
{
    const int id = current_entry_id;
    {
        CWjTextColumn companies, descriptions;
        get_tasks(id, 2, companies, descriptions);
        mark_printed(print_section_2(painter, heading_block(19), companies, descriptions, 0));
    }
    {
        CWjTextColumn column;
        get_tests(id, column);
        mark_printed(print_section(painter, heading_block(22), column));
    }
    if (get_printStatus4TelephoneNotice(id)) {
        CWjTextColumn c1, c2, c3;
        get_telephone_notice(id, c1, c2, c3);
        fit_section(painter, print_text(47), QString(), c1, c2, c3, 0.42, 0.42, 0.16);
    }
    if (get_printStatus4Notice(id)) {
        CWjTextColumn column;
        get_notice(id, column);
        mark_printed(print_section(painter, heading_block(46), column));
    }
}

// Materials and samples.
void CWjPrintoutReport::print_materials_group(QPainter *painter, const PhotoCategories &photos)
{
    const int id = current_entry_id;
    {
        CWjTextColumn column;
        get_materials(id, column);
        mark_printed(
            print_section(painter, with_photo_note(heading_block(25), photos, 5, 75), column));
    }
    CWjTextColumn column;
    get_sample(id, column);
    mark_printed(print_section(painter, heading_block(30), column));
}

// Plans and documents.
void CWjPrintoutReport::print_documents_group(QPainter *painter)
{
    CWjTextColumn c1, c2, c3;
    get_documents(current_entry_id, c1, c2, c3);
    fit_section(painter, print_text(32), QString(), c1, c2, c3, 0.15, 0.15, 0.7);
}

// Equipment, with its time totals beside the heading.
void CWjPrintoutReport::print_equipment(QPainter *painter)
{
    CWjTextColumn c1, c2, c3;
    int operating = 0;
    int downtime = 0;
    get_equipment(current_entry_id, c1, c2, c3, operating, downtime);
    QString note;
    if (operating > 0)
        note = print_text(64) + duration_text(operating) + QLatin1Char(' ') + tr("Stunden");
    // Either total may be zero and is then left out; the line break is added only when both are
    // there, so the note does not start with an empty line.
    if (downtime > 0) {
        if (!note.isEmpty())
            note += QLatin1Char('\n');
        note += print_text(65) + duration_text(downtime) + QLatin1Char(' ') + tr("Stunden");
    }
    CWjTextBlock block = heading_block(58);
    if (!note.isEmpty())
        block << CWjTextCell(note, small_font);
    mark_printed(print_equipment_table(painter, block, c1, c2, c3));
}

// The photo pages, each after a page break, counted in both passes.
void CWjPrintoutReport::print_photo_pages(QPainter *painter, const PhotoCategories &photos)
{
    QList<CWjPhotoIdent> all;
    for (const QList<CWjPhotoIdent> &category : photos)
        all << category;
    for (const KVXPhotoPage &page : plan_photo_pages(all)) {
        // The break is needed in both passes, since it is what counts the photo pages: sections
        // that end on page 3 and two photo pages give a page_count of 5. It also stands before the
        // first photo page, so photos do not share a page with the sections.
        next_page(painter);
        if (!paint_pass)
            continue;
        // This relies on the order of the layout values: the portrait ones have to start at
        // PhotoP, with the others below it.
        if (page.layout >= PhotoP)
            print_portrait_photo_page(painter, page.layout, page.photos);
        else
            print_photo_page(painter, page.layout, page.photos);
    }
}
