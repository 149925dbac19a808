#ifndef CWJCONFIG_H
#define CWJCONFIG_H

#include "core/cwjsettings.h"

#include <QFont>
#include <QObject>
#include <QString>

// The values the setting dialogs let a user choose. A value that comes from
// elsewhere (a settings file of another PC) is held to the same bounds, so
// that nothing can be stored that the dialog itself would not store.
struct KVXRange
{
    int minimum;
    int maximum;
    bool contains(int value) const { return value >= minimum && value <= maximum; }
};

namespace CWjRanges {
constexpr KVXRange BackupCount { 0, 25 };
// Megabytes.
constexpr KVXRange FileSizeWarning { 0, 2000 };
// Pixels of the longer side.
constexpr KVXRange ImageSize { 300, 5000 };
// A side of 0 pixels is no canvas at all.
constexpr KVXRange SketchSize { 1, 10000 };
// Millimetres.
constexpr KVXRange PrintoutMargin { 0, 70 };
// Points, as the font dialog accepts them.
constexpr KVXRange FontPointSize { 1, 512 };
// Pixels of one column of a company table.
constexpr KVXRange ColumnWidth { 0, 10000 };
// Index of the last tip shown; -1 before the first.
constexpr KVXRange TipIndex { -1, 999 };
// The three built-in album layouts and the own one (3).
constexpr KVXRange AlbumLayout { 0, 3 };
} // namespace CWjRanges

// The number of backup generations a save in place keeps. The backup dialog,
// the save and the settings exchange read it here alone, so that the count a
// PC's saves keep is the count its dialog shows and its exchange file carries.
namespace CWjBackups {
// Without a stored choice.
constexpr int DefaultCount = 5;
// The stored choice held to the dialog's range. Only a 0 the user chose
// switches backups off: a stored value below the range or no whole number
// gives DefaultCount, and one beyond it the largest count.
int storedCount(const QSettings &settings);
int storedCount();
} // namespace CWjBackups

// The per-user configuration of the printouts: five fonts, four margins in
// millimetres, the last PDF folder and the last logo folder. One instance per
// process, owned by the application object; it reads the settings when it is
// created and writes all of them when it is destroyed. Setters change memory
// only; writeSettings stores.
class CWjConfig : public QObject
{
    Q_OBJECT

public:
    static CWjConfig *instance();
    ~CWjConfig() override;

    const QFont &headerFont() const { return m_headerFont; }
    const QFont &titleFont() const { return m_titleFont; }
    const QFont &contentsFont() const { return m_contentsFont; }
    const QFont &footerFont() const { return m_footerFont; }
    const QFont &smallFooterFont() const { return m_smallFooterFont; }

    void setHeaderFont(const QFont &font) { m_headerFont = font; }
    void setTitleFont(const QFont &font) { m_titleFont = font; }
    void setFooterFont(const QFont &font) { m_footerFont = font; }
    // The small footer follows the contents font but keeps its own point size.
    void setContentsFont(const QFont &font);

    QFont defaultHeaderFont();
    QFont defaultTitleFont();
    QFont defaultContentsFont();
    QFont defaultFooterFont();

    int leftMargin() const { return m_leftMargin; }
    int rightMargin() const { return m_rightMargin; }
    int topMargin() const { return m_topMargin; }
    int bottomMargin() const { return m_bottomMargin; }
    void setLeftMargin(int mm) { m_leftMargin = mm; }
    void setRightMargin(int mm) { m_rightMargin = mm; }
    void setTopMargin(int mm) { m_topMargin = mm; }
    void setBottomMargin(int mm) { m_bottomMargin = mm; }
    static int defaultLeftMargin();
    static int defaultRightMargin();
    static int defaultTopMargin();
    static int defaultBottomMargin();

    const QString &pdfDirectory() const { return m_pdfDirectory; }
    void setPdfDirectory(const QString &directory) { m_pdfDirectory = directory; }
    const QString &logoDirectory() const { return m_logoDirectory; }
    void setLogoDirectory(const QString &directory) { m_logoDirectory = directory; }

    // Values of "foto/imagesize", "sketch/width" and "sketch/height" when absent.
    static int defaultImageSize();
    static int defaultSketchWidth();
    static int defaultSketchHeight();

    void readSettings();
    void writeSettings();

    // The stored form of the default fonts (the blank before some sizes is
    // part of it).
    static const char *const DefaultHeaderFontText;
    static const char *const DefaultTitleFontText;
    static const char *const DefaultContentsFontText;
    static const char *const DefaultFooterFontText;
    static const char *const DefaultSmallFooterFontText;

private:
    CWjConfig();
    QFont parseDefault(const char *text);

    CWjSettings m_settings;
    QFont m_headerFont;
    QFont m_titleFont;
    QFont m_contentsFont;
    QFont m_footerFont;
    QFont m_smallFooterFont;
    QFont m_defaultFont;
    int m_leftMargin = 0;
    int m_rightMargin = 0;
    int m_topMargin = 0;
    int m_bottomMargin = 0;
    QString m_pdfDirectory;
    QString m_logoDirectory;
};

#endif // CWJCONFIG_H
