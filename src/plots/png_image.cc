#include "plots/png_image.h"

#include <png.h>
#include <zlib.h>

#include <QImage>
#include <csetjmp>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace zelmora::plots {
namespace {

// Where libpng's output goes. No exception may cross libpng's C frames: a failure to grow the
// bytes is noted, and the rest of the output dropped.
struct Sink {
  std::string bytes;
  bool out_of_memory = false;
};

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  Sink& sink = *static_cast<Sink*>(png_get_io_ptr(png));
  if (sink.out_of_memory) return;
  try {
    sink.bytes.append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    sink.out_of_memory = true;
  }
}

void FlushNothing(png_structp) {}

// libpng reports errors by longjmp to the writer's jump buffer; nothing here has a destructor
// that the jump would skip.
void WriteRows(png_structp png, png_infop info, const QImage& rgb, Sink& sink) {
  png_set_write_fn(png, &sink, AppendBytes, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(rgb.width()),
               static_cast<png_uint_32>(rgb.height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (rgb.dotsPerMeterX() > 0 && rgb.dotsPerMeterY() > 0) {
    png_set_pHYs(png, info, static_cast<png_uint_32>(rgb.dotsPerMeterX()),
                 static_cast<png_uint_32>(rgb.dotsPerMeterY()), PNG_RESOLUTION_METER);
  }
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, Z_DEFAULT_COMPRESSION);
  png_write_info(png, info);
  for (int y = 0; y < rgb.height(); ++y)
    png_write_row(png, const_cast<png_bytep>(rgb.constScanLine(y)));
  png_write_end(png, info);
}

}  // namespace

std::string PngBytes(const QImage& image) {
  if (image.isNull()) throw std::runtime_error("an empty image has no PNG");
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  Sink sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("no memory to encode a PNG image");
  }
  // The jump lands here with the output partly written.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot encode a PNG image");
  }
  WriteRows(png, info, rgb, sink);
  png_destroy_write_struct(&png, &info);
  if (sink.out_of_memory) throw std::bad_alloc();
  return std::move(sink.bytes);
}

}  // namespace zelmora::plots
