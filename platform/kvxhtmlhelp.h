#ifndef KVXHTMLHELP_H
#define KVXHTMLHELP_H

#include <QString>

class QWidget;

// Compiled help: shows a ".chm" file, or a page inside it written as
// "<file>.chm::/<page>.htm", with the user's default viewer through the
// opener. The page travels as the URL's fragment; a viewer that cannot jump
// to it shows the start page. Nothing is said when the file is missing.
namespace KVXHtmlHelp {

enum Command { DisplayTopic = 0 };

// The caller only parents what a viewer might show; the result says whether
// the opener took the request.
bool htmlHelp(QWidget *caller, const QString &fileAndTopic, int command, quintptr data);

} // namespace KVXHtmlHelp

#endif // KVXHTMLHELP_H
