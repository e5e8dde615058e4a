// The floor the converter is measured against: libxml2 alone reading one WordprocessingML
// part into a tree, with the options the converter parses its parts with (no network, CDATA
// as text, short strings inside their nodes), the file already in memory as the converter's
// part is once unpacked.
//
//   kavo_bare_parse FILE [RUNS]
//
// prints the least of RUNS (default 3) parses, in seconds, each tree freed before the next;
// the caller takes the process's peak resident size as the bare parse's.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <libxml/parser.h>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: kavo_bare_parse FILE [RUNS]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "kavo_bare_parse: cannot read %s\n", argv[1]);
        return 1;
    }
    const int runs = argc == 3 ? std::atoi(argv[2]) : 3;
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "document.xml", nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_COMPACT);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (doc == nullptr) {
            std::fprintf(stderr, "kavo_bare_parse: %s is not well-formed\n", argv[1]);
            return 1;
        }
        xmlFreeDoc(doc);
        if (best < 0 || seconds < best)
            best = seconds;
    }
    std::printf("%.6f\n", best);
    return 0;
}
