/* The floor of the process ratios of scripts/bench: a C program that does nothing, built as a C
   program is by default (linked against the shared C library and nothing else). */
int main(void) {
  return 0;
}
