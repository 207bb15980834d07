// Command-line arguments as the bytes given. A file name need not be UTF-8: bytes that are
// not are carried through Qt's strings as lone surrogates (0xDC80 + byte) and turned back
// into the same bytes, so `check $'bad\xff.idx'` opens that very file.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

namespace tesselo::cli {

QString decodeArgument(std::string_view bytes);
std::string encodeArgument(const QString& argument);

// Every argument after the program's name.
QStringList argumentsOf(int argc, char** argv);

}  // namespace tesselo::cli
