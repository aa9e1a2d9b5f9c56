#pragma once

#include <string>

// Image work of the layer: the head-image resize and the QR-code picture.
namespace native {

// Decodes the PNG or JPEG at src on a background thread, scales it to fit size x size keeping its
// aspect, writes it to dst as a PNG (atomically) and then calls the named callback on the main thread
// with (src, dst), dst being "" when anything failed.
void reSizeGivenFile(const std::string& src, const std::string& dst, const std::string& callbackName,
                     int size);

// The same work, blocking. True when dst was written.
bool resizeImageFile(const std::string& src, const std::string& dst, int size);

// Writes a QR code of the text as a grey-scale PNG of about size x size pixels: `level` is the error
// correction hint (0 = L, 1 = M, 2 = Q, 3 = H; clamped), `border` the quiet zone in modules. The image is
// at least one pixel per module. True when the file was written (atomically).
bool writeQrPng(const std::string& text, int size, int level, int border, const std::string& path);

} // namespace native
