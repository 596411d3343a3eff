// numora_fontbake: bakes the game's bitmap font from an outline font at build time.
//
//   numora_fontbake --font F.t1 [--metrics F.afm] --size PX --face NAME --out DIR/NAME.fnt --page NAME.png
//
// The page image is written next to the .fnt file; --half-page also writes it at half size on
// each side (for screens with few pixels per point: same glyph places, a quarter of the pixels);
// --scaled-page ZOOM=FILE.png (repeatable) at any zoom under 1.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "FontBaker.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: numora_fontbake --font FILE [--metrics FILE] --size PIXELS --face NAME "
                 "--out FILE.fnt --page FILE.png [--page-width PIXELS] [--half-page FILE.png] [--scaled-page "
                 "ZOOM=FILE.png]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    numora::tools::FontBaker::Options options;
    options.charset = numora::tools::FontBaker::asciiCharset();
    std::string out;
    std::string page;
    std::string halfPage;
    std::vector<std::pair<double, std::string>> scaledPages;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--font") {
            options.fontPath = value;
        } else if (key == "--metrics") {
            options.metricsPath = value;
        } else if (key == "--size") {
            options.pixelSize = std::atoi(value.c_str());
        } else if (key == "--face") {
            options.faceName = value;
        } else if (key == "--out") {
            out = value;
        } else if (key == "--page") {
            page = value;
        } else if (key == "--half-page") {
            halfPage = value;
        } else if (key == "--scaled-page") {
            const size_t equals = value.find('=');
            const double zoom =
                equals == std::string::npos ? 0.0 : std::atof(value.substr(0, equals).c_str());
            if (!(zoom > 0.0 && zoom < 1.0) || equals + 1 >= value.size()) return usage();
            scaledPages.emplace_back(zoom, value.substr(equals + 1));
        } else if (key == "--page-width") {
            options.pageWidth = std::atoi(value.c_str());
        } else {
            return usage();
        }
    }
    if (argc % 2 == 0 || options.fontPath.empty() || out.empty() || page.empty() || options.pixelSize <= 0) {
        return usage();
    }
    if (page.find('/') != std::string::npos) {
        std::fprintf(stderr, "numora_fontbake: --page is a bare file name, written next to the .fnt\n");
        return 2;
    }

    numora::tools::FontBaker baker;
    std::string error;
    if (!baker.bake(options, error)) {
        std::fprintf(stderr, "numora_fontbake: %s\n", error.c_str());
        return 1;
    }
    const size_t slash = out.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : out.substr(0, slash + 1);
    if (!baker.writePage(dir + page, error) || !baker.writeFnt(out, page, error) ||
        (!halfPage.empty() && !baker.writePage(halfPage, error, 2))) {
        std::fprintf(stderr, "numora_fontbake: %s\n", error.c_str());
        return 1;
    }
    for (const auto& [zoom, file] : scaledPages) {
        if (!baker.writeScaledPage(file, zoom, error)) {
            std::fprintf(stderr, "numora_fontbake: %s\n", error.c_str());
            return 1;
        }
    }
    std::printf("numora_fontbake: %zu glyphs, %zu kerning pairs, page %dx%d\n", baker.glyphs().size(),
                baker.kernings().size(), baker.pageWidth(), baker.pageHeight());
    return 0;
}
