// Opens tests/sanitizer/late_tls_library.cpp's library and touches its
// dynamic TLS on the main thread, then exits through the leak check:
//   late_tls LIBRARY          exits 0 when the leak check survives
//   late_tls LIBRARY leak     also leaks one block, which must be reported
// Run with redzone=16:max_redzone=16 the TLS block starts 16 bytes past a
// page boundary, where GCC 12's runtime, intercepting __tls_get_addr, takes
// the chunk header before it for bounds of the block and the leak check
// dies at exit. Exit 3: the block is not where the fault shows.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  void* library = dlopen(argv[1], RTLD_NOW);
  if (library == nullptr) {
    std::fprintf(stderr, "late_tls: %s\n", dlerror());
    return 2;
  }
  auto touch = reinterpret_cast<char* (*)()>(dlsym(library, "TouchLateTls"));
  if (touch == nullptr) return 2;
  const auto block = reinterpret_cast<std::uintptr_t>(touch());
  if (block % 4096 != 16) {
    std::fprintf(stderr, "late_tls: TLS block at %#zx, not 16 bytes past a page\n",
                 static_cast<std::size_t>(block));
    return 3;
  }
  if (argc > 2 && std::strcmp(argv[2], "leak") == 0) {
    void* volatile leaked = std::malloc(777);
    leaked = nullptr;
  }
  return 0;
}
