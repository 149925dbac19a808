#ifndef WJHELPERS_H
#define WJHELPERS_H

#include <QList>
#include <QString>
#include <QStringList>

class QSize;
class QWidget;

// Helpers the whole program shares. Later code calls these rather than
// writing their own sizing code; busy work goes through KVXMessage::Busy.

// Sizes by a share (percent) of the primary screen's available area.
void resizeToDesktop(QWidget *widget, int widthPercent, int heightPercent, bool centre);
void resizeWidthToDesktop(QWidget *widget, int widthPercent, bool centre);
// Moves the widget to the middle of the available area, measured from the
// screen's top left corner.
void centerOnDesktop(QWidget *widget);
// The size that resizeToDesktop gives on an available area of this size.
QSize shareOfDesktop(const QSize &available, int widthPercent, int heightPercent);

// outer + " (" + inner + ")" (or "\n(" with newLine); either text alone
// without brackets.
QString joinInBrackets(const QString &inner, const QString &outer, bool newLine);

// The file name of an attached document without the "_NNNNN" counter that
// the document store adds: ".../Plan_A_00012.pdf" gives "Plan_A.pdf".
QString originalFileName(const QString &path);

// Where output the user saves (PDFs) is proposed when no folder was used yet:
// the user's documents folder, else the home folder; never the program's own.
QString userDocumentsFolder();

// Integer lists (column widths and the like) travel through the settings as
// texts. A text that is no number reads as 0 and keeps its place.
QStringList intListToStringList(const QList<int> &list);
QList<int> stringListToIntList(const QStringList &list);

#endif // WJHELPERS_H
