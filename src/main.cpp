#include "app/Application.h"
#include "kit/Forms.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Application::setUp(app);
    Application::createForms();
    Application::showLogin();
    const int rc = app.exec();
    Forms::destroyAll();
    return rc;
}
