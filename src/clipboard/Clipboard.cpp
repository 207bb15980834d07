// The system clipboard through Qt (images only), and the external image editor.
#include "clipboard/Clipboard.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>

#include <cstdlib>

namespace tesselo {

// Exchanges images with the system clipboard and starts an external image editor. The clipboard
// functions need a running QGuiApplication.
std::optional<QImage> clipboardImage() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasImage()) return std::nullopt;
    QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull()) return std::nullopt;
    return image;
}

void putImageOnClipboard(const QImage& image) {
    QGuiApplication::clipboard()->setImage(image);
}

std::string imageEditorPath() {
    const char* setting = std::getenv("TESSELO_IMAGE_EDITOR");
    // A variable set to an empty text counts as not set.
    return setting && *setting ? setting : "c:\\WINDOWS\\system32\\mspaint.exe";
}

bool startImageEditor(const std::string& path) {
    const QString program = QString::fromStdString(path);
    // A bare program name is looked for in the current directory, not along PATH, and a folder is
    // refused.
    if (!QFileInfo(program).isFile()) return false;
    return QProcess::startDetached(program, {});
}

}  // namespace tesselo
