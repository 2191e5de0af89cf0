// Prints the clipboard's text of the X display (end-to-end tests).
#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // The clipboard answers through the event loop.
  QTimer::singleShot(200, [&] {
    std::fputs(QGuiApplication::clipboard()->text().toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    app.quit();
  });
  return app.exec();
}
