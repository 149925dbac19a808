#include "app/kvxprogram.h"
#include "app/kvxstartup.h"
#include "resources/kvxresources.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    KVXResources::init();
    const QStringList arguments = KVXStartup::commandLineArguments(argc, argv);
    argc = KVXStartup::withoutDocumentArgument(argc, argv);
    QApplication app(argc, argv);
    return KVXProgram::run(app, arguments);
}
