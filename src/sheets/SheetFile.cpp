// Encoding comes first, so that a sheet that cannot be encoded leaves no temporary behind.
#include "sheets/SheetFile.h"

#include "files/Outputs.h"

namespace tesselo {

Result writeSheet(const Bitmap& sheet, const PngEncoder& encode, const std::string& path) {
    std::vector<std::uint8_t> png;
    if (Result r = encode(sheet, png); !r.ok()) return r;
    OutputFile file(path);
    file.write(png);
    return file.commit();
}

}  // namespace tesselo
