#include "Program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("rm7300adm"));
    QApplication::setOrganizationName(QStringLiteral("Tavo Broadcast"));
    return RunProgram();
}
