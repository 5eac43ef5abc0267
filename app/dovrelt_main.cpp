// Dovrelt: the process entry.
#include "values/extended.hpp"

int main() {
  dovrelt::ResetFloatUnit();
  return 0;
}
