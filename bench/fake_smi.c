/* The benchmark's trivial nvidia-smi: prints one reading and exits, so the
 * figures show what starting a process costs, not what a driver costs. */
#include <stdio.h>

int main(void) {
    fputs("45.00\n", stdout);
    return 0;
}
