/*
 * Sizes and centres widgets by the primary screen's available area, and converts texts, file names
 * and integer lists. Both resize functions compute with shareOf() and then, if asked, call
 * centerOnDesktop(). Nothing is kept between calls, so their order does not matter.
 */
#include "core/wjhelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

namespace {

QRect availableDesktop()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Multiplies first, then cuts the fraction off: 33 percent of 1080 is 35640 * 0.01 = 356.4, so
// 356.
int shareOf(int length, int percent)
{
    return int(double(percent * length) * 0.01);
}

} // namespace

QSize shareOfDesktop(const QSize &available, int widthPercent, int heightPercent)
{
    return QSize(shareOf(available.width(), widthPercent),
                 shareOf(available.height(), heightPercent));
}

void resizeToDesktop(QWidget *widget, int widthPercent, int heightPercent, bool centre)
{
    if (!widget)
        return;
    // The size is set before centring, because centerOnDesktop() computes the position from the
    // widget's current width and height.
    widget->resize(shareOfDesktop(availableDesktop().size(), widthPercent, heightPercent));
    if (centre)
        centerOnDesktop(widget);
}

void resizeWidthToDesktop(QWidget *widget, int widthPercent, bool centre)
{
    if (!widget)
        return;
    widget->resize(shareOf(availableDesktop().width(), widthPercent), widget->height());
    if (centre)
        centerOnDesktop(widget);
}

void centerOnDesktop(QWidget *widget)
{
    if (!widget)
        return;
    const QRect area = availableDesktop();
    widget->move((area.width() - widget->width()) >> 1, (area.height() - widget->height()) >> 1);
}

QString joinInBrackets(const QString &inner, const QString &outer, bool newLine)
{
    QString result = outer;
    if (inner.isEmpty())
        return result;
    if (!outer.isEmpty())
        result += newLine ? QStringLiteral("\n(") : QStringLiteral(" (");
    result += inner;
    if (!outer.isEmpty())
        result += QLatin1Char(')');
    return result;
}

QString originalFileName(const QString &path)
{
    // Without this an empty path would come back as a lone dot.
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    QString base = info.completeBaseName();
    int start = base.size();
    // start stops at the first of the trailing digits: in "Plan_A_00012" it goes from 12 down to
    // 7, position 6 holds the '_', and the base is cut to "Plan_A".
    while (start > 0 && base.at(start - 1).isDigit())
        --start;
    // Only a counter of at least one digit after a '_' that does not open the
    // name is the store's; "_00012.pdf" and "Plan_.pdf" are the user's names.
    if (start < base.size() && start >= 2 && base.at(start - 1) == QLatin1Char('_'))
        base.truncate(start - 1);
    return base + QLatin1Char('.') + info.suffix();
}

QStringList intListToStringList(const QList<int> &list)
{
    QStringList result;
    result.reserve(list.size());
    for (int value : list)
        result << QString::number(value);
    return result;
}

QList<int> stringListToIntList(const QStringList &list)
{
    QList<int> result;
    result.reserve(list.size());
    for (const QString &text : list)
        result << text.toInt();
    return result;
}

QString userDocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt may name a documents folder that does not exist, so it is checked first.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}
