#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "mhost/app/module_file.h"
#include "mhost/core/printable.h"

namespace mhost {

namespace {

#if defined(__x86_64__)
constexpr Elf64_Half HOST_MACHINE = EM_X86_64;
#elif defined(__aarch64__)
constexpr Elf64_Half HOST_MACHINE = EM_AARCH64;
#else
#error "the plug-in file check knows no ELF machine for this processor"
#endif

// Closes the descriptor on each early return of the check. Copying is deleted because two owners
// would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// pread may deliver fewer bytes than asked, so the loop advances until the request is complete.
// Reaching the end of the file first counts as failure, and an interrupted call is repeated.
bool ReadAt(int fd, void* buffer, size_t size, uint64_t offset) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    const ssize_t got = pread(fd, bytes, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

// Whether [offset, offset + size) lies within a file of that many bytes, without overflowing.
bool Within(uint64_t offset, uint64_t size, uint64_t fileSize) {
  // The first test keeps the subtraction from wrapping. For a file of 100 bytes, offset 90 and
  // size 20 fail because 20 exceeds the 10 left.
  return offset <= fileSize && size <= fileSize - offset;
}

}  // namespace

bool CheckModuleFile(const std::string& path, std::string* error) {
  const std::string name = Printable(path);
  const auto fail = [&](const std::string& why) {
    *error = name + " " + why;
    return false;
  };
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer. Such a file is then
  // refused by its type.
  const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.Get() < 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
  struct stat status {};
  // Asking the open descriptor, not the path, ties type and size to the very file that is read
  // below.
  if (fstat(file.Get(), &status) != 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
  if (S_ISDIR(status.st_mode)) return fail("is a directory, not a plug-in module");
  if (!S_ISREG(status.st_mode)) return fail("is not a regular file, so no plug-in module");
  const auto size = static_cast<uint64_t>(status.st_size);
  Elf64_Ehdr header{};
  if (size < sizeof(header) || !ReadAt(file.Get(), &header, sizeof(header), 0) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return fail("is not a plug-in module (no ELF file)");
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
      header.e_machine != HOST_MACHINE)
    return fail("is a module for another kind of machine");
  if (header.e_type != ET_DYN) return fail("is not a shared module (an ELF file of another type)");
  // The table is read straight into an array of Elf64_Phdr, so the entry size must match exactly.
  // The count has 16 bits, so the product cannot overflow.
  if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 ||
      !Within(header.e_phoff, uint64_t{header.e_phnum} * sizeof(Elf64_Phdr), size))
    return fail("is cut short or damaged: its program headers lie outside its " + std::to_string(size) +
                " bytes");
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  if (!ReadAt(file.Get(), segments.data(), segments.size() * sizeof(Elf64_Phdr), header.e_phoff))
    return fail("cannot be read: its program headers are short");
  for (const Elf64_Phdr& segment : segments) {
    if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
    // The file size is compared with p_filesz, not p_memsz: memory beyond the file part is
    // zero-filled at load and takes no bytes in the file.
    if (!Within(segment.p_offset, segment.p_filesz, size))
      return fail("is cut short: it has " + std::to_string(size) + " bytes, its loadable segments need " +
                  std::to_string(segment.p_offset + segment.p_filesz));
  }
  return true;
}

bool ReadOwnExports(const std::string& path, std::vector<std::string>* names, std::string* error) {
  const auto fail = [&](const std::string& why) {
    *error = why;
    return false;
  };
  const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat status {};
  if (file.Get() < 0 || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
    return fail("cannot be read");
  const auto size = static_cast<uint64_t>(status.st_size);
  Elf64_Ehdr header{};
  if (size < sizeof(header) || !ReadAt(file.Get(), &header, sizeof(header), 0) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return fail("is not a 64-bit ELF module");
  if (header.e_shentsize != sizeof(Elf64_Shdr) ||
      !Within(header.e_shoff, uint64_t{header.e_shnum} * sizeof(Elf64_Shdr), size))
    return fail("has no readable section table");
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!ReadAt(file.Get(), sections.data(), sections.size() * sizeof(Elf64_Shdr), header.e_shoff))
    return fail("has no readable section table");
  for (const Elf64_Shdr& symbols : sections) {
    if (symbols.sh_type != SHT_DYNSYM) continue;
    if (symbols.sh_link >= sections.size() || !Within(symbols.sh_offset, symbols.sh_size, size)) break;
    const Elf64_Shdr& strings = sections[symbols.sh_link];
    if (!Within(strings.sh_offset, strings.sh_size, size)) break;
    std::vector<Elf64_Sym> table(symbols.sh_size / sizeof(Elf64_Sym));
    std::string text(strings.sh_size, '\0');
    if (!ReadAt(file.Get(), table.data(), table.size() * sizeof(Elf64_Sym), symbols.sh_offset) ||
        !ReadAt(file.Get(), text.data(), text.size(), strings.sh_offset))
      break;
    // The first symbol is the null one.
    for (size_t k = 1; k < table.size(); ++k) {
      const Elf64_Sym& symbol = table[k];
      const int binding = ELF64_ST_BIND(symbol.st_info);
      if (symbol.st_shndx == SHN_UNDEF || symbol.st_name >= text.size() ||
          (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE) ||
          ELF64_ST_VISIBILITY(symbol.st_other) == STV_HIDDEN) {
        continue;
      }
      const char* name = text.data() + symbol.st_name;
      names->emplace_back(name, strnlen(name, text.size() - symbol.st_name));
    }
    return true;
  }
  return fail("has no readable dynamic symbol table");
}

}  // namespace mhost
