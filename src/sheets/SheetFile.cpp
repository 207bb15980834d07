// A sheet that cannot be encoded writes nothing: its file is dropped uncommitted.
#include "sheets/SheetFile.h"

namespace tesselo {

Result writeSheet(const Bitmap& sheet, const PngEncoder& encode, OutputFile& file) {
    std::vector<std::uint8_t> png;
    if (Result r = encode(sheet, png); !r.ok()) return r;
    return file.write(png);
}

}  // namespace tesselo
