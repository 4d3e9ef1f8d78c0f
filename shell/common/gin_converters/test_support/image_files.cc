/*
 * Saves an untouched cairo surface as a PNG for tests.
 */
#include "shell/common/gin_converters/test_support/image_files.h"

#include <cairo.h>

namespace kestrune::test {

bool WritePng(const base::FilePath& path, int width, int height) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // A surface cairo could not create carries an error status, which this call returns too.
  cairo_status_t status =
      cairo_surface_write_to_png(surface, path.value().c_str());
  cairo_surface_destroy(surface);
  return status == CAIRO_STATUS_SUCCESS;
}

}  // namespace kestrune::test
