// quorvane-cli: entry point of the command-line front end.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "version") == 0 || std::strcmp(argv[1], "-V") == 0 ||
                   std::strcmp(argv[1], "--version") == 0)) {
    std::puts("quorvane-cli 0.5.0");
    return 0;
  }
  std::fputs("quorvane-cli: the command line is not built yet; try `quorvane-cli version`\n", stderr);
  return 1;
}
