// Which MIME type Qt gives a file name (by name only), against the one expected:
//   mime_type_check NAME TYPE     exit 0 when NAME has TYPE
//   mime_type_check NAME !TYPE    exit 0 when it has any other
#include <QCoreApplication>
#include <QMimeDatabase>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: mime_type_check NAME [!]TYPE\n");
        return 2;
    }
    QString expected = argv[2];
    const bool negated = expected.startsWith('!');
    if (negated) expected.remove(0, 1);
    const QString found =
        QMimeDatabase().mimeTypeForFile(argv[1], QMimeDatabase::MatchExtension).name();
    if ((found == expected) != negated) return 0;
    std::fprintf(stderr, "mime_type_check: %s is %s\n", argv[1], qPrintable(found));
    return 1;
}
