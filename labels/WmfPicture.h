#pragma once
// Windows metafiles drawn through libwmf into an image at the 96-dpi reference.

#include <QImage>
#include <string>

namespace zenolt::labels {

// A null image when the bytes are not a metafile libwmf can play.
QImage RenderWmf(const std::string& bytes);

}  // namespace zenolt::labels
