#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quorvella::platform
{

/** The functions a shared library's file names in its full symbol table (.symtab), which the
    dynamic linker does not load: those the library does not export, as a plugin's own code
    mostly is. Empty for a stripped library, or a file that is not a 64-bit ELF one. */
class ElfFunctionSymbols
{
public:
    explicit ElfFunctionSymbols (const std::string& path);

    /** The mangled name of the function holding an offset from the library's load address, and
        the offset's distance from its start; an empty name when none does. */
    std::pair<std::string, std::uintptr_t> functionAt (std::uintptr_t offset) const;

private:
    struct Function
    {
        std::uintptr_t start, size;
        std::string name;
    };

    std::vector<Function> functions;    // by start
};

/** Reads each library's symbols once, for the frames of one stack or report. */
class ElfSymbolCache
{
public:
    const ElfFunctionSymbols& of (const std::string& path);

private:
    std::map<std::string, ElfFunctionSymbols> read;
};

} // namespace quorvella::platform
