/*
 * Finds the name of the function at an offset into a library by reading the symbol table in the
 * library's file. The constructor checks the ELF headers, loads the symbols with their name text
 * and sorts the functions by start, which functionAt relies on for its binary search. A failed
 * check or read leaves the list empty, so lookups then give an empty name. ElfSymbolCache keeps
 * one parsed table per path.
 */
#include "ElfSymbols.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#if defined (__linux__)
 #include <elf.h>
#endif

namespace quorvella::platform
{

namespace
{
    template <typename T>
    bool readAt (std::ifstream& file, std::uint64_t offset, T& value, std::size_t count = 1)
    {
        file.seekg (static_cast<std::streamoff> (offset));
        return static_cast<bool> (file.read (reinterpret_cast<char*> (&value), static_cast<std::streamsize> (sizeof (T) * count)));
    }
}

ElfFunctionSymbols::ElfFunctionSymbols (const std::string& path)
{
   #if defined (__linux__)
    std::ifstream file (path, std::ios::binary);
    Elf64_Ehdr header {};

    // The entry size must match because the section headers are read in one go as an array of
    // Elf64_Shdr.
    if (! readAt (file, 0, header) || std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_shentsize != sizeof (Elf64_Shdr))
        return;

    std::vector<Elf64_Shdr> sections (header.e_shnum);

    if (sections.empty() || ! readAt (file, header.e_shoff, sections[0], sections.size()))
        return;

    // The first symbol table's code a shared object is loaded from (its program headers'
    // first address is 0, so a symbol's value is its offset from the load address).
    for (const auto& section : sections)
    {
        if (section.sh_type != SHT_SYMTAB || section.sh_entsize != sizeof (Elf64_Sym) || section.sh_link >= sections.size())
            continue;

        const auto& names = sections[section.sh_link];
        std::vector<Elf64_Sym> symbols (section.sh_size / sizeof (Elf64_Sym));
        std::string text (names.sh_size, '\0');

        if (symbols.empty() || ! readAt (file, section.sh_offset, symbols[0], symbols.size()) || text.empty()
            || ! readAt (file, names.sh_offset, text[0], text.size()))
            return;

        // Symbols with value 0 are imports defined elsewhere. A name runs from st_name to the next
        // zero byte, and the string's own terminator bounds the last one.
        for (const auto& symbol : symbols)
            if (ELF64_ST_TYPE (symbol.st_info) == STT_FUNC && symbol.st_value != 0 && symbol.st_name < text.size())
                functions.push_back ({ symbol.st_value, symbol.st_size, text.c_str() + symbol.st_name });

        break;
    }

    std::sort (functions.begin(), functions.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });
   #else
    (void) path;
   #endif
}

std::pair<std::string, std::uintptr_t> ElfFunctionSymbols::functionAt (std::uintptr_t offset) const
{
    // With functions at 0x100 (size 0x40) and 0x200, offset 0x120 finds 0x200 here, steps back to
    // 0x100 and returns a distance of 0x20; offset 0x150 lies in the gap and gives an empty name.
    auto after = std::upper_bound (functions.begin(), functions.end(), offset, [] (auto o, const auto& f) { return o < f.start; });

    // Of the functions that start at or before it, the nearest that holds it.
    while (after != functions.begin())
    {
        --after;

        // A symbol of size 0 counts as one byte, so it matches only at its exact start.
        if (offset < after->start + std::max<std::uintptr_t> (after->size, 1))
            return { after->name, offset - after->start };

        if (after->start + after->size <= offset && after->size != 0)
            break;
    }

    return {};
}

const ElfFunctionSymbols& ElfSymbolCache::of (const std::string& path)
{
    auto found = read.find (path);

    if (found == read.end())
        found = read.emplace (path, ElfFunctionSymbols (path)).first;

    // Map entries stay put as others are added, so the reference lasts as long as the cache.
    return found->second;
}

} // namespace quorvella::platform
