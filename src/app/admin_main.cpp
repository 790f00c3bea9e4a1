// lumbra-admin: maintenance commands that run without the main window.
//   init-demo DIR          creates the demo installation in DIR (when missing)
//   schema-check FILE      checks a pay database against the program's schema
//   dbf-check TABLE.DBF    checks a DBF table and its index files
//   report NAME --pdf OUT  prints a report to a PDF file

#include "app/admin_commands.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // Reports need a GUI platform for fonts; none is needed on screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Korvo"));
    QApplication::setApplicationName(QStringLiteral("Lumbra"));
    return lumbra::admin::run(QApplication::arguments());
}
