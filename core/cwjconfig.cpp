#include "core/cwjconfig.h"

#include <QCoreApplication>

const char *const CWjConfig::DefaultHeaderFontText = "Arial, 10,-1,5,75,0,0,0,0,0";
const char *const CWjConfig::DefaultTitleFontText = "Arial,17,-1,5,75,0,0,0,0,0";
const char *const CWjConfig::DefaultContentsFontText = "Arial,9,-1,5,50,0,0,0,0,0";
const char *const CWjConfig::DefaultFooterFontText = "Arial, 7,-1,5,50,0,0,0,0,0";
const char *const CWjConfig::DefaultSmallFooterFontText = "Arial, 5,-1,5,50,0,0,0,0,0";

namespace {

CWjConfig *s_instance = nullptr;

const QString HeaderFontKey = QStringLiteral("Printout/Kopfzeile");
const QString TitleFontKey = QStringLiteral("Printout/Überschriften");
const QString ContentsFontKey = QStringLiteral("Printout/Normaltext");
const QString FooterFontKey = QStringLiteral("Printout/Fußzeile");
const QString SmallFooterFontKey = QStringLiteral("Printout/Fußzeile klein");
const QString PdfDirectoryKey = QStringLiteral("Printout/PDF directory");
const QString LeftMarginKey = QStringLiteral("Printout/Left Margin");
const QString RightMarginKey = QStringLiteral("Printout/Right Margin");
const QString TopMarginKey = QStringLiteral("Printout/Top Margin");
const QString BottomMarginKey = QStringLiteral("Printout/Bottom Margin");
const QString LogoDirectoryKey = QStringLiteral("Logo/logo directory");

void readFont(CWjSettings &settings, const QString &key, QFont &font)
{
    QVariant value;
    if (!settings.readValue(key, value))
        return;
    QFont stored;
    // A text the parser rejects leaves the font as it was.
    if (stored.fromString(value.toString()))
        font = stored;
}

void readDirectory(CWjSettings &settings, const QString &key, QString &directory)
{
    QVariant value;
    if (settings.readValue(key, value))
        directory = value.toString();
}

int readMargin(CWjSettings &settings, const QString &key, int fallback)
{
    QVariant value;
    if (!settings.readValue(key, value))
        return fallback;
    return value.toString().trimmed().toInt();
}

} // namespace

CWjConfig *CWjConfig::instance()
{
    if (!s_instance) {
        s_instance = new CWjConfig;
        s_instance->setParent(QCoreApplication::instance());
        s_instance->m_headerFont.fromString(QLatin1String(DefaultHeaderFontText));
        s_instance->m_titleFont.fromString(QLatin1String(DefaultTitleFontText));
        s_instance->m_contentsFont.fromString(QLatin1String(DefaultContentsFontText));
        s_instance->m_footerFont.fromString(QLatin1String(DefaultFooterFontText));
        s_instance->m_smallFooterFont.fromString(QLatin1String(DefaultSmallFooterFontText));
        s_instance->readSettings();
    }
    return s_instance;
}

CWjConfig::CWjConfig()
    : QObject(nullptr)
    , m_settings(this)
    , m_pdfDirectory(QCoreApplication::applicationDirPath())
    , m_logoDirectory(QCoreApplication::applicationDirPath())
{
}

// Written unconditionally at exit. The pointer is cleared so that a later
// application object in the same process gets a fresh configuration instead
// of a dangling one.
CWjConfig::~CWjConfig()
{
    writeSettings();
    if (s_instance == this)
        s_instance = nullptr;
}

void CWjConfig::setContentsFont(const QFont &font)
{
    const qreal smallSize = m_smallFooterFont.pointSizeF();
    m_contentsFont = font;
    m_smallFooterFont = font;
    if (smallSize > 0)
        m_smallFooterFont.setPointSizeF(smallSize);
}

QFont CWjConfig::parseDefault(const char *text)
{
    m_defaultFont.fromString(QLatin1String(text));
    return m_defaultFont;
}

QFont CWjConfig::defaultHeaderFont()
{
    return parseDefault(DefaultHeaderFontText);
}

QFont CWjConfig::defaultTitleFont()
{
    return parseDefault(DefaultTitleFontText);
}

QFont CWjConfig::defaultContentsFont()
{
    return parseDefault(DefaultContentsFontText);
}

QFont CWjConfig::defaultFooterFont()
{
    return parseDefault(DefaultFooterFontText);
}

void CWjConfig::readSettings()
{
    readFont(m_settings, HeaderFontKey, m_headerFont);
    readFont(m_settings, TitleFontKey, m_titleFont);
    readFont(m_settings, ContentsFontKey, m_contentsFont);
    readFont(m_settings, FooterFontKey, m_footerFont);
    readFont(m_settings, SmallFooterFontKey, m_smallFooterFont);
    readDirectory(m_settings, PdfDirectoryKey, m_pdfDirectory);
    m_leftMargin = readMargin(m_settings, LeftMarginKey, defaultLeftMargin());
    m_rightMargin = readMargin(m_settings, RightMarginKey, defaultRightMargin());
    m_topMargin = readMargin(m_settings, TopMarginKey, defaultTopMargin());
    m_bottomMargin = readMargin(m_settings, BottomMarginKey, defaultBottomMargin());
    readDirectory(m_settings, LogoDirectoryKey, m_logoDirectory);
}

void CWjConfig::writeSettings()
{
    m_settings.writeValue(HeaderFontKey, m_headerFont.toString());
    m_settings.writeValue(TitleFontKey, m_titleFont.toString());
    m_settings.writeValue(ContentsFontKey, m_contentsFont.toString());
    m_settings.writeValue(FooterFontKey, m_footerFont.toString());
    m_settings.writeValue(SmallFooterFontKey, m_smallFooterFont.toString());
    m_settings.writeValue(PdfDirectoryKey, m_pdfDirectory);
    m_settings.writeValue(LeftMarginKey, m_leftMargin);
    m_settings.writeValue(RightMarginKey, m_rightMargin);
    m_settings.writeValue(TopMarginKey, m_topMargin);
    m_settings.writeValue(BottomMarginKey, m_bottomMargin);
    m_settings.writeValue(LogoDirectoryKey, m_logoDirectory);
    m_settings.sync();
}
