#ifndef CWJPRINTOUT_H
#define CWJPRINTOUT_H

#include "script/print/boxedtext.h"
#include "script/print/textband.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace KVXFilePlacing {
class SaveFile;
}
namespace KVXMessage {
class Busy;
}
namespace KVXPrintDialogSeam {
class PrintFile;
}

class QPainter;
class QPaintDevice;
class QPrinter;

// One of the three texts of a page's head or foot band (a headline, a footer
// text, the footer line's credit, page and signature), with its laid-out box.
struct CWjHeadlineCell
{
    QString text;
    int width = 0;
    int height = 0;
    int x = 0;
    // The width the text was measured at, and is laid out at when drawn.
    int layout_width = 0;
    // Its lines as they are drawn, cut with a mark where the head has no
    // room for all of them.
    print::helper::BoxedText lines;
};

// Output of a QPainter printout. The daily reports print through the PDF
// viewer: for them PrintoutPrinter writes a temporary PDF and opens it.
enum CWjPrintoutMode : int { PrintoutPrinter = 0, PrintoutPdf = 1, PrintoutPreview = 2 };

// Which "PDFExport" key holds the start folder of the PDF save dialog.
enum CWjPdfFolderKind { PdfFolderCompanyList = 1, PdfFolderLists = 2, PdfFolderEntries = 3 };

// The page engine under every QPainter printout: the output device (printer,
// PDF file or preview page images), the margins, the page header (headlines,
// two logos, title) and footer (texts, credit, page number, signature).
//
// A printout is made on the stack for one job. A subclass drives it:
// begin_print, begin_painter, prepare, set page_count, then per page
// print_header / body / print_footer with new_page between pages,
// end_painter, end_print. The members are the subclasses' working state and
// are read and written by them directly.
//
// A PDF is written into a hidden file beside its target and renamed over the
// target only when the job painted to the end: a cancelled or failed job
// leaves an existing file as it was and opens nothing.
class CWjPrintout : public QObject
{
    Q_OBJECT

public:
    CWjPrintout(QObject *parent, const QString &title);
    ~CWjPrintout() override;

    // Job set-up and end.
    bool begin_print(CWjPrintoutMode mode, const QString &fileName, bool ask);
    bool create_printer();
    bool setup_output(const QString &fileName, bool ask);
    bool setup_pdf(const QString &fileName, bool ask, int folderKind);
    int calc_page_margins();
    void set_mode(CWjPrintoutMode newMode) { mode = newMode; }
    void end_print();

    // The device the job paints on: the printer, or the page canvas in preview.
    QPaintDevice *paint_device();
    // Begins the painter on the device with the printouts' common pen and
    // hints; false (after a message) when the output cannot be written.
    bool begin_painter(QPainter &painter);
    // Ends the painter; only a job that ended its painter here is kept.
    bool end_painter(QPainter &painter);
    // True once the job's output is complete (PDF renamed into place).
    bool output_written() const { return m_outputWritten; }

    // Pages.
    void prepare(QPainter *painter);
    void layout_page(QPainter *painter);
    QSize page_size() const;
    void print_header(QPainter *painter);
    void print_footer(QPainter *painter);
    void new_page(QPainter *painter);
    bool save_preview_page();

    // Header and footer.
    void print_headlines(QPainter *painter);
    void print_headline_cells(QPainter *painter, const QFont &font,
                              const QList<CWjHeadlineCell> &cells, int y);
    int layout_headlines(QPainter *painter, const QFont &font, QList<CWjHeadlineCell> &cells);
    void print_logo(QPainter *painter, const QImage &image, int align);
    // Where the two logos do not fit side by side at their sizes, both are
    // scaled down alike until they do, so that neither covers the other.
    void fit_logos_side_by_side();
    void print_title(QPainter *painter);
    void print_footer_texts(QPainter *painter);
    void print_footer_line(QPainter *painter);

    // Text helpers. The drawing ones leave the clip set to their rectangle.
    QRect single_line_rect(QPainter *painter, const QString &text);
    void draw_single_line(QPainter *painter, const QRect &rect, const QString &text);
    // The text cut with "…" where one line of it in the painter's font would
    // be wider than width.
    QString elided_line(QPainter *painter, const QString &text, int width);
    QRect text_rect(QPainter *painter, const QRect &rect, const QString &text, int flags);
    void draw_text(QPainter *painter, const QRect &rect, const QString &text, int flags);
    // Draws text at (x, y) laid out at width, the width it was measured at,
    // so that it wraps into the lines that were measured; measured is its
    // text_rect in QRect(0, 0, width, 0). A text laid out in its measured
    // (bounding) width instead may wrap once more and lose its last line
    // under the clip.
    void draw_measured_text(QPainter *painter, int x, int y, int width, const QRect &measured,
                            const QString &text, int flags);
    // The text with every word wider than width cut at the column edge (line
    // separators inside the word), so that word wrap keeps it in its column
    // instead of running past it; blanks that begin a line are left out
    // where its first word does not fit beside them. Text without word wrap
    // in flags, and widths of 1 and less (longest-word measuring), stay as
    // they are.
    QString breakable_text(QPainter *painter, const QString &text, int width, int flags);
    // The lines word wrap makes of one paragraph at width, each line's text
    // in order; together they hold every character of the paragraph.
    QStringList wrapped_lines(QPainter *painter, const QString &paragraph, int width);
    // text_rect in QRect(0, 0, width, 0) of a text of any length: a long one
    // is measured a piece at a time, cut at blanks, as wide as its widest
    // piece and as high as its pieces together (a line more per piece at
    // most), so that no layout holds all of it.
    QRect long_text_rect(QPainter *painter, int width, const QString &text, int flags);
    // A cell's text split at "\n" into the text lines its printing places
    // one by one, in the painter's font: long words made breakable, and a
    // paragraph taller than capacity (the body of a fresh page) split into
    // its wrapped lines, so that it can go on over page breaks. Words are
    // cut at cutWidth when it is given, else at width.
    QStringList text_lines(QPainter *painter, const QString &text, int width, int flags,
                           int capacity, int cutWidth = 0);
    void clip_to_page(QPainter *painter);

    // Data.
    void read_page_info();
    void read_image(int id, QImage &image);

    // A stored quantity as every printout shows it (kvxQuantityText).
    static QString quantity_text(const QVariant &value);

    // "${page.cur}" and "${page.count}" replaced by the numbers.
    static QString page_text(const QString &pageTemplate, int current, int count);
    // The path with ".pdf" added unless it already ends so (in any case).
    static QString pdf_path(const QString &path);
    // Where the second logo goes when it would share the first one's place.
    static int second_logo_align(int logoAlign, int logo2Align);
    // The preview file of a page number in the private temporary folder.
    static QString preview_file_path(int page);

    static const int LineFlags;
    static const int HeadlineFlags;

    // Job state (see the class comment).
    QPrinter *printer = nullptr;
    QString title;
    QImage logo;
    QImage logo2;
    QList<CWjHeadlineCell> headlines;
    QStringList footers;
    QList<QStringList> rows;
    QFont contents_font;
    QFont title_font;
    QFont header_font;
    QFont footer_font;
    QFont small_footer_font;
    int page_count = 0;
    int current_page = 0;
    int logo_align = 0;
    int logo2_align = 0;
    int usable_width = 0;
    int body_height = 0;
    int headline_height = 0;
    int logo_height = 0;
    int max_logo_height = 0;
    int title_height = 0;
    int title_gap = 0;
    int footer_height = 0;
    int small_footer_height = 0;
    int body_top = 0;
    int body_bottom = 0;
    int mode = -1;
    bool display_empty_categories = false;
    bool print_signature = false;
    QString pdf_directory;
    QString output_file;
    QRect paper_rect;
    QImage preview_page;
    QStringList preview_files;
    int left_margin = 0;
    int right_margin = 0;
    int top_margin = 0;
    int bottom_margin = 0;
    bool open_pdf_after = true;

private:
    // The three texts (left, centre, right) of a head or foot band in the
    // painter's font, laid out by the one rule of every printout's band
    // (print::helper::TextBand): each wraps onto at most maxLines lines and
    // is cut with a mark after them. Empty texts give empty cells.
    QList<CWjHeadlineCell> band_cells(QPainter *painter, const QStringList &texts, int maxLines);
    // The footer line's credit, page number and signature labels.
    QStringList footer_line_texts(int current, int count) const;
    // Draws the cells of a band in the painter's font: from y down, or, with
    // a bottom, each standing on the band's last line (y + bottom).
    void draw_band(QPainter *painter, const QList<CWjHeadlineCell> &cells, int y, int bottom);
    bool finish_pdf_setup(const QString &chosenPath);
    void discard_partial_output();

    // The PDF while it is written: beside output_file, in place on commit.
    std::unique_ptr<KVXFilePlacing::SaveFile> m_pdfFile;
    // The file the print dialog chose, where it chose one: placed the same way.
    std::unique_ptr<KVXPrintDialogSeam::PrintFile> m_printFile;
    bool m_painted = false;
    bool m_outputWritten = false;
    // From the first page laid out to the end of the print, whichever way it ends.
    std::unique_ptr<KVXMessage::Busy> m_busy;
    // The footer texts as layout_page set them.
    QList<CWjHeadlineCell> m_footerCells;
};

#endif // CWJPRINTOUT_H
