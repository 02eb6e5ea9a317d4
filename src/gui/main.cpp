#include <QApplication>
#include <QMainWindow>

#include "core/product/product.h"
#include "orvendal_build.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QString::fromStdString(orv::main_title(orv::build::kProductType)));
  window.resize(694, 396);
  window.show();
  return app.exec();
}
