// Reads an indexed PNG back with libpng, for the tests of the pictures the
// program writes: the indices as stored and the palette.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testing_support {

struct ReadPng {
  bool ok = false;
  std::string error;
  int width = 0, height = 0, bitDepth = 0, colourType = 0;
  std::vector<std::uint8_t> indices;
  struct Colour {
    std::uint8_t red, green, blue;
    friend bool operator==(const Colour&, const Colour&) = default;
  };
  std::vector<Colour> palette;
};

inline ReadPng readIndexedPng(const std::string& path) {
  ReadPng out;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    out.error = "cannot open " + path;
    return out;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.bitDepth = png_get_bit_depth(png, info);
    out.colourType = png_get_color_type(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) & PNG_INFO_PLTE)
      for (int i = 0; i < count; ++i) out.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
    png_bytepp rows = png_get_rows(png, info);
    if (out.bitDepth == 8 && out.colourType == PNG_COLOR_TYPE_PALETTE)
      for (int y = 0; y < out.height; ++y) out.indices.insert(out.indices.end(), rows[y], rows[y] + out.width);
    out.ok = true;
  } else {
    out.error = "libpng could not read " + path;
  }
  png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
  std::fclose(file);
  return out;
}

}  // namespace testing_support
