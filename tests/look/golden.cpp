/*
 * Turns a painted image into packed RGB bytes and either writes them as the golden PNG or compares
 * them with the one on disk, pixel by pixel. Failures of reading, of size and of content all come
 * back as text, and an empty string means success. The size is checked before the pixels, because
 * the comparison uses one index for both buffers. The diff picture is built in the same pass as
 * the count.
 */
#include "golden.h"

#include <png.h>

#include <cstdlib>
#include <vector>

namespace
{

bool WritePng(const std::string &path, int width, int height, const std::vector<uint8_t> &rgb)
{
    // libpng's simplified interface needs the structure zeroed and its version set before the
    // first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

bool ReadPng(const std::string &path, int &width, int &height, std::vector<uint8_t> &rgb)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it. The pixels then arrive as three bytes each, whatever
    // the file holds.
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    bool ok = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    png_image_free(&image);
    return ok;
}

} // namespace

std::string CompareWithGolden(const look::RasterSurface &image, const std::string &name)
{
    std::string path = std::string(RANQUIL_GOLDEN_DIR) + "/" + name + ".png";
    std::vector<uint8_t> actual = image.Rgb();
    const char *rewrite = std::getenv("RANQUIL_REWRITE_GOLDENS");
    if (rewrite && std::string(rewrite) == "1")
        return WritePng(path, image.Width(), image.Height(), actual) ? "" : "cannot write " + path;

    int width = 0, height = 0;
    std::vector<uint8_t> expected;
    if (!ReadPng(path, width, height, expected))
        return "cannot read " + path + " (RANQUIL_REWRITE_GOLDENS=1 writes it)";
    if (width != image.Width() || height != image.Height())
    {
        WritePng(name + ".actual.png", image.Width(), image.Height(), actual);
        return name + ": " + std::to_string(image.Width()) + "x" + std::to_string(image.Height()) +
               " painted, the golden image is " + std::to_string(width) + "x" +
               std::to_string(height);
    }
    int differing = 0, firstX = -1, firstY = -1;
    std::vector<uint8_t> diff(actual.size());
    for (size_t i = 0; i < actual.size(); i += 3)
    {
        bool same = actual[i] == expected[i] && actual[i + 1] == expected[i + 1] &&
                    actual[i + 2] == expected[i + 2];
        // The count goes up only for a differing pixel, and the test is true only for the first of
        // them.
        if (!same && differing++ == 0)
        {
            // With a width of 100, byte 750 is pixel 250, at (50, 2).
            firstX = static_cast<int>(i / 3) % width;
            firstY = static_cast<int>(i / 3) / width;
        }
        // Fading maps 0 to 192 and 255 to 255, so no matching pixel can look like the pure red of
        // a differing one.
        for (size_t c = 0; c < 3; ++c)
            diff[i + c] = same ? static_cast<uint8_t>(192 + actual[i + c] / 4)
                               : static_cast<uint8_t>(c == 0 ? 255 : 0);
    }
    if (differing == 0)
        return "";
    WritePng(name + ".actual.png", width, height, actual);
    WritePng(name + ".diff.png", width, height, diff);
    return name + ": " + std::to_string(differing) +
           " pixels differ from the golden image, the first at (" + std::to_string(firstX) + ", " +
           std::to_string(firstY) + "); see " + name + ".actual.png and " + name + ".diff.png";
}
