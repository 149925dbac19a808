#ifndef KVXREPORT_H
#define KVXREPORT_H

// A small report engine: a definition file of ours (XML) names read-only
// queries and a flow of texts, lines and tables; the engine runs the queries
// through a row source the caller gives it and lays the result out on A4 pages
// that paint on a preview, a printer or a PDF alike.
//
// Definition files are user files, so their SQL is not trusted: every data
// source must be one SELECT (or WITH) statement and runs with the connection
// switched to query_only; anything else stops the run with a reason.
//
// Body elements: text, line, space, pagebreak, table (of a source's rows)
// and group (a run of elements). Beside the body, "header" and "footer" hold
// texts printed on every page above and below it, on one line, where
// $P{page} and $P{pages} stand for the page's number and the page count. Any element may carry
// lang="xx" (only for that language) and when="source.column" (only while that column of the
// source's first row is set: not empty, 0 or false). Texts and table cells
// wrap within their width, inside a word too where it is wider than that.

#include <QElapsedTimer>
#include <QFont>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

class QDomElement;
class QLabel;
class QPainter;
class QPlainTextEdit;
class QPrinter;

// Where a run reads its rows. The engine checks every statement before it
// hands it over and counts what comes back; the source owns the connection
// and keeps it from writing while the statement runs.
class KVXReportRowSource
{
public:
    struct Result
    {
        QStringList columns;
        // False when the connection could not be made read-only; the
        // statement then did not run.
        bool readOnly = true;
        // The driver's text of a failed statement or step; empty on success.
        QString error;
    };
    virtual ~KVXReportRowSource() = default;

    virtual bool isOpen() const = 0;
    // Runs one statement that passed KVXReport::checkDataSource. No value
    // may be larger than maxValueBytes; stop() is asked every few thousand
    // steps and a true answer aborts the statement; each row goes to row(),
    // and a false answer ends the reading.
    virtual Result read(const QString &statement, int maxValueBytes,
                        const std::function<bool()> &stop,
                        const std::function<bool(const QStringList &)> &row)
        = 0;
};

// The laid-out pages of one run. Units are dots of 1/300 inch on an A4 page.
class KVXReportOutput
{
public:
    struct Item
    {
        enum Kind { Text, Line };
        Kind kind = Text;
        QRectF rect;
        QString text;
        QFont font;
        int flags = 0;
    };
    using Page = QVector<Item>;

    static constexpr double DotsPerInch = 300.0;
    static QSizeF pageSize();

    QList<Page> pages;
    QString title;

    int pageCount() const { return pages.size(); }
    // Paints one page scaled into the painter's device at its resolution.
    void paintPage(QPainter *painter, int index, double deviceDpi) const;
    // All text of the output in reading order (for checks and searching).
    QString plainText() const;
};

class KVXReport : public QObject
{
    Q_OBJECT

public:
    explicit KVXReport(QObject *parent = nullptr);

    void setReportFile(const QString &path);
    // Two-letter language code; elements with a "lang" attribute only count
    // for that language.
    void setCurrentLanguage(const QString &language);
    // Where the next run reads from; let go when the run has read its rows,
    // so a report never keeps a closed document's connection alive.
    void setRowSource(std::shared_ptr<KVXReportRowSource> rows);

    // Reads the definition, runs its queries and lays out the pages.
    bool runReportToPreview();
    // Paints the laid-out pages on a printer the caller has set up (the
    // print dialog is the caller's); runs the report first when needed.
    bool runReportToPrinter(QPrinter *printer);
    bool runReportToPDF(const QString &fileName);

    bool hasError() const { return !m_error.isEmpty(); }
    QString lastErrorMsg() const { return m_error; }
    const KVXReportOutput &output() const { return m_output; }

    // The checks every data source passes before it runs; empty when it may
    // run, else the reason in the user's words.
    static QString checkDataSource(const QString &sql);

    // A definition is a user file: a source may name endless rows, endless
    // work or huge values. A run reads at most this many rows and characters
    // in all, for at most this long, and no value larger than this; past a
    // bound it stops with the reason.
    static constexpr int DefaultMaxRows = 100000;
    static constexpr int DefaultMaxMilliseconds = 30000;
    static constexpr int MaxValueBytes = 16 * 1024 * 1024;
    static constexpr qint64 MaxTextCharacters = 32 * 1024 * 1024;
    void setLimits(int maxRows, int maxMilliseconds);

signals:
    void reportStarted();
    void reportFinished();
    void pageProgress(int page);

private:
    struct Source
    {
        QStringList columns;
        QList<QStringList> rows;
    };

    bool fail(const QString &message);
    bool runSource(const QString &name, const QString &sql);
    QString substitute(const QString &text) const;
    bool wanted(const QDomElement &element) const;
    void layoutBody(const QDomElement &body);
    // The texts of a "header" or "footer" element on every laid-out page,
    // with $P{page} and $P{pages} the page's number and the page count.
    void addBand(const QDomElement &band, bool foot);
    void newPage();
    void ensureSpace(double height);
    void addText(const QString &text, const QFont &font, int align);
    void addLine();
    void addTable(const QDomElement &table);
    bool paintAll(QPainter *painter, double dpi, QPrinter *printer);

    QString m_file;
    QString m_language;
    std::shared_ptr<KVXReportRowSource> m_rows;
    QString m_error;
    KVXReportOutput m_output;
    QMap<QString, Source> m_sources;
    bool m_ran = false;
    double m_y = 0;
    int m_maxRows = DefaultMaxRows;
    int m_maxMilliseconds = DefaultMaxMilliseconds;
    int m_rowsRead = 0;
    qint64 m_textRead = 0;
    QElapsedTimer m_runTimer;
};

// Shows the pages of a run and pages through them.
class KVXReportPreviewWindow : public QWidget
{
    Q_OBJECT

public:
    explicit KVXReportPreviewWindow(QWidget *parent = nullptr,
                                    Qt::WindowFlags flags = Qt::WindowFlags());

    void setOutput(const KVXReportOutput &output);
    void setReport(KVXReport *report);
    int currentPage() const { return m_page; }
    int pageCount() const { return m_output.pageCount(); }

public slots:
    void showPage(int index);

private:
    KVXReportOutput m_output;
    KVXReport *m_report = nullptr;
    QLabel *m_image;
    QLabel *m_status;
    int m_page = 0;
};

// The designer: a plain text editor for definition files.
class KVXReportDesigner : public QMainWindow
{
    Q_OBJECT

public:
    explicit KVXReportDesigner(QWidget *parent = nullptr,
                               Qt::WindowFlags flags = Qt::WindowFlags());

    void setReport(KVXReport *report);
    bool openFile(const QString &path);
    bool saveFile(const QString &path);
    QString fileName() const { return m_file; }
    QPlainTextEdit *editor() const { return m_editor; }

signals:
    // The designer asks its owner for a path, so file dialogs stay the
    // program's; an empty answer cancels.
    void openRequested();
    void saveAsRequested();

private:
    KVXReport *m_report = nullptr;
    QPlainTextEdit *m_editor;
    QString m_file;
};

#endif // KVXREPORT_H
