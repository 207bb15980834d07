// The yardstick of start-up: a bare Qt window of the viewer's size that shows, paints
// once (a fill) and ends. Nothing of Tesselo is linked.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class Bare : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::white);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    Bare window;
    window.resize(1120, 715);
    window.show();
    return QApplication::exec();
}
