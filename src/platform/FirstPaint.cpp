// An event filter that sees the first paint event go by, then quits from the event loop,
// after the paint itself is done.
#include "platform/FirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace tesselo {
namespace {

class FirstPaintWatch : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Queued, so the paint event this filter lets through is finished first.
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool seen_ = false;
};

}  // namespace

void quitAfterFirstPaint(QWidget* widget) {
    widget->installEventFilter(new FirstPaintWatch(widget));
}

}  // namespace tesselo
