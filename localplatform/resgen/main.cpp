// resgen: stages one resource package. The package's committed data (its res/ tree: layouts, plists,
// texts) is copied and the placeholder images its placeholders.json describes are drawn beside it:
//
//   resgen --source <pkg>/res --placeholders <pkg>/placeholders.json --font FILE --out <staged>/res
//
// placeholders.json:
//   { "images": [ IMAGE... ], "sheets": [ SHEET... ], "fonts": [ { "path": "fonts/x.ttf" } ] }
//   IMAGE  = { "path": "dir/name.png", "size": [w, h], "color": "#RRGGBB[AA]", DRAWING... }
//   DRAWING: "border": { "width": n, "color": c }     a frame along the edges
//            "circle": { "color": c, "inset": n }     a filled ellipse n pixels inside the edges
//            "label":  { "text": t, "size": px, "color": c }   centred text
//            "cells":  { "size": [cw, ch], "chars": "/0123456789:", "color": c }
//                      one character centred in each cell, left to right, top to bottom
//   SHEET  = { "plist": "dir/a.plist", "image": "dir/a.png", "frames": [ { "name": n, "size": [w, h],
//              "color": c, DRAWING... } ] }   frames side by side in one image, described by the plist
//   fonts  = copies of the font given with --font under the listed names
//   sounds = [ { "path": "dir/name.mp3" } ]   a quarter second of silence in MPEG audio, so that every
//            sound a screen plays exists
//
// The staged tree is built beside the target and swapped in at the end, so a failed run leaves the
// previous one in place. Output is deterministic.

#include "localplatform/resgen/Canvas.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The command line's paths. main fills them, and Stager keeps a reference to them for its whole
// run.
struct Options {
    fs::path source;
    fs::path placeholders;
    fs::path font;
    fs::path out;
};

// Every check of the description ends here, with the place in the JSON first, such as
// "placeholders.json.images[3].size". Being noreturn, it lets color below end without a return
// after its catch.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

// Accepts "dir/name.png" and refuses absolute paths, "../x", "a//b" and names that start with a
// dot, so joining an accepted path to the staging folder by its text stays below that folder.
bool isSafeRelative(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
        path.find(':') != std::string::npos) {
        return false;
    }
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty() || part == "." || part == ".." || part.front() == '.') {
            return false;
        }
    }
    // getline yields no empty last part for "dir/", so the trailing slash needs a check of its
    // own.
    return path.back() != '/';
}

// The result points into the given object, which therefore has to outlive it.
const json& member(const json& object, const char* key, const std::string& where) {
    if (!object.is_object() || !object.contains(key)) {
        fail(where, std::string("missing \"") + key + "\"");
    }
    return object.at(key);
}

std::string text(const json& object, const char* key, const std::string& where) {
    const json& value = member(object, key, where);
    if (!value.is_string()) {
        fail(where + "." + key, "expected a text");
    }
    return value.get<std::string>();
}

int positive(const json& value, const std::string& where) {
    // A value written as 3.0 is a floating number to the parser and is refused too. The upper
    // bound also means that get<int> below cannot cut anything off.
    if (!value.is_number_integer() || value.get<long long>() <= 0 || value.get<long long>() > 8192) {
        fail(where, "expected a whole number from 1 to 8192");
    }
    return value.get<int>();
}

std::pair<int, int> size(const json& object, const char* key, const std::string& where) {
    const json& value = member(object, key, where);
    if (!value.is_array() || value.size() != 2) {
        fail(where + "." + key, "expected [width, height]");
    }
    return {positive(value[0], where + "." + key + "[0]"), positive(value[1], where + "." + key + "[1]")};
}

// The fallback covers a missing key only; a colour that is present but malformed stops the run.
resgen::Rgba color(const json& object, const char* key, const std::string& where, resgen::Rgba fallback) {
    if (!object.contains(key)) {
        return fallback;
    }
    try {
        return resgen::parseColor(text(object, key, where));
    } catch (const std::invalid_argument& e) {
        fail(where + "." + key, e.what());
    }
}

// Paths that name files to be made are read through here, so claim can join them to the staging
// folder without a further check.
std::string safePath(const json& object, const char* key, const std::string& where) {
    std::string path = text(object, key, where);
    if (!isSafeRelative(path)) {
        fail(where + "." + key, "not a plain relative path: " + path);
    }
    return path;
}

// A picture of the given size drawn as the description says.
resgen::Canvas draw(const json& spec, int width, int height, const resgen::Font& font,
                    const std::string& where) {
    static const std::set<std::string> known = {"path",   "name",   "size",  "color",
                                                "border", "circle", "label", "cells"};
    // A misspelt key stops the run instead of silently giving a picture without that part. The set
    // also holds "path", "name" and "size", which the callers read themselves.
    for (const auto& [key, value] : spec.items()) {
        if (!known.contains(key)) {
            fail(where, "unknown key \"" + key + "\"");
        }
    }
    // Without a colour the ground is fully transparent. The parts are then drawn in a fixed order
    // of circle, border, cells and label, whatever their order in the JSON, and later ones cover
    // earlier ones.
    resgen::Canvas canvas(width, height, color(spec, "color", where, {0, 0, 0, 0}));
    if (spec.contains("circle")) {
        const json& circle = spec["circle"];
        const int inset = circle.contains("inset") ? circle["inset"].get<int>() : 0;
        // In a picture 100 wide, an inset of 10 gives an ellipse 80 wide. An inset of half a side
        // or more leaves an empty rectangle, and nothing is drawn.
        canvas.fillEllipse(inset, inset, width - 2 * inset, height - 2 * inset,
                           color(circle, "color", where + ".circle", {255, 255, 255, 255}));
    }
    if (spec.contains("border")) {
        const json& border = spec["border"];
        canvas.strokeRect(0, 0, width, height,
                          positive(member(border, "width", where + ".border"), where + ".border.width"),
                          color(border, "color", where + ".border", {255, 255, 255, 255}));
    }
    if (spec.contains("cells")) {
        const json& cells = spec["cells"];
        const auto [cw, ch] = size(cells, "size", where + ".cells");
        const std::string chars = text(cells, "chars", where + ".cells");
        const resgen::Rgba ink = color(cells, "color", where + ".cells", {255, 255, 255, 255});
        // At least one column, since a cell wider than the picture would give 0 and the division
        // below would fail.
        const int columns = std::max(1, width / cw);
        // Walks bytes, not characters, so the text has to be ASCII. With "/0123456789:" and cells
        // 10 wide in a picture 60 wide there are 6 columns, and '5' at index 6 lands in column 0
        // of row 1.
        for (size_t i = 0; i < chars.size(); ++i) {
            const int col = static_cast<int>(i) % columns;
            const int row = static_cast<int>(i) / columns;
            canvas.drawText(font, std::string(1, chars[i]), ch, col * cw, row * ch, cw, ch, ink);
        }
    }
    if (spec.contains("label")) {
        const json& label = spec["label"];
        // A height of 1 gives 0 here, which drawText raises to its smallest size.
        const int px = label.contains("size") ? positive(label["size"], where + ".label.size") : height / 2;
        canvas.drawText(font, text(label, "text", where + ".label"), px, 0, 0, width, height,
                        color(label, "color", where + ".label", {255, 255, 255, 255}));
    }
    return canvas;
}

// Builds one package in a staging folder and then puts it in place of the target. One object
// serves one run: written_ is not cleared, so a second run would find its own generated files
// already claimed. The options and the font are held by reference and must outlive it.
class Stager {
public:
    Stager(const Options& options, const resgen::Font& font)
        : options_(options)
        , font_(font)
        , staging_(options.out.string() + ".staging") {}

    void run() {
        std::ifstream in(options_.placeholders);
        if (!in) {
            fail(options_.placeholders.string(), "cannot be read");
        }
        // The arguments turn exceptions off and allow comments in the file. Broken JSON then comes
        // back as a discarded value, which is not an object and fails the check below.
        const json doc = json::parse(in, nullptr, false, true);
        if (!doc.is_object()) {
            fail(options_.placeholders.string(), "not a JSON object");
        }
        // Whatever a failed run left behind would otherwise end up in the package. The description
        // has been parsed by now, so a broken one does not get this far.
        fs::remove_all(staging_);
        fs::create_directories(staging_);
        // Has to come before the generated files: it records the committed names that claim
        // compares against.
        copySource();
        const std::string where = options_.placeholders.filename().string();
        // The contains test comes first in each of these loops because indexing a const object
        // with a missing key is not allowed. A list that is left out simply counts as empty.
        for (size_t i = 0; doc.contains("images") && i < doc["images"].size(); ++i) {
            image(doc["images"][i], where + ".images[" + std::to_string(i) + "]");
        }
        for (size_t i = 0; doc.contains("sheets") && i < doc["sheets"].size(); ++i) {
            sheet(doc["sheets"][i], where + ".sheets[" + std::to_string(i) + "]");
        }
        for (size_t i = 0; doc.contains("fonts") && i < doc["fonts"].size(); ++i) {
            const std::string at = where + ".fonts[" + std::to_string(i) + "]";
            const fs::path target = claim(safePath(doc["fonts"][i], "path", at), at);
            fs::copy_file(options_.font, target, fs::copy_options::overwrite_existing);
        }
        for (size_t i = 0; doc.contains("sounds") && i < doc["sounds"].size(); ++i) {
            sound(doc["sounds"][i], where + ".sounds[" + std::to_string(i) + "]");
        }
        // A rename cannot replace a folder that has content, so the old tree goes first.
        fs::remove_all(options_.out);
        fs::create_directories(options_.out.parent_path());
        // Staging lies beside the target because a rename works only within one file system.
        fs::rename(staging_, options_.out);
    }

private:
    void copySource() {
        if (!fs::is_directory(options_.source)) {
            return; // a package without data of its own
        }
        for (auto it = fs::recursive_directory_iterator(options_.source);
             it != fs::recursive_directory_iterator(); ++it) {
            const fs::path rel = fs::relative(it->path(), options_.source);
            if (rel.filename().string().starts_with('.')) {
                if (it->is_directory()) {
                    // Skipping the entry alone is not enough: files in a hidden folder need not
                    // have a dot in their own names and would still be visited and copied.
                    it.disable_recursion_pending();
                }
                continue;
            }
            if (it->is_directory()) {
                // The iterator gives a folder before its content, so the target folder exists by
                // the time its files are copied. Empty folders are carried over too.
                fs::create_directories(staging_ / rel);
            } else if (it->is_regular_file()) {
                // The generic form uses '/' on every platform, like the paths in the JSON, so the
                // two can be compared as text.
                written_.insert(rel.generic_string());
                fs::copy_file(it->path(), staging_ / rel, fs::copy_options::overwrite_existing);
            }
        }
    }

    // The staged path of a generated file; each file is made once and never over a committed one.
    fs::path claim(const std::string& rel, const std::string& where) {
        // insert reports false for a name already in the set, whether a committed file or an
        // earlier entry of the description put it there.
        if (!written_.insert(rel).second) {
            fail(where, rel + " is already part of the package");
        }
        const fs::path target = staging_ / rel;
        fs::create_directories(target.parent_path());
        return target;
    }

    void image(const json& spec, const std::string& where) {
        const std::string rel = safePath(spec, "path", where);
        if (!rel.ends_with(".png")) {
            fail(where, "placeholder images are PNG files: " + rel);
        }
        const auto [w, h] = size(spec, "size", where);
        draw(spec, w, h, font_, where).writePng(claim(rel, where).string());
    }

    // Ten frames of MPEG-1 layer III, 32 kbit/s, 44.1 kHz, mono, whose side information and main data
    // are all zero: every decoder plays them as silence.
    void sound(const json& spec, const std::string& where) {
        const std::string rel = safePath(spec, "path", where);
        if (!rel.ends_with(".mp3")) {
            fail(where, "placeholder sounds are MP3 files: " + rel);
        }
        constexpr int kFrames = 10;
        // 4608000 / 44100 is 104.49, and the division drops the fraction. Ten frames make 1040
        // bytes; at 1152 samples each they last 11520 / 44100 = 0.26 seconds.
        constexpr size_t kFrameBytes = 144 * 32000 / 44100; // 104
        std::string data;
        for (int i = 0; i < kFrames; ++i) {
            // Starting from zeros leaves only the four header bytes to fill in.
            std::string frame(kFrameBytes, '\0');
            frame[0] = static_cast<char>(0xFF);
            frame[1] = static_cast<char>(0xFB);
            frame[2] = static_cast<char>(0x10);
            frame[3] = static_cast<char>(0xC0);
            data += frame;
        }
        std::ofstream out(claim(rel, where), std::ios::binary | std::ios::trunc);
        out << data;
        // Streams report trouble through their state and do not throw here, so this one check
        // covers a failed open as well as a failed write.
        if (!out.flush()) {
            fail(where, "cannot write " + rel);
        }
    }

    // Works in two passes. The first draws each frame on its own canvas and adds up the size of
    // the sheet, which is not known earlier; the second copies the frames in and writes the plist
    // from the same positions, so picture and description cannot drift apart.
    void sheet(const json& spec, const std::string& where) {
        const std::string plist = safePath(spec, "plist", where);
        const std::string imageRel = safePath(spec, "image", where);
        const json& frames = member(spec, "frames", where);
        // An empty list has to stop here, because the width below would end up at -2.
        if (!frames.is_array() || frames.empty()) {
            fail(where + ".frames", "expected a list of frames");
        }
        // Transparent columns between frames, so that smooth scaling at a frame's edge does not
        // pick up its neighbour.
        constexpr int kGap = 2;
        struct Placed {
            std::string name;
            int x, w, h;
            resgen::Canvas canvas;
        };
        std::vector<Placed> placed;
        std::set<std::string> names;
        int width = 0;
        int height = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            const std::string at = where + ".frames[" + std::to_string(i) + "]";
            const std::string name = text(frames[i], "name", at);
            // The names become keys of one plist dictionary, where a second use would clash with
            // the first.
            if (!names.insert(name).second) {
                fail(at, "duplicate frame name " + name);
            }
            const auto [w, h] = size(frames[i], "size", at);
            // The running width is the frame's left edge. Frames 30 and 20 wide get x 0 and 32;
            // the total reaches 54, and taking off the last gap leaves 52.
            placed.push_back({name, width, w, h, draw(frames[i], w, h, font_, at)});
            width += w + kGap;
            height = std::max(height, h);
        }
        width -= kGap;
        resgen::Canvas atlas(width, height, {0, 0, 0, 0});
        for (const auto& frame : placed) {
            // The frames stand at the top edge, which is why the plist gives each a y of 0. Below
            // a lower frame the sheet stays transparent.
            atlas.blit(frame.canvas, frame.x, 0);
        }
        atlas.writePng(claim(imageRel, where).string());

        std::ostringstream xml;
        xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            << "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            << "<plist version=\"1.0\">\n<dict>\n  <key>frames</key>\n  <dict>\n";
        for (const auto& frame : placed) {
            // The frames are neither trimmed nor turned, so the source size equals the frame's
            // size and the offset is zero.
            xml << "    <key>" << frame.name << "</key>\n    <dict>\n"
                << "      <key>frame</key><string>{{" << frame.x << ",0},{" << frame.w << "," << frame.h
                << "}}</string>\n"
                << "      <key>offset</key><string>{0,0}</string>\n"
                << "      <key>rotated</key><false/>\n"
                << "      <key>sourceSize</key><string>{" << frame.w << "," << frame.h << "}</string>\n"
                << "    </dict>\n";
        }
        // With "ui/a.plist" and "ui/a.png" the plist names just "a.png". An image in another
        // folder is named by its whole path within the package.
        const std::string imageName = fs::path(imageRel).parent_path() == fs::path(plist).parent_path()
                                          ? fs::path(imageRel).filename().string()
                                          : imageRel;
        xml << "  </dict>\n  <key>metadata</key>\n  <dict>\n"
            << "    <key>format</key><integer>2</integer>\n"
            << "    <key>size</key><string>{" << width << "," << height << "}</string>\n"
            << "    <key>textureFileName</key><string>" << imageName << "</string>\n"
            << "  </dict>\n</dict>\n</plist>\n";
        std::ofstream out(claim(plist, where), std::ios::binary | std::ios::trunc);
        out << xml.str();
        if (!out.flush()) {
            fail(where, "cannot write " + plist);
        }
    }

    const Options& options_;
    const resgen::Font& font_;
    fs::path staging_;
    // Package-relative paths of the files staged so far, both copied and generated. Folders are
    // not recorded.
    std::set<std::string> written_;
};

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"resgen: stages a resource package with its placeholder images"};
    Options options;
    app.add_option("--source", options.source, "the package's committed res/ folder (may be missing)")
        ->required();
    app.add_option("--placeholders", options.placeholders, "the package's placeholders.json")
        ->required()
        ->check(CLI::ExistingFile);
    app.add_option("--font", options.font, "TrueType font for labels and for the listed font copies")
        ->required()
        ->check(CLI::ExistingFile);
    // Not checked for existence, since the first run has to create it.
    app.add_option("--out", options.out, "the staged res/ folder to make")->required();
    CLI11_PARSE(app, argc, argv);
    try {
        // Loaded before the Stager exists, so an unreadable font ends the run with nothing on disk
        // touched.
        const resgen::Font font(options.font.string());
        Stager(options, font).run();
    } catch (const std::exception& e) {
        std::cerr << "resgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
