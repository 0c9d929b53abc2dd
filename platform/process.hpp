// What the program asks of its process: its standard input again, whether
// stderr is a terminal, and room for the files a report keeps open, and how
// much of it there is.
#pragma once

#include <cstddef>

namespace borx {

// A path that opens the standard input again, for a reader that takes a
// path: the model `-` of the command line.
inline constexpr const char* kStandardInputPath = "/dev/stdin";

// Opens /dev/null over each standard descriptor (0, 1, 2) that is closed,
// so that no file the program opens takes its number and gets what was
// meant for it: writing to the standard output fails then (EBADF), as on a
// closed one, reading the standard input too, and what is said on the
// standard error is dropped. For a program's main, first thing.
void OpenNullOverClosedStandardDescriptors() noexcept;
// Whether the standard output was closed when the program started, as
// OpenNullOverClosedStandardDescriptors found it.
bool StandardOutputWasClosed() noexcept;

// True when the standard error stream is a terminal.
bool StderrIsTerminal() noexcept;

// A file being written stays open until it is put in place, and a report
// prepares a few per core ahead: the soft limit of open files (often 1024)
// goes up to the hard one.
void RaiseOpenFileLimit() noexcept;

// The files this process may still open at once: its soft limit of open
// files less those open now (INT_MAX without a limit).
int OpenableFiles() noexcept;

// The machine's physical memory in bytes (0 when it cannot be told).
std::size_t PhysicalMemoryBytes() noexcept;

// Whether the process's address space is limited (a soft limit of virtual
// memory, `ulimit -v`).
bool AddressSpaceLimited() noexcept;

// The size of the kernel's huge pages that a block aligned to it may be
// backed with (2 MiB on x86-64).
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// Asks the kernel to back the whole huge pages inside [block, block +
// bytes) with huge pages, so that the first touch of 2 MiB costs one page
// fault rather than 512; nothing where the kernel does not have them.
void AdviseHugePages(void* block, std::size_t bytes) noexcept;

}  // namespace borx
