#include <string>
#include <vector>

#include "driver/program_run.h"

int main(int argc, char** argv) {
  return quorlen::RealMain(std::vector<std::string>(argv + 1, argv + argc));
}
