#include "app/application.h"
#include "app/startup.h"

int main(int argc, char **argv) {
    QvNFeApplication app(argc, argv);
    StartupOptions options;
    options.arguments = QApplication::arguments().mid(1);
    return Startup(options).run();
}
