// Quitting the application once a widget has finished its first paint: how start-up is
// measured from outside, with no argument (the command line admits only the set to open).
#pragma once

class QWidget;

namespace tesselo {

// After the first paint event of `widget` has been handled, the event loop ends.
void quitAfterFirstPaint(QWidget* widget);

}  // namespace tesselo
