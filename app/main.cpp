// borx-explorer: the window, or the command line when given arguments.
#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage =
    "Usage:\n"
    "  borx-explorer                          open the window\n"
    "  borx-explorer report MODEL... [-o DIR] [--csv] [--jobs N] [-q]\n"
    "  borx-explorer info MODEL\n"
    "  borx-explorer --help | --version\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("borx-explorer %s\n", BORX_VERSION);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
