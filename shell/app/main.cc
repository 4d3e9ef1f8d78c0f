#include <cstdio>

int main(int argc, char** argv) {
  // The process entry arrives with the content main; until then the
  // executable only proves that it links.
  std::printf("kestrune\n");
  return 0;
}
