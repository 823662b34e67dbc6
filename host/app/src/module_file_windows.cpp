#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "mhost/app/module_file.h"
#include "mhost/core/printable.h"

namespace mhost {

namespace {

// Little-endian words of a PE file, by the offsets of its published layout; the COFF header follows
// the "PE\0\0" signature.
constexpr uint32_t DOS_NEW_HEADER = 0x3C, COFF_MACHINE = 0, COFF_SECTIONS = 2, COFF_OPTIONAL_SIZE = 16,
                   COFF_CHARACTERISTICS = 18, COFF_SIZE = 20, SECTION_SIZE = 40, SECTION_RAW_SIZE = 16,
                   SECTION_RAW_POINTER = 20;
constexpr uint16_t MACHINE_AMD64 = 0x8664, FILE_DLL = 0x2000;

uint32_t LittleEndian(const std::vector<unsigned char>& bytes, uint64_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<uint64_t>(i)];
  return value;
}

}  // namespace

bool CheckModuleFile(const std::string& path, std::string* error) {
  const std::string name = Printable(path);
  const auto fail = [&](const std::string& why) {
    *error = name + " " + why;
    return false;
  };
  std::error_code code;
  const auto status = std::filesystem::status(path, code);
  if (code) return fail("cannot be read: " + code.message());
  if (std::filesystem::is_directory(status)) return fail("is a directory, not a plug-in module");
  if (!std::filesystem::is_regular_file(status)) return fail("is not a regular file, so no plug-in module");
  std::ifstream file(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
  if (!file.eof() && file.fail()) return fail("cannot be read");
  const uint64_t size = bytes.size();
  if (size < DOS_NEW_HEADER + 4 || bytes[0] != 'M' || bytes[1] != 'Z')
    return fail("is not a plug-in module (no PE file)");
  const uint64_t pe = LittleEndian(bytes, DOS_NEW_HEADER, 4);
  if (pe + 4 + COFF_SIZE > size || std::memcmp(&bytes[pe], "PE\0\0", 4) != 0)
    return fail("is cut short or damaged: its PE header lies outside its " + std::to_string(size) + " bytes");
  const uint64_t coff = pe + 4;
  if (LittleEndian(bytes, coff + COFF_MACHINE, 2) != MACHINE_AMD64)
    return fail("is a module for another kind of machine");
  if ((LittleEndian(bytes, coff + COFF_CHARACTERISTICS, 2) & FILE_DLL) == 0)
    return fail("is not a shared module (a PE file of another kind)");
  const uint64_t sections = coff + COFF_SIZE + LittleEndian(bytes, coff + COFF_OPTIONAL_SIZE, 2);
  const uint64_t count = LittleEndian(bytes, coff + COFF_SECTIONS, 2);
  if (sections + count * SECTION_SIZE > size)
    return fail("is cut short or damaged: its section table lies outside its " + std::to_string(size) +
                " bytes");
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = sections + i * SECTION_SIZE;
    const uint64_t end = uint64_t{LittleEndian(bytes, at + SECTION_RAW_POINTER, 4)} +
                         LittleEndian(bytes, at + SECTION_RAW_SIZE, 4);
    if (end > size)
      return fail("is cut short: it has " + std::to_string(size) + " bytes, its sections need " +
                  std::to_string(end));
  }
  return true;
}

bool ReadOwnExports(const std::string& /*path*/, std::vector<std::string>* /*names*/, std::string* error) {
  // Only the validator reads export lists, and it runs on the ELF systems.
  *error = "has exports this platform's host does not read";
  return false;
}

}  // namespace mhost
