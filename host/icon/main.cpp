// morvane-icon: makes a plug-in's icon file, the RGBA TIFF the host's icon library and image reader
// read, from a PNG or from a drawing written as text (host/RESOURCES.md, "Icons").
#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "mhost/app/images.h"
#include "mhost/core/printable.h"

namespace {

constexpr size_t MAX_DRAWING_BYTES = 1 << 20;
// Limits a drawing's sides and --size, but not the size after scaling: 1024 at scale 4 gives 4096
// pixels.
constexpr int32_t MAX_SIDE = 1024;

// Thrown wherever input is turned down and caught in Run, which prints the reason as one line and
// returns 2. It does not derive from std::exception, so the handler in main would not catch it.
struct Refusal {
  std::string why;
};

// One line of a drawing, with its number for the message.
std::string At(const std::string& source, size_t line) {
  return mhost::Printable(source) + ":" + std::to_string(line) + ": ";
}

// RRGGBB or RRGGBBAA in hexadecimal, or "none" for a transparent pixel.
std::optional<uint32_t> Colour(const std::string& text) {
  // Zero is a colour here, distinct from the empty optional that means unreadable text.
  if (text == "none") return 0u;
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  uint32_t value = 0;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // The number must use up the whole text: "12345G" stops at the G and is refused.
  if (result != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Six digits get an opaque alpha: FF8000 becomes FF8000FF, and the reordering below returns
  // 0xFF0080FF, with red in the lowest byte.
  if (text.size() == 6) value = value << 8 | 0xFF;
  // Memory order of the host's pixels: red first.
  return (value >> 24 & 0xFF) | (value >> 16 & 0xFF) << 8 | (value >> 8 & 0xFF) << 16 | (value & 0xFF) << 24;
}

// A drawing read line by line: its statements, then its grid as a bitmap of one pixel per character.
class DrawingReader {
 public:
  explicit DrawingReader(const std::string& source) : source_(source) {}

  // Moves through the drawing's parts: the tag line first, then statements, then raw rows until
  // "end", after which statements are read again.
  void Line(std::string line) {
    ++number_;
    // getline leaves the carriage return of a CRLF file, which would otherwise count as a pixel in
    // a row.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Rows bypass the word splitting below, so spaces count as characters and ';' starts no
    // comment there.
    if (inRows_) {
      Row(line);
      return;
    }
    // Without a ';' find gives npos, and substr then takes the whole line. Blank and comment lines
    // yield no word and are skipped, even before the tag.
    std::istringstream words(line.substr(0, line.find(';')));
    std::string word;
    if (!(words >> word)) return;
    if (!tagged_) {
      std::string version;
      if (word != "micon" || !(words >> version) || version != "1")
        throw Refusal{Here() + "a drawing begins with the line: micon 1"};
      tagged_ = true;
    } else if (word == "colour") {
      Declare(words);
    } else if (word == "rows") {
      if (ended_) throw Refusal{Here() + "a drawing has one block of rows"};
      inRows_ = true;
    } else {
      throw Refusal{Here() + "unknown statement '" + mhost::Printable(word) +
                    "' (a drawing has: micon 1, colour, rows ... end)"};
    }
  }

  // To be called after the last line, as this is where an unclosed or absent block of rows shows.
  mhost::Bitmap Grid() const {
    if (inRows_) throw Refusal{Here() + "the rows are not closed by a line: end"};
    if (rows_.empty()) throw Refusal{mhost::Printable(source_) + ": the drawing has no rows"};
    // Comes after the check for empty rows, because front() needs one. Row has already made the
    // others as long as the first.
    if (rows_.size() > MAX_SIDE || rows_.front().size() > MAX_SIDE)
      throw Refusal{mhost::Printable(source_) + ": a drawing is at most " + std::to_string(MAX_SIDE) +
                    " by " + std::to_string(MAX_SIDE)};
    mhost::Bitmap grid;
    grid.width = static_cast<int32_t>(rows_.front().size());
    grid.height = static_cast<int32_t>(rows_.size());
    grid.bitsPerPixel = 32;
    for (const std::string& row : rows_) {
      // The cast keeps bytes from 0x80 up from becoming negative indices where char is signed. Row
      // has already checked that each character has a colour.
      for (const char c : row) grid.pixels.push_back(palette_[static_cast<unsigned char>(c)]);
    }
    return grid;
  }

 private:
  std::string Here() const { return At(source_, number_); }

  void Row(const std::string& line) {
    // Tested before anything else, so a row spelling exactly "end" closes the block and cannot be
    // pixels.
    if (line == "end") {
      inRows_ = false;
      ended_ = true;
      return;
    }
    if (!rows_.empty() && line.size() != rows_.front().size())
      throw Refusal{Here() + "every row must be " + std::to_string(rows_.front().size()) +
                    " characters long, as the first"};
    // Checked as each row arrives, so a colour must be declared before the rows that use it, and
    // the message can name the line.
    for (const char c : line) {
      if (!known_[static_cast<unsigned char>(c)])
        throw Refusal{Here() + "'" + mhost::Printable(std::string(1, c)) +
                      "' is no colour of the drawing (declare it with: colour " +
                      mhost::Printable(std::string(1, c)) + " RRGGBB)"};
    }
    rows_.push_back(line);
  }

  void Declare(std::istringstream& words) {
    std::string key, value, extra;
    // The key is a single byte, so a character that takes several bytes in UTF-8 is refused, as is
    // any word after the value.
    if (!(words >> key >> value) || key.size() != 1 || (words >> extra))
      throw Refusal{Here() + "write a colour as: colour C RRGGBB, RRGGBBAA or none"};
    const std::optional<uint32_t> colour = Colour(value);
    if (!colour)
      throw Refusal{Here() + "'" + mhost::Printable(value) +
                    "' is no colour: RRGGBB or RRGGBBAA in hexadecimal, or none"};
    const auto c = static_cast<unsigned char>(key[0]);
    if (known_[c]) throw Refusal{Here() + "the colour '" + mhost::Printable(key) + "' is declared twice"};
    known_[c] = true;
    palette_[c] = *colour;
  }

  // A reference: the source name must outlive the reader, as it does in ReadDrawing.
  const std::string& source_;
  size_t number_ = 0;
  uint32_t palette_[256] = {};
  // Tells a colour declared as none, whose palette value is 0, from one not declared.
  bool known_[256] = {};
  bool tagged_ = false, inRows_ = false, ended_ = false;
  std::vector<std::string> rows_;
};

mhost::Bitmap ReadDrawing(const std::string& text, const std::string& source) {
  std::istringstream in(text);
  DrawingReader drawing(source);
  // A last line without a newline is still passed on.
  for (std::string line; std::getline(in, line);) drawing.Line(line);
  return drawing.Grid();
}

// Why a path could not be opened, as the file system tells it, for the one line.
std::string WhyNot(const std::string& path, int error) {
  std::error_code ignored;
  // Asked before the error number is used, since opening a directory may succeed on some systems
  // and leave no error. The error_code overload keeps this check from throwing.
  if (std::filesystem::is_directory(path, ignored)) return "it names a directory";
  return error != 0 ? std::strerror(error) : "it cannot be opened";
}

mhost::Bitmap ReadInput(const std::string& path) {
  // Cleared so that an error left by an earlier call is not given as the reason.
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  std::error_code ignored;
  if (!file || std::filesystem::is_directory(path, ignored))
    throw Refusal{"cannot read " + mhost::Printable(path) + ": " + WhyNot(path, errno)};
  // One byte more than a drawing may have: a file of exactly 1 MiB fits, and a longer one fills
  // the extra byte and is refused below.
  std::string text(MAX_DRAWING_BYTES + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(file.gcount()));
  static const std::string PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";
  // The content decides, not the file's extension. A PNG is passed to ReadPng by path, so the
  // limit on drawings does not apply to it.
  if (text.compare(0, PNG_SIGNATURE.size(), PNG_SIGNATURE) == 0) {
    mhost::Bitmap image;
    std::string error;
    if (!mhost::ReadPng(path, &image, &error)) throw Refusal{mhost::Printable(error)};
    return image;
  }
  if (text.size() > MAX_DRAWING_BYTES)
    throw Refusal{mhost::Printable(path) + ": neither a PNG nor a drawing of at most 1 MiB"};
  return ReadDrawing(text, path);
}

// "N" or "WxH", each from 1 to MAX_SIDE.
bool Size(const std::string& text, int32_t* width, int32_t* height) {
  const size_t x = text.find('x');
  const auto number = [](const std::string& part, int32_t* value) {
    // Accepts digits that fill the whole part, so "", "+32" and "32 " are refused, and so is a
    // number outside 1 to MAX_SIDE.
    const auto [end, result] = std::from_chars(part.data(), part.data() + part.size(), *value);
    return result == std::errc() && end == part.data() + part.size() && *value >= 1 && *value <= MAX_SIDE;
  };
  // A single number serves for both sides: "32" is 32 by 32. In "32x16x8" the second part is
  // "16x8", which fails on its leftover text.
  if (x == std::string::npos) return number(text, width) && number(text, height);
  return number(text.substr(0, x), width) && number(text.substr(x + 1), height);
}

int Run(int argc, char** argv) {
  CLI::App app{
      "Makes a plug-in's icon file (an RGBA TIFF) from a PNG or a drawing written as text. The "
      "image is resampled to the icon's size in display pixels times the scale."};
  std::string input, output, size = "32";
  double scale = 1;
  app.add_option("input", input, "a PNG, or a drawing (micon 1, colour ..., rows ... end)")->required();
  app.add_option("output", output, "the icon file to write, e.g. res/my_tool.tif")->required();
  app.add_option("--size", size, "the icon's size in display pixels: N or WxH")->capture_default_str();
  app.add_option("--scale", scale, "image pixels per display pixel; register the icon with the same scale")
      ->capture_default_str()
      ->check(CLI::Range(1.0, 4.0));
  app.footer(
      "A drawing: 'micon 1', then one 'colour C RRGGBB' (or RRGGBBAA, or none) per character C, then\n"
      "'rows', the rows of characters, one pixel each, and 'end'. ';' starts a comment.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // The parser throws for --help too, with exit code 0; app.exit then prints the help and
    // returns that code. Real mistakes go on to the single line below.
    if (error.get_exit_code() == 0) return app.exit(error);
    std::fprintf(stderr, "morvane-icon: %s (--help lists the options)\n",
                 mhost::Printable(error.what(), 400).c_str());
    return 2;
  }
  int32_t width = 0, height = 0;
  if (!Size(size, &width, &height)) {
    std::fprintf(stderr, "morvane-icon: --size %s: N or WxH, each from 1 to %d\n",
                 mhost::Printable(size).c_str(), MAX_SIDE);
    return 2;
  }
  try {
    const mhost::Bitmap source = ReadInput(input);
    mhost::Bitmap icon;
    // Rounds to the nearest pixel, halves upwards: 25 at scale 1.5 is 37.5 and becomes 38.
    icon.width = static_cast<int32_t>(std::lround(width * scale));
    icon.height = static_cast<int32_t>(std::lround(height * scale));
    icon.bitsPerPixel = 32;
    // The target gets its full size, filled with transparent pixels, before the resampling writes
    // into it.
    icon.pixels.assign(static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height), 0);
    // Both rectangles are given by their first and last pixels, hence the minus one: a 32 pixel
    // side runs from 0 to 31.
    mhost::ResampleRect(source, &icon, 0, 0, source.width - 1, source.height - 1, 0, 0, icon.width - 1,
                        icon.height - 1);
    // Cleared again, so the reason given for a failed write does not come from reading or
    // resampling. If it is still 0, WhyNot falls back on a general text.
    errno = 0;
    if (!mhost::WriteTiff(output, {icon}, ""))
      throw Refusal{"cannot write " + mhost::Printable(output) + ": " + WhyNot(output, errno)};
  } catch (const Refusal& refusal) {
    std::fprintf(stderr, "morvane-icon: %s\n", refusal.why.c_str());
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // What the tool does not refuse by name, such as memory running out, still ends in one line.
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "morvane-icon: %s\n", mhost::Printable(error.what(), 400).c_str());
    return 2;
  }
}
