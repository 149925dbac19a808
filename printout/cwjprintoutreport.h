#ifndef CWJPRINTOUTREPORT_H
#define CWJPRINTOUTREPORT_H

#include "document/kvxprintoutreader.h"
#include "printout/cwjpersonsum.h"
#include "printout/cwjprintout.h"
#include "printout/cwjtextcell.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class QImage;
class QPainter;

// What a photo page holds, named by the orientations of its photos in order
// (L landscape, P portrait). Pages that start with a portrait are 10 and up.
enum CWjPhotoLayout {
    PhotoL = 1,
    PhotoLL = 2,
    PhotoLP = 3,
    PhotoLLL = 4,
    PhotoLPP = 5,
    PhotoP = 10,
    PhotoPP = 11,
    PhotoPL = 12,
    PhotoPPP = 13,
    PhotoPPL = 14,
    PhotoPPPP = 15
};

// One planned photo page: its layout and its photos in page order.
struct KVXPhotoPage
{
    int layout = 0;
    QList<CWjPhotoIdent> photos;
};

// Where a photo page puts one picture and the box of its caption.
struct KVXPhotoPlace
{
    QRect picture;
    QRect caption;
};

// Daily reports, each on its own run of pages: to a temporary PDF that the
// viewer opens (mode 0), to a PDF file (1) or to the preview (2).
//
// Every report is laid out twice: a counting pass that runs every query,
// measurement and page break but draws nothing, then the painting pass, so
// that each page can name its report's page total. Both passes must take the
// same breaks, so nothing here may depend on paint_pass except drawing and
// message boxes; every helper that changes a font or member for measuring
// sets it back.
//
// Sections reach the painters as columns of text blocks (cwjtextcell.h);
// the readers fill them from the document, the painters lay them out.
class CWjPrintoutReport : public CWjPrintout
{
    Q_OBJECT

public:
    CWjPrintoutReport(QObject *parent, const QList<int> &entryIds);
    ~CWjPrintoutReport() override;

    // Job.
    void print(CWjPrintoutMode mode, const QString &fileName, bool askFileName);
    bool begin_print(CWjPrintoutMode mode, const QString &fileName, bool ask);
    void enable_signature_line();
    void start_report(QPainter *painter);
    void next_page(QPainter *painter);
    void print_report_head(QPainter *painter, int top);
    // A text of the report head: on one line, or wrapped at the usable
    // width where one line would be wider.
    struct HeadPiece
    {
        QString text;
        QRect rect;
        QRect measured;
        bool wrapped = false;
    };
    static const int HeadPieceFlags;
    HeadPiece head_piece(QPainter *painter, const QString &text);
    void draw_head_piece(QPainter *painter, const HeadPiece &piece);
    QString page_text();
    // A person type as the workforce columns print it: a long one cut after
    // whole characters and marked.
    static QString person_type_text(const QString &type);
    void print_separator(QPainter *painter, int y);
    bool print_report(QPainter *painter);
    // Column gap, line height and label width from the contents font; once
    // per job.
    void measure_metrics(QPainter *painter);

    // Cells and single-column sections.
    QRect cells_rect(QPainter *painter, const QFont &font, int width, const CWjTextBlock &cells);
    QRect cells_rect_in(QPainter *painter, const QFont &font, const QRect &bounds,
                        const CWjTextBlock &cells);
    QRect lines_rect(QPainter *painter, const QFont &font, int width, const CWjTextBlock &block,
                     int flags);
    // The width of the column's longest word in the contents font: below it
    // a column breaks its words.
    int longest_word(QPainter *painter, const CWjTextColumn &column);
    // The width of the column's widest line in the contents font, laid out
    // without wrapping, a unit more than its bounding width; 0 for none:
    // at it no line of the column wraps.
    int widest_line(QPainter *painter, const CWjTextColumn &column);
    // The width of the column's widest letter, each cell in its own font, a
    // unit more than its bounding width; 0 for none: narrower than that a
    // column cannot hold its text, as a letter cannot be cut.
    int widest_letter(QPainter *painter, const CWjTextColumn &column);
    // How narrow the two columns beside a column of times (list 9, the
    // report's equipment table) may go: a few letters a line, down to
    // `few` or their floors, and never below a letter where a letter of each
    // of the three fits in room beside the others (a letter wider than its
    // column would stand past it, and past the margin beside the last).
    struct NarrowestBesideTimes
    {
        int letters[3] = { 0, 0, 0 };
        int least1 = 0;
        int least3 = 0;
        bool lettersFit = true;
        // The times' width once the columns beside have their least: where
        // their longest word would leave those less, the times break their
        // words too.
        int times(int wanted, int room) const;
        // Where not even a letter of each fits: each column takes its
        // letter's share of room, so that none stands far past it.
        void shares(int room, int &w1, int &w2, int &w3) const;
    };
    NarrowestBesideTimes narrowest_beside_times(QPainter *painter, const CWjTextColumn &c1,
                                                const CWjTextColumn &times, const CWjTextColumn &c3,
                                                int floor1, int floor3, int few, int room);
    // Widths for columns side by side that together may take no more than
    // room: each as wide as it wants where all fit; otherwise each gives way
    // in proportion to what it wants beyond its floor (its longest word),
    // and where even the floors do not fit, the floors give way alike.
    static QVector<int> shared_widths(const QVector<int> &wanted, const QVector<int> &floors,
                                      int room);
    // Widths for a table whose columns of numbers (counts, times, hours)
    // must never break inside a value: where not all fit, the text columns
    // give way first, down to their floors and then below them (the widest
    // floors first, breaking their words), before a number column gives
    // way; a number column goes below its longest word only where those
    // words alone do not fit.
    // With values, the widths of the number columns' widest values (their
    // longest words with a digit): where even the longest words do not fit,
    // a unit beside a value ("Mannstunden", "Uhr") breaks, the value never.
    static QVector<int> numbers_first_widths(const QVector<int> &wanted, const QVector<int> &floors,
                                             const QVector<bool> &numbers, int room,
                                             const QVector<int> &values = {});
    // The width of the column's widest word with a digit, a unit more than
    // its bounding width; 0 for none.
    int longest_value(QPainter *painter, const CWjTextColumn &column);
    // The widths with none below its column's widest letter, where the
    // letters of all fit in room together: a letter wider than its column
    // stands past it, over the column beside. The room comes from what the
    // others hold beyond their own letters.
    static QVector<int> letters_kept(const QVector<int> &widths, const QVector<int> &letters,
                                     int room);
    // The workforce table's widest letters less what each may reach into
    // the gap beside it without meeting the column across.
    static QVector<int> letters_beside_gaps(const QVector<int> &letters, int gap);
    // How tall the cell prints in print_cells at this width.
    int cell_height(QPainter *painter, const QFont &font, int width, const CWjTextCell &cell,
                    int flags, bool baseFontMetrics);
    int print_cells(QPainter *painter, const QFont &font, const QPoint &pos, int width,
                    const CWjTextBlock &cells, int breakAfterLines, int flags,
                    bool baseFontMetrics);
    bool orphan_break(QPainter *painter, const QFont &font, const QPoint &pos, int width,
                      const CWjTextBlock &block);
    int widow_break(QPainter *painter, const QFont &font, const QPoint &pos, int width,
                    const CWjTextBlock &block);
    // True when a heading printed at current_y would keep fewer than two
    // lines of its body (blocks at x, width) on its page: the body's first
    // lines do not fit, or the widow rule breaks the first block after one.
    bool heading_left_alone(QPainter *painter, int x, int width, const CWjTextColumn &blocks);
    bool print_section(QPainter *painter, const CWjTextBlock &heading, const CWjTextColumn &blocks);

    // Multi-column sections.
    bool print_section_2(QPainter *painter, const CWjTextBlock &heading,
                         const CWjTextColumn &column1, const CWjTextColumn &column2, int widthMode);
    // -2 when the longest words do not fit side by side; with
    // breakLongWords such words are cut at their column's edge instead.
    // With wholeLastColumn the third column's lines count as words: a
    // column of dates is as wide as its widest line, or the section does
    // not fit.
    int print_section_3(QPainter *painter, const CWjTextBlock &heading,
                        const CWjTextColumn &column1, const CWjTextColumn &column2,
                        const CWjTextColumn &column3, double f1, double f2, double f3,
                        bool breakLongWords = false, bool wholeLastColumn = false);
    int fit_section(QPainter *painter, const QString &title, const QString &subtitle,
                    const CWjTextColumn &column1, const CWjTextColumn &column2,
                    const CWjTextColumn &column3, double f1, double f2, double f3,
                    bool wholeLastColumn = false);

    // Ruled tables.
    bool print_workforce_table(QPainter *painter, const CWjTextBlock &heading,
                               const CWjTextColumn &c1, const CWjTextColumn &c2,
                               const CWjTextColumn &c3, const CWjTextColumn &c4,
                               const CWjTextColumn &c5, const CWjTextColumn &c6);
    bool print_equipment_table(QPainter *painter, const CWjTextBlock &heading,
                               const CWjTextColumn &c1, const CWjTextColumn &c2,
                               const CWjTextColumn &c3);

    // Text helpers.
    static bool is_blank(const CWjTextColumn &column);
    static QString join_cells(const CWjTextBlock &block);
    static QString long_date_text(const QString &isoDate);
    static QString removal_date_text(const QString &isoDate);
    static QString catch_up_date_text(const QString &isoDate);
    static QString time_text(const QString &isoTime);
    // Minutes as hours and minutes, "1:05"; negative ones with a leading "-".
    static QString duration_text(int minutes);
    static void append_blocks(const QMap<int, CWjTextBlock> &blocksById, CWjTextColumn &column);
    // The printed wording of a print text.
    static QString print_text(int index);

    // Readers of the report head and the first sections.
    QString get_report_number();
    QString get_inspection_datime();
    void get_weather(int entryId, CWjTextColumn &column);
    void get_attendee(int entryId, CWjTextColumn &companies, CWjTextColumn &comments);
    CWjPersonSum get_workforce(int entryId, CWjTextColumn &c1, CWjTextColumn &c2, CWjTextColumn &c3,
                               CWjTextColumn &c4, CWjTextColumn &c5, CWjTextColumn &c6,
                               double &totalHours);
    void get_progress(int entryId, CWjTextColumn &column);

    // Readers of the later sections and of the photos.
    void get_acceptance(int entryId, CWjTextColumn &companies, CWjTextColumn &descriptions);
    void get_incidents(int entryId, CWjTextColumn &column);
    void get_measures(int entryId, CWjTextColumn &blocks, CWjTextColumn &times);
    void get_tasks(int entryId, int taskType, CWjTextColumn &companies,
                   CWjTextColumn &descriptions);
    void get_interventions(int entryId, CWjTextColumn &column);
    void get_defects(int entryId, CWjTextColumn &companies, CWjTextColumn &descriptions,
                     CWjTextColumn &dates);
    void get_anonymous_defects(int entryId, CWjTextColumn &column);
    void get_advantage(int entryId, CWjTextColumn &companies, CWjTextColumn &descriptions,
                       CWjTextColumn &dates);
    void get_invalidities(int entryId, CWjTextColumn &companies, CWjTextColumn &descriptions,
                          CWjTextColumn &dates);
    void get_concerns(int entryId, CWjTextColumn &companies, CWjTextColumn &descriptions);
    void get_tests(int entryId, CWjTextColumn &column);
    bool get_printStatus4TelephoneNotice(int entryId);
    void get_telephone_notice(int entryId, CWjTextColumn &c1, CWjTextColumn &c2, CWjTextColumn &c3);
    bool get_printStatus4Notice(int entryId);
    void get_notice(int entryId, CWjTextColumn &column);
    void get_materials(int entryId, CWjTextColumn &column);
    void get_sample(int entryId, CWjTextColumn &column);
    void get_documents(int entryId, CWjTextColumn &c1, CWjTextColumn &c2, CWjTextColumn &c3);
    void get_equipment(int entryId, CWjTextColumn &c1, CWjTextColumn &c2, CWjTextColumn &c3,
                       int &operatingMinutes, int &downtimeMinutes);
    void get_photo_idents(int entryId, QMap<int, QList<CWjPhotoIdent>> &photos);
    bool get_photo(int photoId, QImage &image, CWjTextBlock &caption);

    // Photo pages.
    static QList<KVXPhotoPage> plan_photo_pages(const QList<CWjPhotoIdent> &photos);
    void print_photo_page(QPainter *painter, int layout, const QList<CWjPhotoIdent> &photos);
    void print_portrait_photo_page(QPainter *painter, int layout,
                                   const QList<CWjPhotoIdent> &photos);
    // Pictures and caption boxes of one page, from the pictures' own sizes
    // (an empty size for a picture that could not be loaded) and the
    // captions, measured in the painter's current font.
    QVector<KVXPhotoPlace> photo_places(QPainter *painter, int layout, const QList<QSize> &pictures,
                                        const QStringList &captions);
    static QImage scaled_image(const QImage &image, int w, int h);
    QStringList wrap_words(QPainter *painter, int width, const QString &text);
    void print_text_box(QPainter *painter, const QRect &box, const QString &text);

    // Pages counted and pages painted of every report laid out so far; the
    // two passes agree when each pair is equal.
    const QList<QPair<int, int>> &report_pages() const { return m_reportPages; }
    // The places of every photo page painted so far, in page order.
    const QList<QVector<KVXPhotoPlace>> &photo_pages_painted() const { return m_photoPages; }

    static const int BodyFlags;

    QList<int> entry_ids;
    int current_entry_id = -1;
    int char_width = 0;
    int half_char_width = 0;
    int line_height = 0;
    int half_line_height = 0;
    int label_width = 0;
    QFont heading_font;
    QFont small_font;
    int head_height = 0;
    int photo_head_height = 0;
    bool paint_pass = false;
    bool section_printed = false;
    int current_y = 0;
    int column_top = 0;
    int row_bottom = 0;
    bool page_broken = false;
    QList<int> photo_ids1;
    QList<int> photo_ids2;
    QList<int> photo_ids3;
    QList<int> photo_ids4;
    QList<int> photo_ids5;

private:
    // Lays the report's tables out with its line model and page breaks.
    friend class CWjReportTablePainter;

    // Report members that a dry run changes and puts back.
    struct LayoutState
    {
        int currentY, currentPage, headHeight, photoHeadHeight, columnTop, rowBottom;
        bool pageBroken, paintPass, sectionPrinted;
    };

    // The rows of one report section in id order, each handed to take with
    // whether its company still exists; a failed read is shown and gives no
    // rows, and the printout goes on.
    void read_section(int kind, int entryId, const QStringList &columns,
                      const std::function<void(const KVXPrintRow &, bool)> &take);
    // The report row's values; none for a failed read (shown) or no report.
    KVXPrintRows read_entry(int entryId, const QStringList &columns);
    // The progress kinds: delays 1, obstructions 2, acceptances 3,
    // deficiencies 4; dates only where a column is given.
    void read_progress(int entryId, int type, QString (*dateText)(const QString &),
                       CWjTextColumn &companies, CWjTextColumn &descriptions, CWjTextColumn *dates);
    // One text column or flag of the report row; name is a constant of the
    // caller's, never data.
    void read_entry_text(int entryId, const QString &name, CWjTextColumn &column);
    bool read_entry_flag(int entryId, const QString &name);
    void paint_photo_page(QPainter *painter, int layout, const QList<CWjPhotoIdent> &photos);
    bool load_photo(const QByteArray &bytes, const QString &label, QImage &image);
    int photo_count(int photoId) const;

    // The steps of one report's pages: its section groups, each closed by a
    // rule where something of it printed, then the photo pages.
    using PhotoCategories = QMap<int, QList<CWjPhotoIdent>>;
    static CWjTextBlock heading_block(int index);
    CWjTextBlock with_photo_note(CWjTextBlock block, const PhotoCategories &photos, int category,
                                 int noteIndex) const;
    void mark_printed(bool printed);
    void end_section_group(QPainter *painter);
    void print_weather(QPainter *painter);
    void print_attendance_and_workforce(QPainter *painter);
    void print_progress_group(QPainter *painter, const PhotoCategories &photos);
    void print_measures_group(QPainter *painter, const PhotoCategories &photos);
    void print_deficiencies_group(QPainter *painter, const PhotoCategories &photos);
    void print_notes_group(QPainter *painter);
    void print_materials_group(QPainter *painter, const PhotoCategories &photos);
    void print_documents_group(QPainter *painter);
    void print_equipment(QPainter *painter);
    void print_photo_pages(QPainter *painter, const PhotoCategories &photos);

    LayoutState save_layout() const;
    void restore_layout(const LayoutState &state);
    // The lines of a block whose last page would hold a single line move from
    // the page before until it holds two; a paragraph of twelve or more lines
    // stays. Returns the number of lines to print before a forced break, -1
    // for none, and sets moved when at least one line moved.
    static int widow_correction(int total, int onPage, int textLinesOnPage, QList<int> recent,
                                bool *moved);
    int line_height_of(QPainter *painter);
    // Room for text on a page after a break: below the report head down to
    // the body bottom.
    int page_capacity() const;
    // A cell's text lines as the line model places them (text_lines with a
    // fresh page's room), in the painter's current font.
    QStringList cell_lines(QPainter *painter, const QString &text, int width, int flags);
    // Where a word of a cell of this width is cut: headings may reach into
    // the gap before the body, as the longer default headings do, short of
    // the body by a fifth of the gap.
    int cut_width(int width) const
    {
        return m_inHeading ? width + char_width - qMax(1, char_width / 5) : width;
    }
    // Marks the measuring and printing of a section heading.
    struct HeadingScope
    {
        explicit HeadingScope(CWjPrintoutReport *report)
            : m_report(report)
        {
            m_report->m_inHeading = true;
        }
        ~HeadingScope() { m_report->m_inHeading = false; }
        CWjPrintoutReport *m_report;
    };
    bool m_inHeading = false;
    // Places the block's lines from y (moved below them) as orphan_break
    // counts them into count: 1 when a line does not fit, 2 once more than
    // one line stands, 0 when the block ends first.
    int orphan_walk(QPainter *painter, const QFont &font, int &y, int width,
                    const CWjTextBlock &block, int &count);
    // The heading of a ruled table in the label column, on the next page
    // where it or the table's first row (firstRowHeight tall, beside it) does
    // not fit; the bottom of the heading's row.
    int print_table_heading(QPainter *painter, const CWjTextBlock &heading, int firstRowHeight);
    // Where the body of a page begins, below the report head: a page broken
    // here would be left empty.
    bool at_page_top() const { return current_y <= body_top + head_height + line_height; }
    void break_sheet(QPainter *painter);
    void print_one_report(QPainter *painter, int entryId);

    QList<QPair<int, int>> m_reportPages;
    QList<QVector<KVXPhotoPlace>> m_photoPages;
    // Pages written so far in the whole job; preview files are numbered by it.
    int m_sheet = 0;
    // The painter could not finish the output; nothing else has said so.
    bool m_unfinishedPainter = false;
};

#endif // CWJPRINTOUTREPORT_H
