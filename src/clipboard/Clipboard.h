// Exchanging pictures with the system clipboard (images only), and starting the external
// image editor.
#pragma once

#include <QImage>

#include <optional>
#include <string>

namespace tesselo {

// The clipboard's image, or nothing when it holds no image.
std::optional<QImage> clipboardImage();
void putImageOnClipboard(const QImage& image);

// The image editor's path: $TESSELO_IMAGE_EDITOR, or the Windows Paint program's path.
std::string imageEditorPath();
// Starts the program with no file; false when it does not exist or cannot be started.
bool startImageEditor(const std::string& path);

}  // namespace tesselo
