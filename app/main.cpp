#include "core/kvxfonts.h"
#include "resources/kvxresources.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    KVXResources::init();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnholm - Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Werkjournal"));
    KVXFonts::installSubstitutions();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Werkjournal"));
    auto *label = new QLabel(QObject::tr("Werkjournal – Bautagebuch"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
