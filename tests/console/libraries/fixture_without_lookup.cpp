// A library in the message library's place that lacks the lookup routine.
extern "C" int LookUpSomethingElse(void*, int, char* buffer, int) {
  buffer[0] = 'x';
  return 1;
}
