#include "app/kvxprogram.h"
#include "resources/kvxresources.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    KVXResources::init();
    QApplication app(argc, argv);
    return KVXProgram::run(app);
}
