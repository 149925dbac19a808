#include "app/kvxprogram.h"
#include "app/kvxstartup.h"
#include "platform/kvxfileplacing.h"
#include "resources/kvxresources.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before any thread runs: the files the user saves get their rights
    // from it for the whole run.
    KVXFilePlacing::readUmaskAtStart();
    KVXResources::init();
    const QStringList arguments = KVXStartup::commandLineArguments(argc, argv);
    argc = KVXStartup::withoutDocumentArgument(argc, argv);
    QApplication app(argc, argv);
    return KVXProgram::run(app, arguments);
}
