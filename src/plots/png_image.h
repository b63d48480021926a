// PNG files of drawn images, encoded for what charts are: large areas of one colour and
// antialiased lines, where no row filter and zlib's default level make smaller files, three
// times as fast, as the adaptive filtering of a general-purpose writer.
#pragma once

#include <string>

class QImage;

namespace zelmora::plots {

// The bytes of a PNG file of image: 8-bit RGB, its alpha (if any) dropped, every pixel kept
// exactly, with the image's resolution (dots per metre). Raises std::runtime_error when the image
// is empty or cannot be encoded. Safe to call on several threads at once, each with its own image.
[[nodiscard]] std::string PngBytes(const QImage& image);

}  // namespace zelmora::plots
