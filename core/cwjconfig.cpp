#include "core/cwjconfig.h"

#include "core/kvxsettingsfileformat.h"
#include "core/wjconstants.h"
#include "core/wjhelpers.h"

#include <QCoreApplication>

const char *const CWjConfig::DefaultHeaderFontText = "Arial, 10,-1,5,75,0,0,0,0,0";
const char *const CWjConfig::DefaultTitleFontText = "Arial,17,-1,5,75,0,0,0,0,0";
const char *const CWjConfig::DefaultContentsFontText = "Arial,9,-1,5,50,0,0,0,0,0";
const char *const CWjConfig::DefaultFooterFontText = "Arial, 7,-1,5,50,0,0,0,0,0";
const char *const CWjConfig::DefaultSmallFooterFontText = "Arial, 5,-1,5,50,0,0,0,0,0";

namespace {

CWjConfig *s_instance = nullptr;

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

// A stored font that reads back as the font in memory keeps its text: the
// stored form may differ from Qt's own (blanks before the size), and
// confirming unchanged fonts must not rewrite them. Compared in the stored
// form: fonts that went through a widget differ in fields never stored.
void writeFont(CWjSettings &settings, const QString &key, const QFont &font)
{
    QVariant value;
    if (settings.readValue(key, value)) {
        QFont stored;
        if (stored.fromString(value.toString()) && stored.toString() == font.toString())
            return;
    }
    settings.writeValue(key, font.toString());
}

void readDirectory(CWjSettings &settings, const QString &key, QString &directory)
{
    QVariant value;
    if (settings.readValue(key, value))
        directory = value.toString();
}

// As the margins' dialog shows them: a margin beyond its range counts as the
// nearer bound, text that is no number as the default, never as 0.
int readMargin(const QString &key)
{
    return KVXSettingsFileFormat::storedInt(key);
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
    , m_pdfDirectory(userDocumentsFolder())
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

// The defaults are those the settings exchange file writes for an absent key.
int CWjConfig::defaultLeftMargin()
{
    return KVXSettingsFileFormat::defaultInt(WjKey::PrintoutLeftMargin);
}

int CWjConfig::defaultRightMargin()
{
    return KVXSettingsFileFormat::defaultInt(WjKey::PrintoutRightMargin);
}

int CWjConfig::defaultTopMargin()
{
    return KVXSettingsFileFormat::defaultInt(WjKey::PrintoutTopMargin);
}

int CWjConfig::defaultBottomMargin()
{
    return KVXSettingsFileFormat::defaultInt(WjKey::PrintoutBottomMargin);
}

int CWjConfig::defaultImageSize()
{
    return KVXSettingsFileFormat::defaultInt(WjKey::ImageSize);
}

int CWjConfig::defaultSketchWidth()
{
    return KVXSettingsFileFormat::defaultInt(WjKey::SketchWidth);
}

int CWjConfig::defaultSketchHeight()
{
    return KVXSettingsFileFormat::defaultInt(WjKey::SketchHeight);
}

void CWjConfig::readSettings()
{
    readFont(m_settings, WjKey::PrintoutHeaderFont, m_headerFont);
    readFont(m_settings, WjKey::PrintoutTitleFont, m_titleFont);
    readFont(m_settings, WjKey::PrintoutContentsFont, m_contentsFont);
    readFont(m_settings, WjKey::PrintoutFooterFont, m_footerFont);
    readFont(m_settings, WjKey::PrintoutSmallFooterFont, m_smallFooterFont);
    readDirectory(m_settings, WjKey::PrintoutPdfDirectory, m_pdfDirectory);
    m_leftMargin = readMargin(WjKey::PrintoutLeftMargin);
    m_rightMargin = readMargin(WjKey::PrintoutRightMargin);
    m_topMargin = readMargin(WjKey::PrintoutTopMargin);
    m_bottomMargin = readMargin(WjKey::PrintoutBottomMargin);
    readDirectory(m_settings, WjKey::LogoDirectory, m_logoDirectory);
}

void CWjConfig::writeSettings()
{
    writeFont(m_settings, WjKey::PrintoutHeaderFont, m_headerFont);
    writeFont(m_settings, WjKey::PrintoutTitleFont, m_titleFont);
    writeFont(m_settings, WjKey::PrintoutContentsFont, m_contentsFont);
    writeFont(m_settings, WjKey::PrintoutFooterFont, m_footerFont);
    writeFont(m_settings, WjKey::PrintoutSmallFooterFont, m_smallFooterFont);
    m_settings.writeValue(WjKey::PrintoutPdfDirectory, m_pdfDirectory);
    m_settings.writeValue(WjKey::PrintoutLeftMargin, m_leftMargin);
    m_settings.writeValue(WjKey::PrintoutRightMargin, m_rightMargin);
    m_settings.writeValue(WjKey::PrintoutTopMargin, m_topMargin);
    m_settings.writeValue(WjKey::PrintoutBottomMargin, m_bottomMargin);
    m_settings.writeValue(WjKey::LogoDirectory, m_logoDirectory);
    m_settings.sync();
}

namespace CWjBackups {

int storedCount(const QSettings &settings)
{
    return KVXSettingsFileFormat::storedInt(settings, WjKey::NumberOfBackups);
}

int storedCount()
{
    return storedCount(CWjSettings());
}

} // namespace CWjBackups
