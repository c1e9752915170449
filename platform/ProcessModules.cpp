/*
 * Maps code addresses to loaded modules in one pass over /proc/self/maps. Each file mapping at
 * offset 0 becomes the candidate, and later mappings with the same path belong to it. The first
 * address that falls in one of them makes ModuleFor record the module in static storage and read
 * its ELF headers from memory. All state is global, so Count and At report what the last Locate
 * left.
 */
#include "platform/ProcessModules.h"

#include "platform/MapsReader.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

using Module = ProcessModules::Module;

// Static rather than on the stack: the crash handler runs on a small
// signal stack.
Module g_modules[ProcessModules::MaxModules];
Module g_candidate;
int g_moduleCount = 0;
MapsReader g_maps;
char g_path[sizeof(Module::path)];

// Keeps at most capacity - 1 bytes and always adds the terminator; capacity must be at least 1.
void CopyTruncated(const char* text, char* out, size_t capacity)
{
    size_t length = std::strlen(text);
    if (length >= capacity)
        length = capacity - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// Walks the notes of one PT_NOTE segment and stops at the first GNU build id. Each name and each
// descriptor is padded to the alignment; e.g. with align 4, n_namesz 4 and n_descsz 20, the next
// note starts 12 + 4 + 20 = 36 bytes on.
void ReadBuildId(Module& module, const ElfW(Phdr) & note)
{
    const uintptr_t align = note.p_align >= 8 ? 8 : 4;
    uintptr_t at = module.bias + note.p_vaddr;
    const uintptr_t end = at + note.p_filesz;
    // A segment that is not wholly inside the readable header mapping, or whose end wrapped
    // around, is not read.
    if (at < module.base || end > module.headerEnd || end < at)
        return;
    while (end - at >= sizeof(ElfW(Nhdr))) {
        const auto* entry = reinterpret_cast<const ElfW(Nhdr)*>(at);
        const uintptr_t name = at + sizeof(ElfW(Nhdr));
        const uintptr_t desc = name + ((entry->n_namesz + align - 1) & ~(align - 1));
        const uintptr_t next = desc + ((entry->n_descsz + align - 1) & ~(align - 1));
        if (desc > end || entry->n_descsz > end - desc || next < at)
            return;
        if (entry->n_type == NT_GNU_BUILD_ID && entry->n_namesz == 4 &&
            std::memcmp(reinterpret_cast<const char*>(name), "GNU", 4) == 0) {
            // An id longer than buildId is cut to its 64 bytes.
            module.buildIdSize = std::min(static_cast<size_t>(entry->n_descsz), sizeof module.buildId);
            std::memcpy(module.buildId, reinterpret_cast<const void*>(desc), module.buildIdSize);
            return;
        }
        at = std::min(next, end);
    }
}

// The load bias and build id from the module's ELF headers, read from the
// mapping at file offset 0; anything outside it is left out.
void ReadElfHeaders(Module& module)
{
    const uintptr_t size = module.headerEnd - module.base;
    if (module.headerEnd <= module.base || size < sizeof(ElfW(Ehdr)))
        return;
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(module.base);
    const unsigned char nativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != nativeClass)
        return;
    if (header->e_phentsize != sizeof(ElfW(Phdr)) || header->e_phoff > size ||
        header->e_phnum > (size - header->e_phoff) / sizeof(ElfW(Phdr)))
        return;
    const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(module.base + header->e_phoff);
    module.elf = true;
    module.bias = module.base;
    for (int i = 0; i < header->e_phnum; ++i) {
        // The loadable segment at file offset 0 is the one mapped at base, so the bias is base
        // minus its link-time address; e.g. a shared object linked at 0 gets bias equal to base.
        if (segments[i].p_type == PT_LOAD && segments[i].p_offset == 0) {
            module.bias = module.base - segments[i].p_vaddr;
            break;
        }
    }
    for (int i = 0; i < header->e_phnum && module.buildIdSize == 0; ++i) {
        if (segments[i].p_type == PT_NOTE)
            ReadBuildId(module, segments[i]);
    }
}

int ModuleFor(const Module& candidate)
{
    for (int i = 0; i < g_moduleCount; ++i) {
        if (g_modules[i].base == candidate.base)
            return i;
    }
    // Once 64 modules are recorded, a new one is not added and its addresses stay at -1.
    if (g_moduleCount == ProcessModules::MaxModules)
        return -1;
    g_modules[g_moduleCount] = candidate;
    ReadElfHeaders(g_modules[g_moduleCount]);
    return g_moduleCount++;
}

}  // namespace

// A module's mappings follow the one at file offset 0, which holds its
// headers; each later mapping of the same file belongs to it.
void ProcessModules::Locate(void* const* addresses, int count, int* moduleOf)
{
    g_moduleCount = 0;
    for (int i = 0; i < count; ++i)
        moduleOf[i] = -1;
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    g_maps.Start(fd);
    g_candidate = Module();
    g_candidate.path[0] = '\0';
    MapsReader::Mapping mapping;
    while (g_maps.Next(mapping)) {
        // Each offset-0 file mapping replaces the candidate. When that mapping is unreadable, the
        // header range is empty and ReadElfHeaders leaves the module as non-ELF.
        if (mapping.offset == 0 && mapping.path[0] != '\0') {
            g_candidate.base = mapping.start;
            g_candidate.headerEnd = mapping.readable ? mapping.end : mapping.start;
            CopyTruncated(mapping.path, g_candidate.path, sizeof g_candidate.path);
        }
        if (mapping.path[0] == '\0' || g_candidate.base == 0)
            continue;
        CopyTruncated(mapping.path, g_path, sizeof g_path);
        // Both paths are cut the same way, so a mapping still matches its candidate when both were
        // truncated.
        if (std::strcmp(g_path, g_candidate.path) != 0)
            continue;
        for (int i = 0; i < count; ++i) {
            const auto address = reinterpret_cast<uintptr_t>(addresses[i]);
            // An address keeps the first module found for it.
            if (moduleOf[i] < 0 && address >= mapping.start && address < mapping.end)
                moduleOf[i] = ModuleFor(g_candidate);
        }
    }
    close(fd);
}

int ProcessModules::Count()
{
    return g_moduleCount;
}

const ProcessModules::Module& ProcessModules::At(int index)
{
    return g_modules[index];
}
